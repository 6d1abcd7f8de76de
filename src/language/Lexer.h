// The tokens of a module text (code page 1251). Every byte belongs to exactly
// one token: blanks, line breaks and comments are tokens too (trivia), so the
// tokens laid end to end give back the text byte for byte.
//
// Lines end as the line rule says (markup/LineRule.h). Offsets are bytes of
// the text; a token's length is the distance to the next token's offset (the
// text's size for the last one). Texts longer than 4 GB are not supported:
// offsets are 32-bit.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kesta::language {

enum class TokenKind : uint8_t {
    // trivia
    Blank,     // spaces, tabs and other blank bytes
    LineBreak, // CR LF, a lone CR or a lone LF
    Comment,   // "//" to the line's end
    // significant
    Identifier, // letters, digits, '_', not starting with a digit
    Keyword,    // an identifier that is a word of the language (Token::keyword says which)
    Number,     // digits, optionally '.' and digits
    String,     // "..." with "" inside, continued over lines that start with '|'
    Date,       // '...' on one line
    Label,      // ~Name
    Directive,  // '#' to the line's end (#ЗагрузитьИзФайла ...)
    Punct,      // an operator or punctuation (Token::punct says which)
    // errors: each still covers its bytes
    UnterminatedString, // a string that its line ends
    UnterminatedDate,   // a date that its line ends
    BadByte,            // one byte that starts no token
};

enum class Keyword : uint8_t {
    None,
    Procedure,
    Function,
    Var,
    Val,
    Export,
    Forward,
    If,
    Then,
    ElsIf,
    Else,
    EndIf,
    While,
    For,
    To,
    Do,
    EndDo,
    Try,
    Except,
    EndTry,
    Return,
    Break,
    Continue,
    Goto,
    And,
    Or,
    Not,
    EndProcedure,
    EndFunction,
    Context,
};

enum class Punct : uint8_t {
    None,
    Equal,        // =
    NotEqual,     // <>
    Less,         // <
    Greater,      // >
    LessEqual,    // <=
    GreaterEqual, // >=
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    OpenParen,
    CloseParen,
    OpenBracket,
    CloseBracket,
    Comma,
    Semicolon,
    Dot,
    Question,
    Colon,
};

struct Token {
    uint32_t offset = 0;
    TokenKind kind = TokenKind::Blank;
    Keyword keyword = Keyword::None; // for Keyword
    Punct punct = Punct::None;       // for Punct
};

inline bool IsTrivia(TokenKind kind) { return kind <= TokenKind::Comment; }
inline bool IsErrorToken(TokenKind kind) { return kind >= TokenKind::UnterminatedString; }

// The keyword that `word` is (any letter case, Ё read as Е), in either of the
// language's two spellings; Keyword::None for any other word.
Keyword KeywordOf(std::string_view word);

// The tokens of `text`, in order, covering it whole; empty for an empty text.
std::vector<Token> Lex(std::string_view text);

} // namespace kesta::language
