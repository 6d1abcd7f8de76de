#include "language/ModuleSymbols.h"

#include "language/FoldedTable.h"
#include "markup/LineRule.h"
#include "platform/Cp1251.h"

#include <algorithm>

namespace kesta::language {

namespace {

// A name as the reader compares names: lower case by the code page's table
// (Ё stays apart from Е here), with its hash.
FoldedKey LowerKeyInto(std::string& out, std::string_view name) {
    out.resize(name.size());
    for (size_t i = 0; i < name.size(); ++i)
        out[i] = static_cast<char>(cp1251::Lower(static_cast<unsigned char>(name[i])));
    return {out, HashFolded(out)};
}

bool IsExpression(NodeKind kind) { return kind >= NodeKind::Name && kind <= NodeKind::Args; }

class Reader {
public:
    Reader(const SyntaxTree& tree, const KnownOutside& outside, bool withLocals,
           const std::vector<uint32_t>* lineStarts)
        : tree_(tree), outside_(outside), withLocals_(withLocals), nodes_(tree.Nodes()),
          tokens_(tree.Tokens()), starts_(lineStarts) {}

    ModuleSymbols Read() {
        if (nodes_.empty()) return {};
        anyErrors_ = nodes_.CountOf(NodeKind::Error) != 0;
        for (uint32_t c = nodes_[tree_.Root()].firstChild; c != kNoNode; c = nodes_[c].nextSibling) {
            if (nodes_[c].kind == NodeKind::Statements)
                ReadModuleVariables(c);
            else if (nodes_[c].kind == NodeKind::Procedure)
                ReadProcedure(c);
        }
        if (!symbols_.forwards.empty()) {
            FoldedTable<bool> defined, declared;
            for (const ProcedureSymbol& p : symbols_.procedures) defined.Insert(Key(p.name), true);
            for (ForwardSymbol& f : symbols_.forwards) {
                const FoldedKey key = Key(f.name);
                f.defined = defined.Find(key) != nullptr;
                declared.Insert(key, true);
            }
            for (ProcedureSymbol& p : symbols_.procedures) p.forward = declared.Find(Key(p.name)) != nullptr;
        }
        return std::move(symbols_);
    }

private:
    const SyntaxTree& tree_;
    const KnownOutside& outside_;
    const bool withLocals_;
    bool anyErrors_ = true;
    const NodeList& nodes_;
    const TokenList& tokens_;
    const std::vector<uint32_t>* starts_; // the text's line starts, when known
    std::vector<uint32_t> ownStarts_;     // made when lines are asked out of order
    // Lines counted forward, for offsets asked in text order: line_ is the
    // line that starts at lineFrom_, and no break lies before scanned_ that
    // is not counted.
    uint32_t lineFrom_ = 0, line_ = 1;
    size_t scanned_ = 0;
    ModuleSymbols symbols_;
    FoldedTable<bool> moduleNames_; // the module's variables
    FoldedTable<bool> known_;       // the current procedure's parameters and locals
    std::vector<uint32_t> pending_;
    std::string key_;

    FoldedKey Key(std::string_view name) { return LowerKeyInto(key_, name); }
    uint32_t Offset(uint32_t token) const { return tree_.OffsetOf(token); }
    uint32_t LineOf(uint32_t offset) {
        if (starts_) return LineColumnOf(*starts_, offset).line;
        const std::string_view text = tree_.Text();
        if (offset < lineFrom_) {
            LineStartsInto(text, ownStarts_);
            starts_ = &ownStarts_;
            return LineColumnOf(*starts_, offset).line;
        }
        // the breaks that end before or at the offset
        size_t i = std::max<size_t>(lineFrom_, scanned_);
        for (; i < offset && i < text.size(); ++i) {
            if (text[i] != '\r' && text[i] != '\n') continue;
            const size_t next = i + LineBreakAt(text, i);
            if (next > offset) break;
            ++line_;
            lineFrom_ = static_cast<uint32_t>(next);
            i = next - 1;
        }
        scanned_ = std::max(scanned_, i);
        return line_;
    }

