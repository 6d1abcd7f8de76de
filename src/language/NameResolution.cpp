#include "language/NameResolution.h"

#include "config/DialogStream.h"
#include "config/Categories.h"
#include "config/MetadataCatalog.h"
#include "language/Builtins.h"
#include "language/FoldedTable.h"
#include "markup/LineRule.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace kesta::language {

void FoldNameInto(std::string& out, std::string_view name) {
    constexpr unsigned char kYoLower = 0xB8, kYeLower = 0xE5;
    out.resize(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char b = cp1251::Lower(static_cast<unsigned char>(name[i]));
        if (b == kYoLower) b = kYeLower;
        out[i] = static_cast<char>(b);
    }
}

FoldedKey FoldKeyInto(std::string& out, std::string_view name) {
    constexpr unsigned char kYoLower = 0xB8, kYeLower = 0xE5;
    out.resize(name.size());
    FoldedHasher hasher(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char b = cp1251::Lower(static_cast<unsigned char>(name[i]));
        if (b == kYoLower) b = kYeLower;
        out[i] = static_cast<char>(b);
        hasher.Add(b);
    }
    return {out, hasher.Hash()};
}

std::string FoldName(std::string_view name) {
    std::string key;
    FoldNameInto(key, name);
    return key;
}

const char* NameKindName(NameKind kind) {
    switch (kind) {
    case NameKind::Local: return "local";
    case NameKind::Parameter: return "parameter";
    case NameKind::ModuleVariable: return "variable";
    case NameKind::Procedure: return "procedure";
    case NameKind::Control: return "control";
    case NameKind::Attribute: return "attribute";
    case NameKind::GlobalVariable: return "global-variable";
    case NameKind::GlobalProcedure: return "global-procedure";
    case NameKind::Builtin: return "builtin";
    case NameKind::Metadata: return "metadata";
    case NameKind::MetadataAttribute: return "metadata-attribute";
    case NameKind::UnknownMetadata: return "unknown-metadata";
    case NameKind::Unresolved: return "unresolved";
    }
    return "?";
}

const char* NameRoleName(NameRole role) {
    switch (role) {
    case NameRole::Read: return "read";
    case NameRole::Write: return "write";
    case NameRole::Call: return "call";
    case NameRole::Create: return "create";
    case NameRole::Declaration: return "declaration";
    }
    return "?";
}

GlobalScope::GlobalScope(const ModuleSymbols& global) : symbols_(&global) {
    std::string key;
    for (size_t i = 0; i < global.variables.size(); ++i)
        if (global.variables[i].exported)
            variables_.Insert(FoldKeyInto(key, global.variables[i].name), static_cast<uint32_t>(i));
    for (size_t i = 0; i < global.procedures.size(); ++i)
        if (global.procedures[i].exported)
            procedures_.Insert(FoldKeyInto(key, global.procedures[i].name), static_cast<uint32_t>(i));
}

int GlobalScope::FindFoldedVariable(std::string_view folded) const {
    return FindFoldedVariable(FoldedKey{folded, HashFolded(folded)});
}

int GlobalScope::FindFoldedProcedure(std::string_view folded) const {
    return FindFoldedProcedure(FoldedKey{folded, HashFolded(folded)});
}

int GlobalScope::FindFoldedVariable(const FoldedKey& folded) const {
    const uint32_t* at = variables_.Find(folded);
    return at ? static_cast<int>(*at) : -1;
}

int GlobalScope::FindFoldedProcedure(const FoldedKey& folded) const {
    const uint32_t* at = procedures_.Find(folded);
    return at ? static_cast<int>(*at) : -1;
}

int GlobalScope::FindVariable(std::string_view name) const { return FindFoldedVariable(FoldName(name)); }

int GlobalScope::FindProcedure(std::string_view name) const { return FindFoldedProcedure(FoldName(name)); }

namespace {

struct Found {
    NameKind kind;
    uint32_t target;
};

// What a module's context (its dialog, its object, the global module's
// exports) names, by folded name; made once per module.
class ContextScope {
public:
    explicit ContextScope(const ResolveContext& context) { Reset(context); }

