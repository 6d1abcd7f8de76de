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
// parser's stack stays bounded; the tree's walks here are iterative. Tokens
// and nodes are kept packed (TokenList, NodeList) and read as Token and Node
// values: a tree holds about three times its text.
//
// The tree keeps a view of the text it was parsed from: the text must outlive it.
#pragma once

#include "language/Lexer.h"

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// The nodes of a tree, packed in 16 bytes each: a node's end is kept as its
// count of tokens in 16 bits, and the few nodes of 65,535 tokens or more
// keep theirs aside. Reads give Node values.
class NodeList {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Node;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Node;

        Iterator(const NodeList* list, size_t i) : list_(list), i_(i) {}
        Node operator*() const { return (*list_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return i_ == other.i_; }
        bool operator!=(const Iterator& other) const { return i_ != other.i_; }

    private:
        const NodeList* list_;
        size_t i_;
    };

    size_t size() const { return packed_.size(); }
    bool empty() const { return packed_.empty(); }
    Node operator[](size_t i) const {
        const Packed& p = packed_[i];
        Node node;
        node.kind = p.kind;
        node.error = p.error;
        node.first = p.first;
        node.end = EndOf(i);
        node.firstChild = p.firstChild;
        node.nextSibling = p.nextSibling;
        return node;
    }
    Node back() const { return (*this)[size() - 1]; }
    NodeKind KindAt(size_t i) const { return packed_[i].kind; }
    uint32_t FirstChildAt(size_t i) const { return packed_[i].firstChild; }
    uint32_t NextSiblingAt(size_t i) const { return packed_[i].nextSibling; }
    // How many nodes are of `kind`.
    size_t CountOf(NodeKind kind) const {
        size_t count = 0;
        for (const Packed& p : packed_) count += p.kind == kind;
        return count;
    }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

    // Bytes held.
    size_t MemoryBytes() const;

private:
    friend class Parser;
    friend class SyntaxTree;

    static constexpr uint16_t kLongSpan = UINT16_MAX;

    struct Packed {
        NodeKind kind;
        SyntaxError error;
        uint16_t span; // end - first, kLongSpan when the end is kept aside
        uint32_t first;
        uint32_t firstChild;
        uint32_t nextSibling;
    };
    static_assert(sizeof(Packed) == 16);

    uint32_t EndOf(size_t i) const {
        const Packed& p = packed_[i];
        return p.span != kLongSpan ? p.first + p.span : LongEnd(i);
    }
    void Push(const Node& node) {
        Packed p{node.kind, node.error, kLongSpan, node.first, node.firstChild, node.nextSibling};
        if (node.end - node.first < kLongSpan)
            p.span = static_cast<uint16_t>(node.end - node.first);
        else
            longEnds_.emplace_back(static_cast<uint32_t>(packed_.size()), node.end);
        packed_.push_back(p);
    }
    // Sets the range of the last node.
    void SetLastRange(uint32_t first, uint32_t end);
    uint32_t LongEnd(size_t i) const;

    std::vector<Packed> packed_;
    std::vector<std::pair<uint32_t, uint32_t>> longEnds_; // (node, end), by node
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
    const TokenList& Tokens() const { return tokens_; }
    const NodeList& Nodes() const { return nodes_; }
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
    // Calls fn(token index) for each significant token of `node` that none
    // of its children covers, in order.
    template <class Fn> void ForEachOwnToken(uint32_t node, Fn&& fn) const {
        const Node n = nodes_[node];
        uint32_t child = n.firstChild;
        for (uint32_t i = n.first; i < n.end;) {
            if (child != kNoNode && i >= nodes_[child].first) {
                i = std::max(i, nodes_[child].end);
                child = nodes_[child].nextSibling;
                continue;
            }
            if (!IsTrivia(tokens_.KindAt(i))) fn(i);
            ++i;
        }
    }

    // The first identifier among the node's own tokens; UINT32_MAX when none.
    uint32_t OwnIdentifier(uint32_t node) const {
        uint32_t found = UINT32_MAX;
        ForEachOwnToken(node, [&](uint32_t i) {
            if (found == UINT32_MAX && tokens_.KindAt(i) == TokenKind::Identifier) found = i;
        });
        return found;
    }

    size_t MemoryBytes() const;

private:
    friend class Parser;
    std::string_view text_;
    TokenList tokens_;
    NodeList nodes_;
};

const char* NodeKindName(NodeKind kind);

} // namespace kesta::language
