// The module streams of every metadata object, by object number.
//
// The table stands for indices 0 to maxNumber + 2, all empty at first, but
// stores only the entries that were ever filled: a name such as
// X_Number2000000000 makes the table that large without making it cost
// anything. Small tables are plain arrays; sparse ones a hash map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kesta {

class MDNod;

// The streams of one metadata object; null where it has none.
struct ModuleSlots {
    MDNod* formModule = nullptr;
    MDNod* documentModule = nullptr;
    MDNod* description = nullptr;
    MDNod* moduleText = nullptr;
    MDNod* groupFormModule = nullptr;
};

class ModuleSlotTable {
public:
    // Empties the table and gives it indices 0 to maxNumber + 2. `expectedUse`
    // is how many entries may be filled at most; it decides the storage.
    void Reset(int32_t maxNumber, size_t expectedUse);

    // maxNumber + 3, or 0 before the first Reset.
    int64_t Size() const { return size; }

    // The entry of `index` (all null when never filled); null when `index` lies
    // outside, and may be null for an entry that was never filled.
    const ModuleSlots* Find(int64_t index) const;

    // The entry of `index` for filling; null when `index` lies outside.
    ModuleSlots* Fill(int64_t index);

private:
    int64_t size = 0;
    bool dense = true;
    std::vector<ModuleSlots> array;
    std::unordered_map<int64_t, ModuleSlots> map;
};

} // namespace kesta
