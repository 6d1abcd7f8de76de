// Consumers of a schema for the terminal: plain UTF-8, UTF-8 coloured with ANSI
// escapes like the schema view, the exact code page 1251 bytes, and JSON.
#pragma once

#include "markup/Schema.h"

#include <ostream>

namespace kesta::cli {

enum class SchemaFormat { Utf8, Ansi, Cp1251, Json };

void WriteSchema(std::ostream& out, const Schema& schema, SchemaFormat format);

} // namespace kesta::cli
