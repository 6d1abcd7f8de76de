#include "language/SyntaxTree.h"

#include "platform/Cp1251.h"

#include <algorithm>

namespace kesta::language {

const char* NodeKindName(NodeKind kind) {
    switch (kind) {
    case NodeKind::Module: return "Module";
    case NodeKind::Procedure: return "Procedure";
    case NodeKind::Params: return "Params";
    case NodeKind::Param: return "Param";
    case NodeKind::Statements: return "Statements";
    case NodeKind::Vars: return "Vars";
    case NodeKind::Var: return "Var";
    case NodeKind::Directive: return "Directive";
    case NodeKind::Assign: return "Assign";
    case NodeKind::CallStatement: return "CallStatement";
    case NodeKind::If: return "If";
    case NodeKind::ElsIf: return "ElsIf";
    case NodeKind::Else: return "Else";
    case NodeKind::While: return "While";
    case NodeKind::For: return "For";
    case NodeKind::Try: return "Try";
    case NodeKind::Except: return "Except";
    case NodeKind::Return: return "Return";
    case NodeKind::Break: return "Break";
    case NodeKind::Continue: return "Continue";
    case NodeKind::Goto: return "Goto";
    case NodeKind::Label: return "Label";
    case NodeKind::Name: return "Name";
    case NodeKind::Literal: return "Literal";
    case NodeKind::Paren: return "Paren";
    case NodeKind::Unary: return "Unary";
    case NodeKind::Binary: return "Binary";
    case NodeKind::Choice: return "Choice";
    case NodeKind::Member: return "Member";
    case NodeKind::Call: return "Call";
    case NodeKind::Index: return "Index";
    case NodeKind::Args: return "Args";
    case NodeKind::Error: return "Error";
    }
    return "?";
}

namespace {

const char* MessageOf(SyntaxError error) {
    switch (error) {
    case SyntaxError::None: return "";
    case SyntaxError::UnterminatedString: return "строка не закрыта";
    case SyntaxError::UnterminatedDate: return "дата не закрыта";
    case SyntaxError::BadByte: return "недопустимый символ";
    case SyntaxError::ExpectedExpression: return "ожидалось выражение";
    case SyntaxError::ExpectedName: return "ожидалось имя";
    case SyntaxError::ExpectedCloseParen: return "ожидалась \")\"";
    case SyntaxError::ExpectedOpenParen: return "ожидалась \"(\"";
    case SyntaxError::ExpectedCloseBracket: return "ожидалась \"]\"";
    case SyntaxError::ExpectedComma: return "ожидалась \",\"";
    case SyntaxError::ExpectedThen: return "ожидалось Тогда";
    case SyntaxError::ExpectedDo: return "ожидалось Цикл";
    case SyntaxError::ExpectedTo: return "ожидалось По";
    case SyntaxError::ExpectedEqual: return "ожидалось \"=\"";
    case SyntaxError::ExpectedLabel: return "ожидалась метка";
    case SyntaxError::ExpectedColon: return "ожидалось \":\" после метки";
    case SyntaxError::ExpectedSemicolon: return "ожидалась \";\"";
    case SyntaxError::NotStatement: return "ожидался оператор";
    case SyntaxError::MissingEndIf: return "Если без КонецЕсли";
    case SyntaxError::MissingEndDo: return "цикл без КонецЦикла";
    case SyntaxError::MissingEndTry: return "Попытка без КонецПопытки";
    case SyntaxError::MissingEndProcedure: return "Процедура без КонецПроцедуры";
    case SyntaxError::MissingEndFunction: return "Функция без КонецФункции";
    case SyntaxError::Stray: return "вне своего блока";
    case SyntaxError::TooDeep: return "слишком глубокая вложенность";
    }
    return "";
}

void AppendEscaped(std::string& out, std::string_view token) {
    for (const char c : token) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
}

} // namespace

void NodeList::SetLastRange(uint32_t first, uint32_t end) {
    const uint32_t last = static_cast<uint32_t>(packed_.size() - 1);
    Node node = (*this)[last];
    if (!longEnds_.empty() && longEnds_.back().first == last) longEnds_.pop_back();
    packed_.pop_back();
    node.first = first;
    node.end = end;
    Push(node);
}

uint32_t NodeList::LongEnd(size_t i) const {
    const auto at = std::lower_bound(longEnds_.begin(), longEnds_.end(), i,
                                     [](const auto& entry, size_t node) { return entry.first < node; });
    return at->second;
}

size_t NodeList::MemoryBytes() const {
    return packed_.capacity() * sizeof(Packed) + longEnds_.capacity() * sizeof(std::pair<uint32_t, uint32_t>);
}

std::string_view SyntaxTree::TokenText(uint32_t i) const {
    const uint32_t begin = OffsetOf(i);
    return text_.substr(begin, OffsetOf(i + 1) - begin);
}

uint32_t SyntaxTree::OffsetOf(uint32_t tokenIndex) const {
    return tokenIndex < tokens_.size() ? tokens_.Offset(tokenIndex) : static_cast<uint32_t>(text_.size());
}

std::optional<std::string> SyntaxTree::Rebuild() const {
    std::string out;
    out.reserve(text_.size());
    const auto emit = [&](uint32_t from, uint32_t to) {
        if (from < to) out.append(text_.substr(OffsetOf(from), OffsetOf(to) - OffsetOf(from)));
    };
    // Each entry: a node and the token its next gap starts from.
    struct Frame {
        uint32_t node, child, cursor;
    };
    std::vector<Frame> stack;
    const Node& root = nodes_[Root()];
    if (root.first > root.end || root.end > tokens_.size()) return std::nullopt;
    stack.push_back({Root(), root.firstChild, root.first});
    while (!stack.empty()) {
        Frame& f = stack.back();
        const Node& node = nodes_[f.node];
        if (f.child == kNoNode) {
            emit(f.cursor, node.end);
            stack.pop_back();
            continue;
        }
        if (f.child >= nodes_.size()) return std::nullopt;
        const Node& child = nodes_[f.child];
        if (child.first < f.cursor || child.end < child.first || child.end > node.end) return std::nullopt;
        emit(f.cursor, child.first);
        f.cursor = child.end;
        const uint32_t next = f.child;
        f.child = child.nextSibling;
        stack.push_back({next, child.firstChild, child.first});
    }
    return out;
}

std::vector<SyntaxProblem> SyntaxTree::Problems() const {
    std::vector<SyntaxProblem> problems;
    for (uint32_t n = 0; n < nodes_.size(); ++n) {
        const Node& node = nodes_[n];
        if (node.kind != NodeKind::Error) continue;
        // A block without its end word is told where the block opens: the
        // parser closes the block's node right after this error.
        const bool unclosed = node.error >= SyntaxError::MissingEndIf &&
                              node.error <= SyntaxError::MissingEndFunction && n + 1 < nodes_.size();
        const Node& place = unclosed ? nodes_[n + 1] : node;
        uint32_t at = place.first;
        while (at < place.end && IsTrivia(tokens_.KindAt(at))) ++at;
        problems.push_back({OffsetOf(at), node.error, n});
    }
    std::stable_sort(problems.begin(), problems.end(),
                     [](const SyntaxProblem& a, const SyntaxProblem& b) { return a.offset < b.offset; });
    return problems;
}

std::string SyntaxTree::Describe(const SyntaxProblem& problem) const {
    std::string message = MessageOf(problem.error);
    if (problem.error != SyntaxError::Stray) return message;
    const Node& node = nodes_[problem.node];
    for (uint32_t t = node.first; t < node.end; ++t)
        if (!IsTrivia(tokens_.KindAt(t))) return cp1251::ToUtf8(TokenText(t)) + " " + message;
    return message;
}

std::string SyntaxTree::Dump() const {
    std::string out;
    struct Frame {
        uint32_t node;
        uint32_t depth;
    };
    std::vector<Frame> stack{{Root(), 0}};
    std::vector<uint32_t> children;
    while (!stack.empty()) {
        const Frame f = stack.back();
        stack.pop_back();
        const Node& node = nodes_[f.node];
        out.append(2 * f.depth, ' ');
        out += NodeKindName(node.kind);
        if (node.kind == NodeKind::Error)
            out += cp1251::FromUtf8(std::string(" (") + MessageOf(node.error) + ")");
        children.clear();
        for (uint32_t c = node.firstChild; c != kNoNode; c = nodes_[c].nextSibling) children.push_back(c);
        const auto own = [&](uint32_t from, uint32_t to) {
            for (uint32_t t = from; t < to; ++t) {
                if (IsTrivia(tokens_.KindAt(t))) continue;
                out += ' ';
                AppendEscaped(out, TokenText(t));
            }
        };
        uint32_t cursor = node.first;
        for (const uint32_t c : children) {
            own(cursor, nodes_[c].first);
            cursor = std::max(cursor, nodes_[c].end);
        }
        own(cursor, node.end);
        out += "\r\n";
        for (size_t i = children.size(); i-- > 0;) stack.push_back({children[i], f.depth + 1});
    }
    return out;
}

size_t SyntaxTree::MemoryBytes() const { return tokens_.MemoryBytes() + nodes_.MemoryBytes(); }

} // namespace kesta::language
