// The symbols one module declares, read from its syntax tree: the module's
// variables, its procedures and functions with their parameters, and each
// procedure's locals.
//
// A local is a name declared by Перем inside the procedure, or a name that a
// plain assignment (`А = ...`, the counter of `Для А = ...`) brings into
// being: one that is neither a parameter, nor a module variable, nor a local
// seen earlier in the procedure. Names are compared letter case aside
// (through the code page's own table); each symbol keeps the spelling and
// the offset of its first appearance. What lies outside the module (a
// form's controls, the object's attributes, the global module's exported
// variables) is not known here: such a name that is assigned reads as a
// local until names are resolved against the module's context.
//
// A header with Далее declares a procedure ahead of its body: it is kept in
// `forwards` and marks the procedure of that name as `forward`, never as a
// second procedure. Procedures come in text order; one cut by a syntax error
// keeps what was parsed of it.
//
// Offsets are bytes of the module text (code page 1251); lines are 1-based,
// counted by the line rule (markup/LineRule.h). Names and defaults are
// copies in code page 1251.
#pragma once

#include "language/SyntaxTree.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kesta::language {

struct VariableSymbol {
    std::string name;
    uint32_t offset = 0; // where the name stands
    uint32_t line = 0;
    bool exported = false;
};

struct ParameterSymbol {
    std::string name;
    uint32_t offset = 0;
    bool byValue = false;                    // Знач / Val
    std::optional<std::string> defaultValue; // the expression as written
};

struct LocalSymbol {
    std::string name;
    uint32_t offset = 0; // its first appearance
    uint32_t line = 0;
    bool declared = false; // it first appears in a Перем, not in an assignment
};

struct ProcedureSymbol {
    std::string name;
    bool function = false;
    uint32_t line = 0;                   // of the Процедура / Функция word
    uint32_t nameOffset = 0;             // of the name
    uint32_t endLine = 0;                // of the end word, else of the last token the procedure took
    uint32_t begin = 0, end = 0;         // offsets of the whole definition: [begin, end)
    uint32_t bodyBegin = 0, bodyEnd = 0; // offsets of its statements: [bodyBegin, bodyEnd)
    bool exported = false;               // its own header says Экспорт
    bool forward = false;                // a Далее header declares it ahead
    bool broken = false;                 // a syntax error lies inside it
    std::vector<ParameterSymbol> parameters;
    std::vector<LocalSymbol> locals;
};

// A header with Далее: the procedure it declares ahead.
struct ForwardSymbol {
    std::string name;
    bool function = false;
    uint32_t line = 0;
    uint32_t nameOffset = 0;
    bool defined = false; // some procedure of the module has its name
};

struct ModuleSymbols {
    std::vector<VariableSymbol> variables;   // the module's own, in text order
    std::vector<ProcedureSymbol> procedures; // definitions with a body, in text order
    std::vector<ForwardSymbol> forwards;     // Далее headers, in text order
};

// Whether a name (code page 1251, as written) is known outside the module.
using KnownOutside = std::function<bool(std::string_view name)>;

// The symbols of the module `tree` was parsed from. `lineStarts`, when
// given, are the text's (markup/LineRule.h's LineStarts).
ModuleSymbols ReadSymbols(const SyntaxTree& tree, const KnownOutside& outside = {},
                          const std::vector<uint32_t>* lineStarts = nullptr);

// The same without the procedures' locals (every other member as ReadSymbols
// gives it), for readers that need only the definitions: cheaper.
ModuleSymbols ReadDefinitions(const SyntaxTree& tree, const std::vector<uint32_t>* lineStarts = nullptr);

} // namespace kesta::language
