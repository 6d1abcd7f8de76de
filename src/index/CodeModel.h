// The program of a configuration as the index understands it: for each
// module its symbols and every name resolved (language/NameResolution.h),
// and for a form its dialog's formulas bound to the module; over all of
// them, what a name stands for and where it is used.
//
// A module's model is made from its text alone plus what it sees (its
// dialog, its object in the metadata catalogue, the global module's
// exports), so a module whose text changes is modelled again alone
// (ModelModule); a change of the global module's exports calls for every
// module again. Descriptions hold no code and have an empty model.
#pragma once

#include "index/ConfigIndex.h"
#include "language/NameResolution.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

struct FormulaUse {
    uint32_t control = 0;  // into the module's Dialog::controls
    language::NameUse use; // offsets are the formula's
};

struct ModuleModel {
    language::ModuleSymbols symbols;
    std::vector<language::LocalSymbol> mainLocals;
    std::vector<language::NameUse> uses;
    std::vector<FormulaUse> formulas;
    int32_t object = -1; // the module's object in the catalogue; -1 for none
    uint32_t syntaxErrors = 0;

    size_t MemoryBytes() const;
};

// Makes the model of module `module` of `index`, whose global module (if
// any, and if it is another one) must have its model already.
std::shared_ptr<const ModuleModel> ModelModule(const ConfigIndex& index, size_t module);
// The same with the global module's exports already gathered (null: none),
// through `resolver` when given (its storage reused from module to module).
std::shared_ptr<const ModuleModel> ModelModule(const ConfigIndex& index, size_t module,
                                               const language::GlobalScope* global,
                                               language::ModuleResolver* resolver = nullptr);

// What a name stands for, wherever it is used.
struct CodeSymbol {
    enum class Kind : uint8_t {
        Procedure,         // module, index: into its symbols.procedures
        Variable,          // module, index: into its symbols.variables
        Local,             // module, procedure (-1: main program), index
        Parameter,         // module, procedure, index
        Control,           // module, index: into its dialog's controls
        Metadata,          // index: into the catalogue's objects
        MetadataAttribute, // index: the object; member: its attribute
        Builtin,           // index: into AllBuiltins()
    };
    Kind kind = Kind::Procedure;
    int32_t module = -1;
    int32_t procedure = -1;
    uint32_t index = 0;
    uint32_t member = 0;
    friend bool operator==(const CodeSymbol&, const CodeSymbol&) = default;
};

// What the use `use` of module `module` stands for; nullopt for an
// unresolved name or an unknown metadata reference. A control named as an
// attribute of the form's object stands for the attribute (it shows it).
std::optional<CodeSymbol> SymbolOfUse(const ConfigIndex& index, size_t module, const language::NameUse& use);

// The use of a name at `offset` of a module's text (the name's bytes hold
// it, or it ends right there); null when none.
const language::NameUse* UseAt(const ModuleModel& model, uint32_t offset);

// The symbols a name typed by the user names, for `kesta-cli refs`:
// "Справочник.Товары" or "Справочник.Товары.Артикул" (either language's
// kind word), else every procedure or function of that name in every
// module, else every module variable of that name. Letter case aside.
std::vector<CodeSymbol> SymbolsNamed(const ConfigIndex& index, std::string_view name);

struct CodeReference {
    size_t module = 0;
    int32_t control = -1; // a dialog formula: the control; then offset is the formula's
    language::NameUse use;
};

// Every use of `symbol` in the configuration's code and dialog formulas
// (declarations included), in the order of the index and of the text.
std::vector<CodeReference> ReferencesTo(const ConfigIndex& index, const CodeSymbol& symbol);

// Where `symbol` is declared: a module and an offset in its text; nullopt
// for what no module declares (a control, metadata, a built-in: see their
// own places).
struct CodePlace {
    size_t module = 0;
    uint32_t offset = 0;
};
std::optional<CodePlace> DeclarationOf(const ConfigIndex& index, const CodeSymbol& symbol);

// The symbol's name as code writes it (code page 1251), and what it is in
// Russian ("процедура", "реквизит", ...; UTF-8).
std::string SymbolName(const ConfigIndex& index, const CodeSymbol& symbol);
const char* SymbolKindText(CodeSymbol::Kind kind);

} // namespace kesta
