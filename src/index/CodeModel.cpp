#include "index/CodeModel.h"

#include "config/DialogStream.h"
#include "config/MetadataCatalog.h"
#include "config/ModuleAddress.h"
#include "language/Builtins.h"
#include "platform/Cp1251.h"

#include <algorithm>

namespace kesta {

using language::NameKind;
using language::NameUse;

namespace {

template <class T> size_t VectorBytes(const std::vector<T>& v) { return v.capacity() * sizeof(T); }

size_t SymbolsBytes(const language::ModuleSymbols& s) {
    size_t bytes = VectorBytes(s.variables) + VectorBytes(s.procedures) + VectorBytes(s.forwards);
    for (const auto& v : s.variables) bytes += v.name.capacity() > 15 ? v.name.capacity() : 0;
    for (const auto& p : s.procedures) {
        bytes += VectorBytes(p.parameters) + VectorBytes(p.locals);
        for (const auto& param : p.parameters)
            bytes += param.defaultValue ? param.defaultValue->capacity() : 0;
    }
    return bytes;
}

} // namespace

size_t ModuleModel::MemoryBytes() const {
    return sizeof(*this) + SymbolsBytes(symbols) + VectorBytes(mainLocals) + VectorBytes(uses) +
           VectorBytes(formulas);
}

std::shared_ptr<const ModuleModel> ModelModule(const ConfigIndex& index, size_t module,
                                               const language::GlobalScope* global,
                                               language::ModuleResolver* reuse) {
    auto model = std::make_shared<ModuleModel>();
    const IndexedModule& m = index.Modules()[module];
    if (m.kind == ModuleKind::Description || m.Unread()) return model;

    language::ResolveContext context;
    context.dialog = m.dialog.get();
    const MetadataCatalog& catalog = index.Catalog();
    if (m.kind != ModuleKind::Report && !catalog.Objects().empty()) {
        context.catalog = &catalog;
        if (const std::optional<ModuleAddress> address = ModuleAddress::Parse(m.address);
            address && address->kind != ModuleAddress::Kind::Global) {
            context.object = catalog.ObjectOf(address->number);
            if (context.object)
                model->object = static_cast<int32_t>(context.object - catalog.Objects().data());
        }
    }
    if (static_cast<int>(module) != index.GlobalModule()) context.global = global;

    const language::SyntaxTree tree = language::SyntaxTree::Parse(m.text);
    model->syntaxErrors = static_cast<uint32_t>(tree.Nodes().CountOf(language::NodeKind::Error));
    std::optional<language::ModuleResolver> own;
    language::ModuleResolver& resolver = reuse ? *reuse : own.emplace();
    resolver.Reset(context);
    // the index's line starts, unless they cannot be this text's
    const std::vector<uint32_t>* lineStarts =
        !m.lineStarts.empty() && m.lineStarts.back() <= m.text.size() ? &m.lineStarts : nullptr;
    model->symbols = language::ReadSymbols(
        tree, [&resolver](std::string_view name) { return resolver.KnowsOutside(name); }, lineStarts);
    resolver.SetSymbols(model->symbols);
    language::ResolvedModule resolved = resolver.Resolve(tree, lineStarts);
    model->mainLocals = std::move(resolved.mainLocals);
    model->uses = std::move(resolved.uses);
    model->uses.shrink_to_fit();
    if (context.dialog) {
        for (size_t c = 0; c < context.dialog->controls.size(); ++c) {
            const DialogControl& control = context.dialog->controls[c];
            if (control.formula.empty() || control.action) continue;
            const language::SyntaxTree formula = language::SyntaxTree::Parse(control.formula);
            for (const NameUse& use : resolver.ResolveFormula(formula))
                model->formulas.push_back({static_cast<uint32_t>(c), use});
        }
        model->formulas.shrink_to_fit();
    }
    return model;
}

std::shared_ptr<const ModuleModel> ModelModule(const ConfigIndex& index, size_t module) {
    const int g = index.GlobalModule();
    if (g >= 0 && static_cast<size_t>(g) != module && index.Modules()[static_cast<size_t>(g)].model) {
        const language::GlobalScope global(index.Modules()[static_cast<size_t>(g)].model->symbols);
        return ModelModule(index, module, &global);
    }
    return ModelModule(index, module, nullptr);
}

std::optional<CodeSymbol> SymbolOfUse(const ConfigIndex& index, size_t module, const NameUse& use) {
    using K = CodeSymbol::Kind;
    const int32_t m = static_cast<int32_t>(module);
    switch (use.kind) {
    case NameKind::Local: return CodeSymbol{K::Local, m, use.procedure, use.target, 0};
    case NameKind::Parameter: return CodeSymbol{K::Parameter, m, use.procedure, use.target, 0};
    case NameKind::ModuleVariable: return CodeSymbol{K::Variable, m, -1, use.target, 0};
    case NameKind::Procedure: return CodeSymbol{K::Procedure, m, -1, use.target, 0};
    case NameKind::Control: {
        // A control that shows an attribute of the form's object (it has the
        // attribute's name) stands for that attribute.
        const IndexedModule& im = index.Modules()[module];
        const ModuleModel* model = im.model.get();
        if (model && model->object >= 0 && im.dialog && use.target < im.dialog->controls.size()) {
            const MetadataObject& object = index.Catalog().Objects()[static_cast<size_t>(model->object)];
            if (const MetadataAttribute* a =
                    MetadataCatalog::FindAttribute(object, im.dialog->controls[use.target].identifier))
                return CodeSymbol{K::MetadataAttribute, -1, -1, static_cast<uint32_t>(model->object),
                                  static_cast<uint32_t>(a - object.attributes.data())};
        }
        return CodeSymbol{K::Control, m, -1, use.target, 0};
    }
    case NameKind::Attribute: {
        const ModuleModel* model = index.Modules()[module].model.get();
        if (!model || model->object < 0) return std::nullopt;
        return CodeSymbol{K::MetadataAttribute, -1, -1, static_cast<uint32_t>(model->object), use.target};
    }
    case NameKind::GlobalVariable: return CodeSymbol{K::Variable, index.GlobalModule(), -1, use.target, 0};
    case NameKind::GlobalProcedure: return CodeSymbol{K::Procedure, index.GlobalModule(), -1, use.target, 0};
    case NameKind::Builtin: return CodeSymbol{K::Builtin, -1, -1, use.target, 0};
    case NameKind::Metadata: return CodeSymbol{K::Metadata, -1, -1, use.target, 0};
    case NameKind::MetadataAttribute: return CodeSymbol{K::MetadataAttribute, -1, -1, use.target, use.member};
    case NameKind::UnknownMetadata:
    case NameKind::Unresolved: return std::nullopt;
    }
    return std::nullopt;
}

const NameUse* UseAt(const ModuleModel& model, uint32_t offset) {
    // the last use that starts at or before the offset
    auto at = std::upper_bound(model.uses.begin(), model.uses.end(), offset,
                               [](uint32_t o, const NameUse& u) { return o < u.offset; });
    if (at == model.uses.begin()) return nullptr;
    --at;
    return offset <= at->offset + at->length ? &*at : nullptr;
}

namespace {

// Whether uses of `symbol` can stand outside the module that declares it.
bool ConfigurationWide(const ConfigIndex& index, const CodeSymbol& s) {
    using K = CodeSymbol::Kind;
    switch (s.kind) {
    case K::Procedure:
    case K::Variable: return s.module == index.GlobalModule();
    case K::Local:
    case K::Parameter:
    case K::Control: return false;
    case K::Metadata:
    case K::MetadataAttribute:
    case K::Builtin: return true;
    }
    return true;
}

} // namespace

std::vector<CodeReference> ReferencesTo(const ConfigIndex& index, const CodeSymbol& symbol) {
    std::vector<CodeReference> found;
    const auto& modules = index.Modules();
    auto scan = [&](size_t m) {
        const ModuleModel* model = modules[m].model.get();
        if (!model) return;
        for (const NameUse& use : model->uses)
            if (std::optional<CodeSymbol> s = SymbolOfUse(index, m, use); s && *s == symbol)
                found.push_back({m, -1, use});
        for (const FormulaUse& f : model->formulas)
            if (std::optional<CodeSymbol> s = SymbolOfUse(index, m, f.use); s && *s == symbol)
                found.push_back({m, static_cast<int32_t>(f.control), f.use});
    };
    if (ConfigurationWide(index, symbol)) {
        for (size_t m = 0; m < modules.size(); ++m) scan(m);
    } else if (symbol.module >= 0 && static_cast<size_t>(symbol.module) < modules.size()) {
        scan(static_cast<size_t>(symbol.module));
    }
    return found;
}

std::vector<CodeSymbol> SymbolsNamed(const ConfigIndex& index, std::string_view name) {
    using K = CodeSymbol::Kind;
    std::vector<CodeSymbol> found;
    const std::string key = language::FoldName(name);
    if (const size_t dot = name.find('.'); dot != std::string_view::npos) {
        const KindWord* kind = MetadataCatalog::FindKindWord(name.substr(0, dot));
        if (!kind) return found;
        std::string_view rest = name.substr(dot + 1);
        std::string_view attribute;
        if (const size_t second = rest.find('.'); second != std::string_view::npos) {
            attribute = rest.substr(second + 1);
            rest = rest.substr(0, second);
        }
        const MetadataCatalog& catalog = index.Catalog();
        const MetadataObject* object = catalog.Find(*kind, rest);
        if (!object) return found;
        const uint32_t o = static_cast<uint32_t>(object - catalog.Objects().data());
        if (attribute.empty()) {
            found.push_back({K::Metadata, -1, -1, o, 0});
        } else if (const MetadataAttribute* a = MetadataCatalog::FindAttribute(*object, attribute)) {
            found.push_back(
                {K::MetadataAttribute, -1, -1, o, static_cast<uint32_t>(a - object->attributes.data())});
        }
        return found;
    }
    const auto& modules = index.Modules();
    for (size_t m = 0; m < modules.size(); ++m) {
        if (!modules[m].model) continue;
        const auto& procedures = modules[m].model->symbols.procedures;
        for (size_t p = 0; p < procedures.size(); ++p)
            if (language::FoldName(procedures[p].name) == key)
                found.push_back({K::Procedure, static_cast<int32_t>(m), -1, static_cast<uint32_t>(p), 0});
    }
    if (!found.empty()) return found;
    for (size_t m = 0; m < modules.size(); ++m) {
        if (!modules[m].model) continue;
        const auto& variables = modules[m].model->symbols.variables;
        for (size_t v = 0; v < variables.size(); ++v)
            if (language::FoldName(variables[v].name) == key)
                found.push_back({K::Variable, static_cast<int32_t>(m), -1, static_cast<uint32_t>(v), 0});
    }
    return found;
}

std::optional<CodePlace> DeclarationOf(const ConfigIndex& index, const CodeSymbol& s) {
    using K = CodeSymbol::Kind;
    if (s.module < 0 || static_cast<size_t>(s.module) >= index.Modules().size()) return std::nullopt;
    const size_t m = static_cast<size_t>(s.module);
    const ModuleModel* model = index.Modules()[m].model.get();
    if (!model) return std::nullopt;
    const auto& procedures = model->symbols.procedures;
    switch (s.kind) {
    case K::Procedure:
        if (s.index < procedures.size()) return CodePlace{m, procedures[s.index].nameOffset};
        break;
    case K::Variable:
        if (s.index < model->symbols.variables.size())
            return CodePlace{m, model->symbols.variables[s.index].offset};
        break;
    case K::Local:
        if (s.procedure < 0) {
            if (s.index < model->mainLocals.size()) return CodePlace{m, model->mainLocals[s.index].offset};
        } else if (static_cast<size_t>(s.procedure) < procedures.size() &&
                   s.index < procedures[static_cast<size_t>(s.procedure)].locals.size()) {
            return CodePlace{m, procedures[static_cast<size_t>(s.procedure)].locals[s.index].offset};
        }
        break;
    case K::Parameter:
        if (s.procedure >= 0 && static_cast<size_t>(s.procedure) < procedures.size() &&
            s.index < procedures[static_cast<size_t>(s.procedure)].parameters.size())
            return CodePlace{m, procedures[static_cast<size_t>(s.procedure)].parameters[s.index].offset};
        break;
    default: break;
    }
    return std::nullopt;
}

std::string SymbolName(const ConfigIndex& index, const CodeSymbol& s) {
    using K = CodeSymbol::Kind;
    const MetadataCatalog& catalog = index.Catalog();
    const ModuleModel* model = s.module >= 0 && static_cast<size_t>(s.module) < index.Modules().size()
                                   ? index.Modules()[static_cast<size_t>(s.module)].model.get()
                                   : nullptr;
    switch (s.kind) {
    case K::Procedure:
        if (model && s.index < model->symbols.procedures.size())
            return model->symbols.procedures[s.index].name;
        break;
    case K::Variable:
        if (model && s.index < model->symbols.variables.size()) return model->symbols.variables[s.index].name;
        break;
    case K::Local:
        if (model && s.procedure < 0 && s.index < model->mainLocals.size())
            return model->mainLocals[s.index].name;
        if (model && s.procedure >= 0 &&
            static_cast<size_t>(s.procedure) < model->symbols.procedures.size()) {
            const auto& locals = model->symbols.procedures[static_cast<size_t>(s.procedure)].locals;
            if (s.index < locals.size()) return locals[s.index].name;
        }
        break;
    case K::Parameter:
        if (model && s.procedure >= 0 &&
            static_cast<size_t>(s.procedure) < model->symbols.procedures.size()) {
            const auto& parameters = model->symbols.procedures[static_cast<size_t>(s.procedure)].parameters;
            if (s.index < parameters.size()) return parameters[s.index].name;
        }
        break;
    case K::Control: {
        const Dialog* dialog =
            s.module >= 0 ? index.Modules()[static_cast<size_t>(s.module)].dialog.get() : nullptr;
        if (dialog && s.index < dialog->controls.size()) return dialog->controls[s.index].identifier;
        break;
    }
    case K::Metadata:
        if (s.index < catalog.Objects().size()) return catalog.Objects()[s.index].name;
        break;
    case K::MetadataAttribute:
        if (s.index < catalog.Objects().size() && s.member < catalog.Objects()[s.index].attributes.size())
            return catalog.Objects()[s.index].name + "." +
                   catalog.Objects()[s.index].attributes[s.member].name;
        break;
    case K::Builtin:
        if (s.index < AllBuiltins().size()) return cp1251::FromUtf8(AllBuiltins()[s.index].russian);
        break;
    }
    return {};
}

const char* SymbolKindText(CodeSymbol::Kind kind) {
    using K = CodeSymbol::Kind;
    switch (kind) {
    case K::Procedure: return "процедура";
    case K::Variable: return "переменная модуля";
    case K::Local: return "локальная переменная";
    case K::Parameter: return "параметр";
    case K::Control: return "элемент диалога";
    case K::Metadata: return "объект метаданных";
    case K::MetadataAttribute: return "реквизит";
    case K::Builtin: return "встроенное";
    }
    return "";
}

} // namespace kesta
