#include "config/ConfigurationModule.h"

#include "config/MDObTree.h"

#include <unordered_set>

namespace kesta {

std::vector<ConfigurationModule> ConfigurationModules(const MDObTree& tree) {
    std::vector<ConfigurationModule> modules;
    modules.reserve(tree.leaves.size() + 1);
    const ModuleAddress global{ModuleAddress::Kind::Global, MDObTree::kGlobalModuleNumber};
    if (MDNod* node = global.Find(tree)) modules.push_back({global, node, nullptr, nullptr});
    // A damaged text may repeat a number outside every reference entry: the
    // owner is one record, but its leaves are never listed twice.
    std::unordered_set<uint64_t> seen;
    for (const MDObj* leaf : tree.leaves) {
        if (leaf->throughReference) continue;
        const std::optional<ModuleAddress> address = ModuleAddress::OfLeaf(tree, *leaf);
        if (!address) continue;
        const uint64_t key =
            uint64_t{static_cast<uint32_t>(address->number)} << 8 | static_cast<uint64_t>(address->kind);
        if (!seen.insert(key).second) continue;
        modules.push_back({*address, leaf->stream, leaf->parent, leaf});
    }
    return modules;
}

} // namespace kesta