    void Reset(const ResolveContext& context) {
        global_ = context.global;
        controls_.Clear();
        attributes_.Clear();
        std::string& key = key_;
        if (context.dialog)
            for (size_t i = 0; i < context.dialog->controls.size(); ++i)
                if (!context.dialog->controls[i].identifier.empty())
                    controls_.Insert(FoldKeyInto(key, context.dialog->controls[i].identifier),
                                     static_cast<uint32_t>(i));
        if (context.object)
            for (size_t i = 0; i < context.object->attributes.size(); ++i)
                attributes_.Insert(FoldKeyInto(key, context.object->attributes[i].name),
                                   static_cast<uint32_t>(i));
    }

    // Steps 3 and 4 for a name that is not called.
    std::optional<Found> Find(const FoldedKey& folded) const {
        if (const uint32_t* at = controls_.Find(folded)) return Found{NameKind::Control, *at};
        if (const uint32_t* at = attributes_.Find(folded)) return Found{NameKind::Attribute, *at};
        if (global_)
            if (const int v = global_->FindFoldedVariable(folded); v >= 0)
                return Found{NameKind::GlobalVariable, static_cast<uint32_t>(v)};
        return std::nullopt;
    }

private:
    const GlobalScope* global_ = nullptr;
    FoldedTable<uint32_t> controls_, attributes_;
    std::string key_;
};

// The built-ins by folded name, as FindFoldedBuiltin finds them.
const FoldedTable<uint32_t>& BuiltinNames() {
    static const FoldedTable<uint32_t> names = [] {
        FoldedTable<uint32_t> table;
        std::string key;
        const auto all = AllBuiltins();
        for (size_t i = 0; i < all.size(); ++i) {
            table.Insert(FoldKeyInto(key, cp1251::FromUtf8(all[i].russian)), static_cast<uint32_t>(i));
            if (all[i].english) table.Insert(FoldKeyInto(key, all[i].english), static_cast<uint32_t>(i));
        }
        return table;
    }();
    return names;
}

int FindBuiltinIndex(const FoldedKey& key) {
    const uint32_t* at = BuiltinNames().Find(key);
    return at ? static_cast<int>(*at) : -1;
}

bool IsCreateObject(const Builtin* b) {
    return b && b->english && std::strcmp(b->english, "CreateObject") == 0;
}

enum class Hint : uint8_t { Value, Write, Call };

struct WalkItem {
    uint32_t node;
    Hint hint;
    uint32_t arguments;
    bool siblings = false; // the node's next siblings follow it
};

} // namespace

// What stays from one tree to the next: the context's and the module's
// names, and the buffers of the walks.
struct ModuleResolver::State {
    explicit State(const ResolveContext& c) : context(c), outside(c) {}

