#include "index/ModulePlace.h"

#include <algorithm>

namespace kesta {

ModulePlace ModulePlace::AtOffset(const ModuleAddress& address, const IndexedModule& module, size_t offset,
                                  uint32_t length) {
    ModulePlace place;
    place.address = address;
    place.offset = static_cast<uint32_t>(std::min(offset, module.text.size()));
    place.lineColumn = LineColumnOf(module.lineStarts, place.offset);
    place.length = length;
    return place;
}

ModulePlace ModulePlace::AtLine(const ModuleAddress& address, const IndexedModule& module,
                                LineColumn lineColumn, uint32_t length) {
    return AtOffset(address, module, OffsetOf(module.text, module.lineStarts, lineColumn), length);
}

std::optional<ModulePlace::InSchema> ModulePlace::ToSchema(const ModuleSchema& schema,
                                                           const IndexedModule& module) const {
    const ModuleSchema::Place p = schema.PlaceOf(module, offset);
    if (p.line < 0 || p.position < 0) return std::nullopt;
    return InSchema{p.line, p.position};
}

std::optional<ModulePlace> ModulePlace::FromSchema(const ModuleAddress& address, const ModuleSchema& schema,
                                                   const IndexedModule& module, int position) {
    const std::optional<uint32_t> offset = schema.OffsetOf(module, position);
    if (!offset) return std::nullopt;
    return AtOffset(address, module, *offset);
}

std::string ModulePlace::ToString() const {
    return address.ToString() + ":" + std::to_string(lineColumn.line) + ":" +
           std::to_string(lineColumn.column + 1);
}

} // namespace kesta
