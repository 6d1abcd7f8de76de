// What changed from one configuration to another.
//
// Objects are matched by identity, their kind and number
// (ConfigurationContents.h), never by their position, path or name: an object
// of one identity on both sides whose name differs is renamed, one whose
// properties or reference entries differ is changed; objects found on one
// side only are added or removed. Categories, the top record and reference
// entries are not reported themselves. Paths are made only for the changes;
// past kMaxRecordChanges changed objects the comparison stops listing them
// and says so in `stopped`.
//
// Modules are matched by address (the owning object's number and the kind of
// module). Equal texts are recognised by comparing their bytes, and only the
// texts that differ are split into lines and diffed (ModuleDiff.h); texts that
// differ only in their line breaks are equal. A module that could not be read
// on a side is unreadable, with the reason, and is not diffed; everything else
// is still compared.
//
// Changes come in the second configuration's order, those only in the first
// (removed) after them in the first's order. Nothing throws but std::bad_alloc.
#pragma once

#include "analysis/ConfigurationContents.h"
#include "analysis/ModuleDiff.h"

#include <string>
#include <vector>

namespace kesta {

enum class Change { Added, Removed, Changed, Unreadable };

struct RecordChange {
    Change change = Change::Changed;
    std::string identity;
    std::string pathA, pathB; // empty on the side without the record
    std::string nameA, nameB;
    std::string propertiesA, propertiesB;
    std::string referencesA, referencesB; // the numbers named by its reference entries
    bool renamed = false;
    bool propertiesChanged = false;
    bool referencesChanged = false;
    uint32_t rowB = kNoRow; // its row in the second configuration's contents
};

struct ModuleChange {
    Change change = Change::Changed;
    std::string address;
    std::string pathA, pathB;    // empty on the side without the module
    std::string errorA, errorB;  // why a side was unreadable (UTF-8)
    ModuleDiff diff;             // for a changed module; for an added or removed one, its whole text
    uint32_t ownerRowB = kNoRow; // the row of its owner in the second configuration's contents
};

struct ConfigurationDiff {
    std::vector<RecordChange> records;
    std::vector<ModuleChange> modules;
    size_t sameModules = 0;
    // Why the list of objects is not whole (UTF-8, Russian); empty when it is.
    std::string stopped;
    static constexpr size_t kMaxRecordChanges = 100000;

    bool Same() const { return records.empty() && modules.empty(); }
    bool HasUnreadable() const;
};

ConfigurationDiff CompareConfigurations(const ConfigurationContents& a, const ConfigurationContents& b,
                                        int context = 3);

// "добавлен", "удален", "изменен", "не прочитан" (UTF-8).
const char* ChangeName(Change change);

} // namespace kesta