    void SetSymbols(const ModuleSymbols& s) {
        symbols = &s;
        moduleVariables.Clear();
        procedures.Clear();
        procedureAt.clear();
        for (size_t i = 0; i < s.variables.size(); ++i)
            moduleVariables.Insert(FoldKeyInto(key, s.variables[i].name), static_cast<uint32_t>(i));
        for (size_t i = 0; i < s.procedures.size(); ++i) {
            procedures.Insert(FoldKeyInto(key, s.procedures[i].name), static_cast<uint32_t>(i));
            procedureAt.emplace_back(s.procedures[i].begin, static_cast<uint32_t>(i));
        }
        std::stable_sort(procedureAt.begin(), procedureAt.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    void Reset(const ResolveContext& c) {
        context = c;
        outside.Reset(c);
        symbols = nullptr;
    }

    ResolveContext context;
    ContextScope outside;
    const ModuleSymbols* symbols = nullptr;
    FoldedTable<uint32_t> moduleVariables, procedures;
    std::vector<std::pair<uint32_t, uint32_t>>
        procedureAt;          // a definition's first offset, its index; by offset
    FoldedTable<Found> scope; // the current procedure's names
    std::string key;          // a folded name, its storage reused
    std::vector<WalkItem> pending;
    std::vector<uint32_t> collect;
};

namespace {

class Resolver {
public:
    Resolver(const SyntaxTree& tree, ModuleResolver::State& state)
        : tree_(tree), nodes_(tree.Nodes()), tokens_(tree.Tokens()), symbols_(*state.symbols),
          context_(state.context), outside_(state.outside), moduleVariables_(state.moduleVariables),
          procedures_(state.procedures), procedureAt_(state.procedureAt), scope_(state.scope),
          key_(state.key), pending_(state.pending), collect_(state.collect) {}

    ResolvedModule ResolveModule(const std::vector<uint32_t>* lineStarts) {
        if (nodes_.empty()) return {};
        for (uint32_t c = nodes_[tree_.Root()].firstChild; c != kNoNode; c = nodes_[c].nextSibling) {
            if (nodes_[c].kind == NodeKind::Procedure)
                ResolveProcedure(c);
            else if (nodes_[c].kind == NodeKind::Statements)
                ResolveMain(c, true);
            else
                Walk(c);
        }
        Finish();
        if (!out_.mainLocals.empty()) {
            std::vector<uint32_t> own;
            if (!lineStarts) own = LineStarts(tree_.Text());
            const std::vector<uint32_t>& starts = lineStarts ? *lineStarts : own;
            for (LocalSymbol& local : out_.mainLocals) local.line = LineColumnOf(starts, local.offset).line;
        }
        return std::move(out_);
    }

    std::vector<NameUse> ResolveFormulaText() {
        if (nodes_.empty()) return {};
        for (uint32_t c = nodes_[tree_.Root()].firstChild; c != kNoNode; c = nodes_[c].nextSibling) {
            if (nodes_[c].kind == NodeKind::Statements)
                ResolveMain(c, false);
            else
                Walk(c);
        }
        Finish();
        return std::move(out_.uses);
    }

private:
    const SyntaxTree& tree_;
    const NodeList& nodes_;
    const TokenList& tokens_;
    const ModuleSymbols& symbols_;
    const ResolveContext& context_;
    const ContextScope& outside_;
    const FoldedTable<uint32_t>& moduleVariables_;
    const FoldedTable<uint32_t>& procedures_;
    const std::vector<std::pair<uint32_t, uint32_t>>& procedureAt_;
    FoldedTable<Found>& scope_;
    std::string& key_;
    std::vector<WalkItem>& pending_;
    std::vector<uint32_t>& collect_;
    int32_t procedure_ = -1;
    ResolvedModule out_;

    uint32_t Offset(uint32_t token) const { return tree_.OffsetOf(token); }

    void Finish() {
        const auto byOffset = [](const NameUse& a, const NameUse& b) { return a.offset < b.offset; };
        // the walks meet names mostly in text order: sort only what is not
        auto from = std::is_sorted_until(out_.uses.begin(), out_.uses.end(), byOffset);
        if (from == out_.uses.end()) return;
        const uint32_t least = std::min_element(from, out_.uses.end(), byOffset)->offset;
        from = std::upper_bound(out_.uses.begin(), from, least,
                                [](uint32_t o, const NameUse& u) { return o < u.offset; });
        std::stable_sort(from, out_.uses.end(), byOffset);
    }

    void Add(uint32_t offset, size_t length, Found found, NameRole role, uint32_t member = 0) {
        NameUse use;
        use.offset = offset;
        use.length = static_cast<uint16_t>(std::min<size_t>(length, std::numeric_limits<uint16_t>::max()));
        use.kind = found.kind;
        use.role = role;
        use.procedure = procedure_;
        use.target = found.target;
        use.member = member;
        out_.uses.push_back(use);
    }

    void AddToken(uint32_t token, Found found, NameRole role, uint32_t member = 0) {
        Add(Offset(token), tree_.TokenText(token).size(), found, role, member);
    }

    template <class Fn> void OwnTokens(uint32_t node, Fn&& fn) const { tree_.ForEachOwnToken(node, fn); }
    uint32_t OwnIdentifier(uint32_t node) const { return tree_.OwnIdentifier(node); }

    // The identifier of a Name node; UINT32_MAX for `Контекст` or an error.
    uint32_t NameToken(uint32_t node) const {
        if (nodes_.KindAt(node) != NodeKind::Name) return UINT32_MAX;
        const Node n = nodes_[node];
        for (uint32_t i = n.first; i < n.end; ++i)
            if (tokens_.KindAt(i) == TokenKind::Identifier) return i;
        return UINT32_MAX;
    }

    FoldedKey Fold(std::string_view name) const { return FoldKeyInto(key_, name); }

    // Steps 1–4 for a folded name that is not called (no built-ins, no procedures).
    std::optional<Found> FindDeclared(const FoldedKey& key) const {
        if (const Found* at = scope_.Find(key)) return *at;
        if (const uint32_t* at = moduleVariables_.Find(key)) return Found{NameKind::ModuleVariable, *at};
        return outside_.Find(key);
    }

    Found FindValue(std::string_view name) const {
        const FoldedKey key = Fold(name);
        if (std::optional<Found> f = FindDeclared(key)) return *f;
        if (const int b = FindBuiltinIndex(key); b >= 0) return {NameKind::Builtin, static_cast<uint32_t>(b)};
        if (const uint32_t* at = procedures_.Find(key)) return {NameKind::Procedure, *at};
        if (context_.global)
            if (const int p = context_.global->FindFoldedProcedure(key); p >= 0)
                return {NameKind::GlobalProcedure, static_cast<uint32_t>(p)};
        return {NameKind::Unresolved, 0};
    }

    Found FindCalled(std::string_view name) const {
        const FoldedKey key = Fold(name);
        if (const uint32_t* at = procedures_.Find(key)) return {NameKind::Procedure, *at};
        if (context_.global)
            if (const int p = context_.global->FindFoldedProcedure(key); p >= 0)
                return {NameKind::GlobalProcedure, static_cast<uint32_t>(p)};
        if (const int b = FindBuiltinIndex(key); b >= 0) return {NameKind::Builtin, static_cast<uint32_t>(b)};
        return {NameKind::Unresolved, 0};
    }

    // The procedure whose definition begins at `offset`; -1 for none.
    int32_t ProcedureAt(uint32_t offset) const {
        const auto at = std::lower_bound(procedureAt_.begin(), procedureAt_.end(), offset,
                                         [](const auto& entry, uint32_t o) { return entry.first < o; });
        return at != procedureAt_.end() && at->first == offset ? static_cast<int32_t>(at->second) : -1;
    }

    void ResolveProcedure(uint32_t node) {
        scope_.Clear();
        procedure_ = ProcedureAt(Offset(nodes_[node].first));
        const bool body = procedure_ >= 0;
        if (body) {
            const ProcedureSymbol& p = symbols_.procedures[static_cast<size_t>(procedure_)];
            // Locals first: a parameter of the same name cannot be, but a
            // parameter wins if it were.
            for (size_t i = 0; i < p.locals.size(); ++i)
                scope_.Assign(Fold(p.locals[i].name), {NameKind::Local, static_cast<uint32_t>(i)});
            for (size_t i = 0; i < p.parameters.size(); ++i)
                scope_.Assign(Fold(p.parameters[i].name), {NameKind::Parameter, static_cast<uint32_t>(i)});
        }
        for (uint32_t c = nodes_[node].firstChild; c != kNoNode; c = nodes_[c].nextSibling) {
            if (nodes_[c].kind == NodeKind::Name) {
                const uint32_t name = NameToken(c);
                if (name == UINT32_MAX) continue;
                if (const uint32_t* defined = procedures_.Find(Fold(tree_.TokenText(name))))
                    AddToken(name, {NameKind::Procedure, *defined}, NameRole::Declaration);
            } else if (nodes_[c].kind == NodeKind::Params) {
                for (uint32_t param = nodes_[c].firstChild; param != kNoNode;
                     param = nodes_[param].nextSibling) {
                    if (nodes_[param].kind != NodeKind::Param) continue;
                    if (const uint32_t name = OwnIdentifier(param); name != UINT32_MAX && body) {
                        const Found* found = scope_.Find(Fold(tree_.TokenText(name)));
                        if (found && found->kind == NameKind::Parameter)
                            AddToken(name, *found, NameRole::Declaration);
                    }
                    for (uint32_t d = nodes_[param].firstChild; d != kNoNode; d = nodes_[d].nextSibling)
                        Walk(d);
                }
            } else {
                Walk(c);
            }
        }
        procedure_ = -1;
        scope_.Clear();
    }

    // The module's main program (or the variables' section before the
    // procedures): names assigned there that nothing knows become its locals.
    void ResolveMain(uint32_t statements, bool makeLocals) {
        scope_.Clear();
        procedure_ = -1;
        for (size_t i = 0; i < out_.mainLocals.size(); ++i)
            scope_.Assign(Fold(out_.mainLocals[i].name), {NameKind::Local, static_cast<uint32_t>(i)});
        if (makeLocals) CollectMainLocals(statements);
        Walk(statements);
        scope_.Clear();
    }

    void CollectMainLocals(uint32_t statements) {
        std::vector<uint32_t>& pending = collect_;
        pending.assign(1, statements);
        while (!pending.empty()) {
            const uint32_t c = pending.back();
            pending.pop_back();
            const Node& n = nodes_[c];
            for (uint32_t k = n.firstChild; k != kNoNode; k = nodes_[k].nextSibling)
                if (nodes_[k].kind >= NodeKind::Statements && nodes_[k].kind <= NodeKind::Label &&
                    nodes_[k].kind != NodeKind::Vars && nodes_[k].kind != NodeKind::Var)
                    pending.push_back(k);
            if (n.kind != NodeKind::Assign && n.kind != NodeKind::For) continue;
            if (n.firstChild == kNoNode) continue;
            const uint32_t name = NameToken(n.firstChild);
            if (name == UINT32_MAX || nodes_[n.firstChild].end != nodes_[n.firstChild].first + 1) continue;
            const std::string_view text = tree_.TokenText(name);
            const FoldedKey key = Fold(text);
            if (FindDeclared(key)) continue;
            LocalSymbol local;
            local.name = std::string(text);
            local.offset = Offset(name);
            local.declared = false;
            scope_.Assign(key, {NameKind::Local, static_cast<uint32_t>(out_.mainLocals.size())});
            out_.mainLocals.push_back(std::move(local));
        }
    }

    // A `Вид.Имя` member node whose base is a kind word that nothing shadows.
    struct MetadataName {
        const KindWord* kind = nullptr;
        const MetadataObject* object = nullptr; // null when the configuration lacks it
        uint32_t baseToken = 0, nameToken = 0;
    };

    std::optional<MetadataName> MetadataNameOf(uint32_t member) const {
        if (!context_.catalog || nodes_[member].kind != NodeKind::Member) return std::nullopt;
        const uint32_t base = nodes_[member].firstChild;
        if (base == kNoNode || nodes_[base].end != nodes_[base].first + 1) return std::nullopt;
        const uint32_t baseToken = NameToken(base);
        if (baseToken == UINT32_MAX) return std::nullopt;
        const std::string_view word = tree_.TokenText(baseToken);
        const KindWord* kind = MetadataCatalog::FindKindWord(word);
        if (!kind || FindDeclared(Fold(word))) return std::nullopt;
        const uint32_t nameToken = LastOwnName(member);
        if (nameToken == UINT32_MAX) return std::nullopt;
        return MetadataName{kind, context_.catalog->Find(*kind, tree_.TokenText(nameToken)), baseToken,
                            nameToken};
    }

    uint32_t LastOwnName(uint32_t member) const {
        uint32_t found = UINT32_MAX;
        OwnTokens(member, [&](uint32_t i) {
            if (tokens_.KindAt(i) == TokenKind::Identifier || tokens_.KindAt(i) == TokenKind::Keyword)
                found = i;
        });
        return found;
    }

    uint32_t ObjectIndex(const MetadataObject* object) const {
        return static_cast<uint32_t>(object - context_.catalog->Objects().data());
    }

    void AddMetadata(const MetadataName& m) {
        if (m.object) {
            AddToken(m.nameToken, {NameKind::Metadata, ObjectIndex(m.object)}, NameRole::Read);
        } else {
            const uint32_t from = Offset(m.baseToken);
            const uint32_t to =
                Offset(m.nameToken) + static_cast<uint32_t>(tree_.TokenText(m.nameToken).size());
            Add(from, to - from, {NameKind::UnknownMetadata, 0}, NameRole::Read);
        }
    }

    uint32_t CountArguments(uint32_t args) const {
        uint32_t commas = 0;
        bool any = nodes_[args].firstChild != kNoNode;
        OwnTokens(args, [&](uint32_t i) {
            if (tokens_.PunctAt(i) == Punct::Comma) ++commas;
        });
        return any || commas > 0 ? commas + 1 : 0;
    }

    // СоздатьОбъект("Справочник.Товары"): the string names an object.
    void BindCreatedObject(uint32_t args) {
        if (!context_.catalog) return;
        const uint32_t first = nodes_[args].firstChild;
        if (first == kNoNode || nodes_[first].kind != NodeKind::Literal) return;
        const uint32_t token = nodes_[first].first;
        if (tokens_.KindAt(token) != TokenKind::String) return;
        const std::string_view text = tree_.TokenText(token);
        if (text.size() < 2 || text.back() != '"') return;
        const std::string_view inner = text.substr(1, text.size() - 2);
        const size_t dot = inner.find('.');
        if (dot == std::string_view::npos || dot == 0 || dot + 1 >= inner.size()) return;
        const KindWord* kind = MetadataCatalog::FindKindWord(inner.substr(0, dot));
        if (!kind) return;
        std::string_view name = inner.substr(dot + 1);
        if (const size_t more = name.find('.'); more != std::string_view::npos) name = name.substr(0, more);
        const uint32_t at = Offset(token) + 1;
        if (const MetadataObject* object = context_.catalog->Find(*kind, name))
            Add(at + static_cast<uint32_t>(dot) + 1, name.size(), {NameKind::Metadata, ObjectIndex(object)},
                NameRole::Create);
        else
            Add(at, dot + 1 + name.size(), {NameKind::UnknownMetadata, 0}, NameRole::Create);
    }

    void ResolveName(uint32_t node, Hint hint, uint32_t arguments) {
        const uint32_t token = NameToken(node);
        if (token == UINT32_MAX) return;
        const std::string_view name = tree_.TokenText(token);
        switch (hint) {
        case Hint::Call: AddToken(token, FindCalled(name), NameRole::Call, arguments); break;
        case Hint::Write: AddToken(token, FindValue(name), NameRole::Write); break;
        case Hint::Value: AddToken(token, FindValue(name), NameRole::Read); break;
        }
    }

    // Resolves the names of `node` and everything under it.
    void Walk(uint32_t root) {
        using Item = WalkItem;
        std::vector<Item>& pending = pending_;
        pending.assign(1, {root, Hint::Value, 0});
        // A node's children (but the first, when it is seen on its own) are
        // seen in order: the stack holds the first, and each one seen puts
        // its next sibling on the stack beneath its own children.
        auto pushChildren = [&](uint32_t node, bool skipFirst) {
            uint32_t first = nodes_.FirstChildAt(node);
            if (skipFirst && first != kNoNode) first = nodes_.NextSiblingAt(first);
            if (first != kNoNode) pending.push_back({first, Hint::Value, 0, true});
        };
        while (!pending.empty()) {
            const Item item = pending.back();
            pending.pop_back();
            const uint32_t c = item.node;
            if (item.siblings)
                if (const uint32_t next = nodes_.NextSiblingAt(c); next != kNoNode)
                    pending.push_back({next, Hint::Value, 0, true});
            switch (nodes_.KindAt(c)) {
            case NodeKind::Name: ResolveName(c, item.hint, item.arguments); break;
            case NodeKind::Assign:
            case NodeKind::For: {
                const uint32_t target = nodes_.FirstChildAt(c);
                pushChildren(c, true);
                if (target != kNoNode)
                    pending.push_back(
                        {target, nodes_[target].kind == NodeKind::Name ? Hint::Write : Hint::Value, 0});
                break;
            }
            case NodeKind::Call: {
                const uint32_t callee = nodes_.FirstChildAt(c);
                uint32_t args = kNoNode;
                for (uint32_t k = callee == kNoNode ? kNoNode : nodes_[callee].nextSibling; k != kNoNode;
                     k = nodes_[k].nextSibling)
                    if (nodes_[k].kind == NodeKind::Args) args = k;
                const uint32_t count = args == kNoNode ? 0 : CountArguments(args);
                pushChildren(c, true);
                if (callee == kNoNode) break;
                if (nodes_[callee].kind == NodeKind::Name && args != kNoNode && context_.catalog) {
                    const uint32_t token = NameToken(callee);
                    if (token != UINT32_MAX) {
                        const Found f = FindCalled(tree_.TokenText(token));
                        if (f.kind == NameKind::Builtin && IsCreateObject(&AllBuiltins()[f.target]))
                            BindCreatedObject(args);
                    }
                }
                pending.push_back({callee, Hint::Call, count});
                break;
            }
            case NodeKind::Member: {
                if (const std::optional<MetadataName> m = MetadataNameOf(c)) {
                    AddMetadata(*m);
                    // the rest of the node (an error child) still holds names
                    for (uint32_t k = nodes_[nodes_.FirstChildAt(c)].nextSibling; k != kNoNode;
                         k = nodes_[k].nextSibling)
                        pending.push_back({k, Hint::Value, 0});
                    break;
                }
                const uint32_t object = nodes_.FirstChildAt(c);
                if (object != kNoNode) {
                    if (const std::optional<MetadataName> owner = MetadataNameOf(object);
                        owner && owner->object) {
                        const uint32_t name = LastOwnName(c);
                        if (name != UINT32_MAX) {
                            const MetadataAttribute* a =
                                MetadataCatalog::FindAttribute(*owner->object, tree_.TokenText(name));
                            if (a)
                                AddToken(name, {NameKind::MetadataAttribute, ObjectIndex(owner->object)},
                                         item.hint == Hint::Write ? NameRole::Write : NameRole::Read,
                                         static_cast<uint32_t>(a - owner->object->attributes.data()));
                            else if (item.hint != Hint::Call &&
                                     std::strcmp(owner->object->category->key, "EnumList") == 0)
                                AddToken(name, {NameKind::UnknownMetadata, ObjectIndex(owner->object)},
                                         NameRole::Read);
                        }
                    }
                }
                pushChildren(c, false);
                break;
            }
            case NodeKind::Var: {
                const uint32_t name = OwnIdentifier(c);
                if (name != UINT32_MAX) {
                    const FoldedKey key = Fold(tree_.TokenText(name));
                    if (procedure_ >= 0) {
                        if (const Found* at = scope_.Find(key)) AddToken(name, *at, NameRole::Declaration);
                    } else if (const uint32_t* at = moduleVariables_.Find(key)) {
                        AddToken(name, {NameKind::ModuleVariable, *at}, NameRole::Declaration);
                    }
                }
                pushChildren(c, false);
                break;
            }
            case NodeKind::Label:
            case NodeKind::Goto:
            case NodeKind::Directive: break;
            default: pushChildren(c, false); break;
            }
        }
    }
};

} // namespace

KnownOutside ContextNames(const ResolveContext& context) {
    auto resolver = std::make_shared<ModuleResolver>(context);
    return [resolver](std::string_view name) { return resolver->KnowsOutside(name); };
}

ResolvedModule Resolve(const SyntaxTree& tree, const ModuleSymbols& symbols, const ResolveContext& context) {
    ModuleResolver resolver(context);
    resolver.SetSymbols(symbols);
    return resolver.Resolve(tree);
}

std::vector<NameUse> ResolveFormula(const SyntaxTree& formula, const ModuleSymbols& module,
                                    const ResolveContext& context) {
    ModuleResolver resolver(context);
    resolver.SetSymbols(module);
    return resolver.ResolveFormula(formula);
}

ModuleResolver::ModuleResolver(const ResolveContext& context) : state_(std::make_unique<State>(context)) {}

ModuleResolver::~ModuleResolver() = default;

bool ModuleResolver::KnowsOutside(std::string_view name) const {
    return state_->outside.Find(FoldKeyInto(state_->key, name)).has_value();
}

void ModuleResolver::Reset(const ResolveContext& context) { state_->Reset(context); }

void ModuleResolver::SetSymbols(const ModuleSymbols& symbols) { state_->SetSymbols(symbols); }

ResolvedModule ModuleResolver::Resolve(const SyntaxTree& tree, const std::vector<uint32_t>* lineStarts) {
    static const ModuleSymbols kNone;
    if (!state_->symbols) state_->SetSymbols(kNone);
    return Resolver(tree, *state_).ResolveModule(lineStarts);
}

std::vector<NameUse> ModuleResolver::ResolveFormula(const SyntaxTree& formula) {
    static const ModuleSymbols kNone;
    if (!state_->symbols) state_->SetSymbols(kNone);
    return Resolver(formula, *state_).ResolveFormulaText();
}

} // namespace kesta::language
