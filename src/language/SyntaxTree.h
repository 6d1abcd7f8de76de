// The syntax tree of one module: every token of the text (trivia included)
// lies in the range of the root, and the ranges of a node's children are in
// order, apart, and inside its own, so the text can be rebuilt from the tree.
// A construct that is cut off or wrong becomes an Error node (possibly of no
// tokens, where something is missing) and parsing goes on with what follows.
//
// Operator precedence, from the tightest:
//   1. unary  -  +
//   2. *  /  %
//   3. +  -
//   4. =  <>  <  >  <=  >=
//   5. НЕ/Not (a prefix: "НЕ А = Б" is "НЕ (А = Б)")
//   6. И/And
//   7. ИЛИ/Or
// Binary operators of one level group from the left. Where an operand
// begins with НЕ (after an arithmetic or comparison operator) it takes only
// that operand.
//
// Nodes live in one array (children before their parent; the root is last)
// and name their tokens by index: a node covers tokens [first, end). Nesting
// of blocks and brackets deeper than kMaxDepth becomes an Error node, so the
// parser's stack stays bounded; the tree's walks here are iterative.
//
// The tree keeps a view of the text it was parsed from: the text must outlive it.
#pragma once

#include "language/Lexer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::language {

enum class NodeKind : uint8_t {
    Module,
    Procedure, // Процедура/Функция, its name, Params, Экспорт/Далее, Statements, the end word
    Params,     // ( Param , Param )
    Param,      // [Знач] name [= default]
    Statements, // statements and the ';' between them
    Vars,       // Перем Var, Var
    Var,        // name [ [size] ] [Экспорт]
    Directive,  // #ЗагрузитьИзФайла ...
    Assign,     // target = value
    CallStatement,
    If, // Если cond Тогда Statements ElsIf* Else? КонецЕсли
    ElsIf,
    Else,
    While, // Пока cond Цикл Statements КонецЦикла
    For,   // Для Name = from По to Цикл Statements КонецЦикла
    Try,   // Попытка Statements Except? КонецПопытки
    Except,
    Return,
    Break,
    Continue,
    Goto,  // Перейти ~Метка
    Label, // ~Метка:
    Name,
    Literal,
    Paren,
    Unary,
    Binary,
    Choice, // ?(cond, a, b)
    Member, // object . name
    Call,   // callee Args
    Index,  // object [ index ]
    Args,
    Error,
};

enum class SyntaxError : uint8_t {
    None,
    UnterminatedString,
    UnterminatedDate,
    BadByte,
    ExpectedExpression,
    ExpectedName,
    ExpectedCloseParen,
    ExpectedOpenParen,
    ExpectedCloseBracket,
    ExpectedComma,
    ExpectedThen,
    ExpectedDo,
    ExpectedTo,
    ExpectedEqual,
    ExpectedLabel,
    ExpectedColon,
    ExpectedSemicolon,
    NotStatement,
    MissingEndIf,
    MissingEndDo,
    MissingEndTry,
    MissingEndProcedure,
    MissingEndFunction,
    Stray,
    TooDeep,
};

constexpr uint32_t kNoNode = UINT32_MAX;

struct Node {
    NodeKind kind = NodeKind::Error;
    SyntaxError error = SyntaxError::None;
    uint32_t first = 0, end = 0; // token range
    uint32_t firstChild = kNoNode, nextSibling = kNoNode;
};

struct SyntaxProblem {
    uint32_t offset = 0; // in the text
    SyntaxError error = SyntaxError::None;
    uint32_t node = 0;
};

class SyntaxTree {
public:
    static constexpr int kMaxDepth = 128;

    // Parses a module text (code page 1251); never throws but bad_alloc.
    static SyntaxTree Parse(std::string_view text);

    std::string_view Text() const { return text_; }
    const std::vector<Token>& Tokens() const { return tokens_; }
    const std::vector<Node>& Nodes() const { return nodes_; }
    uint32_t Root() const { return static_cast<uint32_t>(nodes_.size() - 1); }

    // The bytes of token `i`.
    std::string_view TokenText(uint32_t i) const;
    // The offset where the tokens of `node` begin, the text's size past the last token.
    uint32_t OffsetOf(uint32_t tokenIndex) const;

    // The text from the tree: each node's own tokens and its children's, in
    // order. nullopt when some node's range is out of order or outside its
    // parent's (never for a tree that Parse made).
    std::optional<std::string> Rebuild() const;

    // The Error nodes, in text order; an error of no tokens stands where the
    // token before it ends, but a block without its end word is told at the
    // block's first word.
    std::vector<SyntaxProblem> Problems() const;
    // The problem in Russian (UTF-8).
    std::string Describe(const SyntaxProblem& problem) const;

    // One line per node, indented two blanks per level: the kind, for an
    // error its message in brackets, then the node's own significant tokens
    // (not its children's) separated by blanks; CR, LF and tab inside a token
    // are written \r, \n and \t. Code page 1251. Its size grows with the
    // square of the nesting: meant for small modules.
    std::string Dump() const;

    // Bytes held by tokens and nodes.
    size_t MemoryBytes() const;

private:
    friend class Parser;
    std::string_view text_;
    std::vector<Token> tokens_;
    std::vector<Node> nodes_;
};

const char* NodeKindName(NodeKind kind);

} // namespace kesta::language
