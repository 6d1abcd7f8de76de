// The modules of an open configuration, each once, under the object that
// owns it: what every feature that reads modules iterates (the index, the
// comparison, the metrics, the export), rather than the rows of the tree.
//
// The tree may show a module more than once: a reference entry of one object
// lists another object's modules under it (MDObTree::FillTree). Such leaves
// are left out here; the module comes once, with its owner's record and leaf.
#pragma once

#include "config/ModuleAddress.h"

#include <vector>

namespace kesta {

class MDNod;
class MDObj;
class MDObTree;

struct ConfigurationModule {
    ModuleAddress address;
    MDNod* node = nullptr;        // the module's stream node (or a storage in its place)
    const MDObj* owner = nullptr; // the record that owns it; null for the global module
    const MDObj* leaf = nullptr;  // the owner's leaf in the tree; null for the global module
};

// The global module first (when the configuration has one), then the modules
// of the tree's leaves in the tree's order, each address once. The tree must
// have been filled (MDObTree::FillTree); before that only the global module
// is listed.
std::vector<ConfigurationModule> ConfigurationModules(const MDObTree& tree);

} // namespace kesta
