// What every name of a module's code stands for.
//
// A name is resolved in the order 7.7 itself looks names up:
//   1. a local of the procedure it stands in, or a parameter;
//   2. a variable of the module;
//   3. the module's context: a control of the form's dialog, then an
//      attribute of the object the module belongs to (a document's head and
//      table part, a catalogue's attributes ...);
//   4. an exported variable or procedure of the global module;
//   5. a built-in function, procedure or attribute of the language;
//   6. else it is unresolved.
// A called name looks first among the procedures of its own module (a body
// anywhere in the module), then among the global module's exported
// procedures, then among the built-ins; a context name is never called.
//
// Metadata: `Справочник.Товары`, `Перечисление.Пол.Мужской`,
// `Константа.ОсновнойСклад` and the string of `СоздатьОбъект("Документ.Приход")`
// name objects of the configuration through a kind word (MetadataCatalog);
// the name after the object's is its attribute (an enumeration's value).
// A kind word that a local, a parameter, a module variable or a context name
// shadows is that name, not a kind word. A reference whose object the
// configuration lacks, and a value an enumeration lacks, are recorded as
// UnknownMetadata.
//
// A name assigned (`А = ...`, the counter of `Для А = ...`) that none of
// 1–4 knows is a local: of its procedure (ModuleSymbols reads them, told of
// the context by KnownOutside), or, in the module's main program, one of
// ResolvedModule::mainLocals.
#pragma once

#include "language/FoldedTable.h"
#include "language/ModuleSymbols.h"
#include "language/SyntaxTree.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kesta {
struct Dialog;
class MetadataCatalog;
struct MetadataObject;
} // namespace kesta

namespace kesta::language {

enum class NameKind : uint8_t {
    Local,             // target: procedures[procedure].locals, or mainLocals when procedure < 0
    Parameter,         // target: procedures[procedure].parameters
    ModuleVariable,    // target: variables
    Procedure,         // target: procedures (of this module)
    Control,           // target: Dialog::controls
    Attribute,         // target: the module's object's attributes
    GlobalVariable,    // target: the global module's variables
    GlobalProcedure,   // target: the global module's procedures
    Builtin,           // target: AllBuiltins()
    Metadata,          // target: MetadataCatalog::Objects()
    MetadataAttribute, // target: the object; member: its attribute
    UnknownMetadata,   // a kind word and a name the configuration lacks
    Unresolved,
};

enum class NameRole : uint8_t {
    Read,
    Write,       // assigned, or the counter of Для
    Call,        // called: member = the number of arguments given
    Create,      // named in the string of СоздатьОбъект
    Declaration, // where a procedure, parameter or variable is declared
};

struct NameUse {
    uint32_t offset = 0; // where the name stands in the text (in a string: the name inside it)
    uint16_t length = 0; // bytes of the name (of `Вид.Имя` for UnknownMetadata)
    NameKind kind = NameKind::Unresolved;
    NameRole role = NameRole::Read;
    int32_t procedure = -1; // the module's procedure it stands in; -1 outside every procedure
    uint32_t target = 0;
    uint32_t member = 0;
};

const char* NameKindName(NameKind kind); // "local", "procedure", ... (for output)
const char* NameRoleName(NameRole role); // "read", "write", "call", "create", "declaration"

// A name folded for lookups: lower case by the code page's table, ё as е.
std::string FoldName(std::string_view name);
// The same into `out` (its storage reused).
void FoldNameInto(std::string& out, std::string_view name);

// Folds `name` into `out` (its storage reused) and hashes it; the key views `out`.
FoldedKey FoldKeyInto(std::string& out, std::string_view name);

// The global module's exported names, looked up letter case aside.
class GlobalScope {
public:
    GlobalScope() = default;
    explicit GlobalScope(const ModuleSymbols& global);
    int FindVariable(std::string_view name) const;  // -1 when none
    int FindProcedure(std::string_view name) const; // -1 when none
    int FindFoldedVariable(std::string_view folded) const;
    int FindFoldedProcedure(std::string_view folded) const;
    int FindFoldedVariable(const FoldedKey& folded) const;
    int FindFoldedProcedure(const FoldedKey& folded) const;
    const ModuleSymbols* Symbols() const { return symbols_; }

private:
    const ModuleSymbols* symbols_ = nullptr;
    FoldedTable<uint32_t> variables_, procedures_;
};

// What a module sees besides its own declarations. Any member may be null.
struct ResolveContext {
    const Dialog* dialog = nullptr;
    const MetadataCatalog* catalog = nullptr;
    const MetadataObject* object = nullptr; // the object the module belongs to
    const GlobalScope* global = nullptr;    // null in the global module itself
};

// Whether the context (3 and 4 above) knows `name`: for ReadSymbols, so that
// an assignment to a control, an attribute or a global variable makes no local.
KnownOutside ContextNames(const ResolveContext& context);

struct ResolvedModule {
    std::vector<LocalSymbol> mainLocals; // names assigned in the main program that nothing else knows
    std::vector<NameUse> uses;           // in text order
};

// Resolves every name of `tree`, whose symbols are `symbols` (read with
// ContextNames(context)).
ResolvedModule Resolve(const SyntaxTree& tree, const ModuleSymbols& symbols, const ResolveContext& context);

// Resolves a dialog formula (parsed on its own, as a module's main program)
// against its form's module: the names a formula uses are those of the
// module's main program. Offsets are the formula's.
std::vector<NameUse> ResolveFormula(const SyntaxTree& formula, const ModuleSymbols& module,
                                    const ResolveContext& context);

// The names a module sees, gathered once for the module and every formula
// of its dialog: what Resolve and ResolveFormula do, with the context's and
// the module's names looked up in tables made once, and the buffers of the
// walks reused. Keeps references to the context and the symbols given.
class ModuleResolver {
public:
    explicit ModuleResolver(const ResolveContext& context = {});
    ~ModuleResolver();
    ModuleResolver(const ModuleResolver&) = delete;
    ModuleResolver& operator=(const ModuleResolver&) = delete;

    // Starts over with another context (and no symbols), keeping the storage.
    void Reset(const ResolveContext& context);
    // As ContextNames(context) answers.
    bool KnowsOutside(std::string_view name) const;
    // The module's symbols (read with KnowsOutside): before Resolve and ResolveFormula.
    void SetSymbols(const ModuleSymbols& symbols);
    // As Resolve; `lineStarts`, when given, are the text's (LineStarts).
    ResolvedModule Resolve(const SyntaxTree& tree, const std::vector<uint32_t>* lineStarts = nullptr);
    // As ResolveFormula.
    std::vector<NameUse> ResolveFormula(const SyntaxTree& formula);

    struct State; // opaque

private:
    std::unique_ptr<State> state_;
};

} // namespace kesta::language
