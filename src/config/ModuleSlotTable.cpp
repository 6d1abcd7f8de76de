#include "config/ModuleSlotTable.h"

namespace kesta {

void ModuleSlotTable::Reset(int32_t maxNumber, size_t expectedUse) {
    size = int64_t{maxNumber < 0 ? 0 : maxNumber} + 3;
    array.clear();
    map.clear();
    // An array costs 40 bytes an index; worth it while it stays within a few
    // times what the filled entries would cost anyway.
    dense = size <= 4 * static_cast<int64_t>(expectedUse) + 1024;
    if (dense) array.assign(static_cast<size_t>(size), ModuleSlots{});
}

const ModuleSlots* ModuleSlotTable::Find(int64_t index) const {
    if (index < 0 || index >= size) return nullptr;
    if (dense) return &array[static_cast<size_t>(index)];
    auto it = map.find(index);
    return it == map.end() ? nullptr : &it->second;
}

ModuleSlots* ModuleSlotTable::Fill(int64_t index) {
    if (index < 0 || index >= size) return nullptr;
    if (dense) return &array[static_cast<size_t>(index)];
    return &map[index];
}

} // namespace kesta
