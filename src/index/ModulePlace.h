// A place in a module: the module's address and a position in its text, by
// offset and by line and column under the one line rule (markup/LineRule.h).
// Every feature that names a position - a hit, a definition, a procedure of
// the metrics, a changed line, a bookmark - names it as a ModulePlace; the
// window opens any of them through one call, and the schema's coordinates
// come from it through the module's ModuleSchema.
#pragma once

#include "config/ModuleAddress.h"
#include "index/IndexedModule.h"
#include "index/ModuleSchema.h"
#include "markup/LineRule.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kesta {

struct ModulePlace {
    ModuleAddress address;
    uint32_t offset = 0;   // bytes of the module text
    LineColumn lineColumn; // the same place by line (1-based) and column (0-based)
    uint32_t length = 0;   // bytes to select from there; 0 for a caret

    // The place of `offset` in `module`'s text (clamped to it).
    static ModulePlace AtOffset(const ModuleAddress& address, const IndexedModule& module, size_t offset,
                                uint32_t length = 0);
    // The place of a line and column (clamped to the line's own bytes).
    static ModulePlace AtLine(const ModuleAddress& address, const IndexedModule& module,
                              LineColumn lineColumn, uint32_t length = 0);

    // Where the place stands in `schema` (made of `module`): schema line and
    // position; nullopt when the schema does not reach it (cut at its limit).
    struct InSchema {
        int line = 0;     // 0-based schema line
        int position = 0; // position in the schema text (CR LF counts two)
    };
    std::optional<InSchema> ToSchema(const ModuleSchema& schema, const IndexedModule& module) const;
    // The module place shown at a schema position; nullopt outside the text.
    static std::optional<ModulePlace> FromSchema(const ModuleAddress& address, const ModuleSchema& schema,
                                                 const IndexedModule& module, int position);

    // "35/form:120:7" (line and 1-based column), as the command line prints places.
    std::string ToString() const;

    bool operator==(const ModulePlace&) const = default;
};

} // namespace kesta
