// A whole opening on a compound file given as bytes (or built from a compact
// description, see CompactCompound.h): the walk, the global module, the
// metadata text, the tree, the check of every module (every leaf's text
// read) and the damage list; then the same bytes read as an external report. No crash, no hang, no sanitizer
// report, bounded memory.
#include "config/CaptionTree.h"
#include "config/ExternalReport.h"
#include "config/KestaError.h"
#include "config/MDObTree.h"
#include "config/ModuleAddress.h"

#include "CompactCompound.h"

#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kesta;
    bool patched = true;
    const auto bytes = std::make_shared<const std::vector<char>>(
        fuzzing::IsCompoundFile(data, size) ? std::vector<char>(reinterpret_cast<const char*>(data),
                                                                reinterpret_cast<const char*>(data) + size)
                                            : fuzzing::BuildCompoundFile(data, size, &patched));
    {
        storage::OpenResult opened = storage::OpenCompoundBytes(bytes);
        // A file the builder made whole opens, and nothing of it is lost.
        if (!patched && (!opened.root || !opened.root->LostElements().empty())) __builtin_trap();
        MDObTree tree;
        CaptionTree captions;
        tree.Open(std::move(opened.root), "fuzz.md", &captions);
        tree.CheckModules();
        size_t items = 0;
        captions.ForEach([&](const CaptionTree::Item&, int) { ++items; });
        if (items != tree.objects.size() + tree.leaves.size()) __builtin_trap();
        // Every leaf's text was read by the check (and dropped again).
        for (MDObj* leaf : tree.leaves)
            if (!ModuleAddress::OfLeaf(tree, *leaf)) __builtin_trap();
        for (const Damage& d : tree.damage)
            if (d.kind == DamageKind::None || DescribeDamage(d).empty()) __builtin_trap();
    }
    try {
        std::vector<Damage> damage;
        ReadExternalReportModule(storage::OpenCompoundBytes(bytes).root, "fuzz.ert", &damage);
    } catch (const KestaError&) {}
    return 0;
}
