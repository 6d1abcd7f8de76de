// A module's symbols as text and JSON (names in UTF-8).
//
// Text: one line per module variable, "АДРЕС:СТРОКА: Перем Имя [Экспорт]",
// then one per procedure, "АДРЕС:СТРОКА: Процедура Имя(Знач А, Б = 1) Экспорт"
// with its locals on an indented line below it.
//
// JSON: one object per module, {"address", "variables", "procedures"}; a
// variable is {"name", "line", "exported"}; a procedure has exactly the keys
// name, kind ("procedure" / "function"), line, exported, forward, parameters
// ({"name", "byval", "default"}, default null when there is none) and locals
// (names).
#pragma once

#include "language/ModuleSymbols.h"

#include <string>
#include <string_view>

namespace kesta {

void AppendSymbolsText(std::string& out, std::string_view address, const language::ModuleSymbols& symbols);

// One object, indented two blanks as a member of an array, without a separator.
void AppendSymbolsJson(std::string& out, std::string_view address, const language::ModuleSymbols& symbols);

} // namespace kesta
