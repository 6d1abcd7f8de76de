#include "PackedModules.h"

#include "config/MDObTree.h"
#include "config/mdextract.h"

#include <algorithm>

namespace kesta::bench {

PackedModules ReadPackedModules(const std::string& file) {
    PackedModules p;
    MDObTree tree;
    tree.Walk(file);
    for (const auto& node : tree.nodes) {
        if (!node->isModuleStream) continue;
        std::string packed(node->size, '\0');
        uint64_t got = 0;
        node->Data().Read(packed.data(), node->size, got);
        p.modules.push_back(std::move(packed));
        storage::ElementStream data = node->Data();
        const mdextract text(&data, node->size, false);
        p.textLengths.push_back(text.length);
        p.textBytes += text.length;
        p.largestText = std::max<size_t>(p.largestText, text.length);
    }
    return p;
}

} // namespace kesta::bench