    template <class Fn> void OwnTokens(uint32_t node, Fn&& fn) const { tree_.ForEachOwnToken(node, fn); }
    uint32_t OwnIdentifier(uint32_t node) const { return tree_.OwnIdentifier(node); }

    bool OwnKeyword(uint32_t node, Keyword k) const {
        bool found = false;
        OwnTokens(node, [&](uint32_t i) { found = found || tokens_.KeywordAt(i) == k; });
        return found;
    }

    void ReadModuleVariables(uint32_t statements) {
        for (uint32_t v = nodes_[statements].firstChild; v != kNoNode; v = nodes_[v].nextSibling) {
            if (nodes_[v].kind != NodeKind::Vars) continue;
            for (uint32_t var = nodes_[v].firstChild; var != kNoNode; var = nodes_[var].nextSibling) {
                if (nodes_[var].kind != NodeKind::Var) continue;
                const uint32_t name = OwnIdentifier(var);
                if (name == UINT32_MAX) continue;
                VariableSymbol symbol;
                symbol.name = std::string(tree_.TokenText(name));
                symbol.offset = Offset(name);
                symbol.line = LineOf(symbol.offset);
                symbol.exported = OwnKeyword(var, Keyword::Export);
                moduleNames_.Insert(Key(symbol.name), true);
                symbols_.variables.push_back(std::move(symbol));
            }
        }
    }

    void ReadProcedure(uint32_t node) {
        const Node& n = nodes_[node];
        uint32_t nameToken = UINT32_MAX, params = kNoNode, body = kNoNode, endWord = UINT32_MAX;
        bool function = false, exported = false, forward = false, broken = false;
        for (uint32_t c = n.firstChild; c != kNoNode; c = nodes_[c].nextSibling) {
            switch (nodes_[c].kind) {
            case NodeKind::Name:
                if (nameToken == UINT32_MAX && tokens_.KindAt(nodes_[c].first) == TokenKind::Identifier)
                    nameToken = nodes_[c].first;
                break;
            case NodeKind::Params: params = c; break;
            case NodeKind::Statements: body = c; break;
            case NodeKind::Error: broken = true; break;
            default: break;
            }
        }
        OwnTokens(node, [&](uint32_t i) {
            switch (tokens_.KeywordAt(i)) {
            case Keyword::Function: function = true; break;
            case Keyword::Export: exported = true; break;
            case Keyword::Forward: forward = true; break;
            case Keyword::EndProcedure:
            case Keyword::EndFunction: endWord = i; break;
            default: break;
            }
        });
        if (nameToken == UINT32_MAX) return; // a header without a name names nothing
        const std::string_view name = tree_.TokenText(nameToken);
        const uint32_t headerOffset = Offset(n.first);
        if (forward) {
            symbols_.forwards.push_back(
                {std::string(name), function, LineOf(headerOffset), Offset(nameToken), false});
            return;
        }
        ProcedureSymbol p;
        p.name = std::string(name);
        p.function = function;
        p.line = LineOf(headerOffset);
        p.nameOffset = Offset(nameToken);
        p.begin = headerOffset;
        p.end = Offset(n.end);
        p.endLine = LineOf(Offset(endWord != UINT32_MAX ? endWord : n.end - 1));
        p.exported = exported;
        if (params != kNoNode) ReadParameters(params, p);
        if (body != kNoNode) {
            p.bodyBegin = Offset(nodes_[body].first);
            p.bodyEnd = Offset(nodes_[body].end);
            // without locals, the body is walked only for its errors
            if (withLocals_ || anyErrors_) ReadLocals(body, p);
        } else {
            p.bodyBegin = p.bodyEnd = p.end;
        }
        p.broken = p.broken || broken;
        symbols_.procedures.push_back(std::move(p));
    }

