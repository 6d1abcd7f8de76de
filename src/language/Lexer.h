// The tokens of a module text (code page 1251). Every byte belongs to exactly
// one token: blanks, line breaks and comments are tokens too (trivia), so the
// tokens laid end to end give back the text byte for byte.
//
// Lines end as the line rule says (markup/LineRule.h). Offsets are bytes of
// the text; a token's length is the distance to the next token's offset (the
// text's size for the last one). Texts longer than 4 GB are not supported:
// offsets are 32-bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>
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

// The tokens of a text as Lex gives them, packed in three bytes a token: one
// for what the token is (its kind, keyword or punctuation), two for the low
// half of its offset. The high halves are kept only where they change, so a
// text under 64 KB has none. Reads give Token values.
class TokenList {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Token;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Token;

        Iterator(const TokenList* list, size_t i) : list_(list), i_(i) {}
        Token operator*() const { return (*list_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return i_ == other.i_; }
        bool operator!=(const Iterator& other) const { return i_ != other.i_; }

    private:
        const TokenList* list_;
        size_t i_;
    };

    static TokenList Of(std::string_view text);

    size_t size() const { return codes_.size(); }
    bool empty() const { return codes_.empty(); }
    Token operator[](size_t i) const { return {Offset(i), KindAt(i), KeywordAt(i), PunctAt(i)}; }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

    TokenKind KindAt(size_t i) const {
        const uint8_t code = codes_[i];
        return code < kKeywordCodes ? static_cast<TokenKind>(code)
               : code < kPunctCodes ? TokenKind::Keyword
                                    : TokenKind::Punct;
    }
    Keyword KeywordAt(size_t i) const {
        const uint8_t code = codes_[i];
        return code >= kKeywordCodes && code < kPunctCodes ? static_cast<Keyword>(code - kKeywordCodes)
                                                           : Keyword::None;
    }
    Punct PunctAt(size_t i) const {
        const uint8_t code = codes_[i];
        return code >= kPunctCodes ? static_cast<Punct>(code - kPunctCodes) : Punct::None;
    }
    uint32_t Offset(size_t i) const;

    // Bytes held.
    size_t MemoryBytes() const;

private:
    // A token's code: its kind for kinds of no keyword or punctuation, else
    // kKeywordCodes + its keyword or kPunctCodes + its punctuation.
    static constexpr uint8_t kKeywordCodes = 16;
    static constexpr uint8_t kPunctCodes = 64;

    std::vector<uint8_t> codes_;
    std::vector<uint16_t> low_;
    std::vector<std::pair<uint32_t, uint32_t>> high_; // (first token, offset >> 16), where it changes
};

} // namespace kesta::language
