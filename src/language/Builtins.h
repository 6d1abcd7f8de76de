// The names the 7.7 language knows without any configuration: its built-in
// functions and procedures, the attributes and constants of the global
// context, and the object types that СоздатьОбъект makes. Name resolution
// ends here before it calls a name unresolved; the argument count check and
// the hover text read the same rows. Texts in the table are UTF-8; lookup
// takes a name as it stands in a module, in code page 1251.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kesta {

enum class BuiltinKind : std::uint8_t {
    Function,   // returns a value; may also be called as a statement
    Procedure,  // called as a statement only
    Attribute,  // an attribute or constant of the global context
    ObjectType, // a type that СоздатьОбъект makes ("ТаблицаЗначений")
};

// The maximum of a function or procedure that takes any number of arguments.
inline constexpr std::uint8_t kAnyArgumentCount = 0xFF;

struct Builtin {
    const char* russian; // UTF-8
    const char* english; // ASCII; null where the row has no English name
    BuiltinKind kind;
    std::uint8_t minArguments; // attributes and object types take none
    std::uint8_t maxArguments; // kAnyArgumentCount for any number
    const char* description;   // one line in Russian, UTF-8
};

// The row a name refers to, in either language: letter case is ignored and
// Ё is Е, by the code page's own table. Null for a name the language lacks.
const Builtin* FindBuiltin(std::string_view cp1251Name);
// The same for a name already folded (lower case by the code page's table, ё as е).
const Builtin* FindFoldedBuiltin(std::string_view folded);

// Whether a call with `count` arguments fits the row (omitted arguments
// between commas count as given).
bool AcceptsArgumentCount(const Builtin& builtin, std::size_t count);

// Every row, in the table's order.
std::span<const Builtin> AllBuiltins();

} // namespace kesta