    void ReadParameters(uint32_t params, ProcedureSymbol& p) {
        for (uint32_t c = nodes_[params].firstChild; c != kNoNode; c = nodes_[c].nextSibling) {
            if (nodes_[c].kind == NodeKind::Error) p.broken = true;
            if (nodes_[c].kind != NodeKind::Param) continue;
            ParameterSymbol param;
            uint32_t name = UINT32_MAX, equal = UINT32_MAX;
            OwnTokens(c, [&](uint32_t i) {
                const TokenKind kind = tokens_.KindAt(i);
                if (kind == TokenKind::Keyword && tokens_.KeywordAt(i) == Keyword::Val && name == UINT32_MAX)
                    param.byValue = true;
                else if (kind == TokenKind::Identifier && name == UINT32_MAX)
                    name = i;
                else if (kind == TokenKind::Punct && tokens_.PunctAt(i) == Punct::Equal &&
                         equal == UINT32_MAX)
                    equal = i;
            });
            if (name == UINT32_MAX) {
                p.broken = true;
                continue;
            }
            param.name = std::string(tree_.TokenText(name));
            param.offset = Offset(name);
            if (equal != UINT32_MAX) {
                uint32_t from = equal + 1;
                while (from < nodes_[c].end && IsTrivia(tokens_.KindAt(from))) ++from;
                if (from < nodes_[c].end) {
                    const uint32_t begin = Offset(from), end = Offset(nodes_[c].end);
                    param.defaultValue = std::string(tree_.Text().substr(begin, end - begin));
                }
            }
            p.parameters.push_back(std::move(param));
        }
    }

    // Перем declarations and assignments of the body, in text order.
    void ReadLocals(uint32_t body, ProcedureSymbol& p) {
        FoldedTable<bool>& known = known_;
        known.Clear();
        for (const ParameterSymbol& param : p.parameters) known.Insert(Key(param.name), true);
        auto note = [&](uint32_t token, bool declared) {
            const std::string_view text = tree_.TokenText(token);
            const FoldedKey key = Key(text);
            if ((!declared && moduleNames_.Find(key)) || known.Find(key)) return;
            if (!declared && outside_ && outside_(text)) return;
            known.Insert(key, true);
            LocalSymbol local;
            local.name = std::string(tree_.TokenText(token));
            local.offset = Offset(token);
            local.line = LineOf(local.offset);
            local.declared = declared;
            p.locals.push_back(std::move(local));
        };
        // A walk in text order: each node is seen before its children, its
        // children before its next sibling.
        std::vector<uint32_t>& pending = pending_;
        pending.clear();
        if (nodes_[body].firstChild != kNoNode) pending.push_back(nodes_[body].firstChild);
        while (!pending.empty()) {
            const uint32_t c = pending.back();
            pending.pop_back();
            const NodeKind kind = nodes_.KindAt(c);
            const uint32_t firstChild = nodes_.FirstChildAt(c);
            if (const uint32_t next = nodes_.NextSiblingAt(c); next != kNoNode) pending.push_back(next);
            // An expression holds no declaration nor assignment: in a tree
            // without errors there is nothing to find inside one.
            if (firstChild != kNoNode && (anyErrors_ || !IsExpression(kind))) pending.push_back(firstChild);
            if (!withLocals_) {
                p.broken = p.broken || kind == NodeKind::Error;
                continue;
            }
            switch (kind) {
            case NodeKind::Error: p.broken = true; break;
            case NodeKind::Var:
                if (const uint32_t name = OwnIdentifier(c); name != UINT32_MAX) note(name, true);
                break;
            case NodeKind::Assign:
            case NodeKind::For: {
                const uint32_t target = firstChild;
                if (target != kNoNode && nodes_[target].kind == NodeKind::Name &&
                    nodes_[target].end == nodes_[target].first + 1 &&
                    tokens_.KindAt(nodes_[target].first) == TokenKind::Identifier)
                    note(nodes_[target].first, false);
                break;
            }
            default: break;
            }
        }
    }
};

} // namespace

ModuleSymbols ReadSymbols(const SyntaxTree& tree, const KnownOutside& outside,
                          const std::vector<uint32_t>* lineStarts) {
    return Reader(tree, outside, true, lineStarts).Read();
}

ModuleSymbols ReadDefinitions(const SyntaxTree& tree, const std::vector<uint32_t>* lineStarts) {
    return Reader(tree, {}, false, lineStarts).Read();
}

} // namespace kesta::language
