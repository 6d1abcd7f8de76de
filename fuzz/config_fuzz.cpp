// A whole opening on a compound file given as bytes: the walk, the global
// module, the metadata text, the tree; then every module leaf's text, and the
// same bytes read as an external report. No crash, no hang, no sanitizer
// report, bounded memory.
#include "config/CaptionTree.h"
#include "config/ExternalReport.h"
#include "config/KestaError.h"
#include "config/MDObTree.h"
#include "config/ModuleAddress.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

std::shared_ptr<const std::vector<char>> Bytes(const uint8_t* data, size_t size) {
    return std::make_shared<const std::vector<char>>(reinterpret_cast<const char*>(data),
                                                     reinterpret_cast<const char*>(data) + size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kesta;
    {
        storage::OpenResult opened = storage::OpenCompoundBytes(Bytes(data, size));
        MDObTree tree;
        CaptionTree captions;
        tree.Open(std::move(opened.root), "fuzz.md", &captions);
        size_t items = 0;
        captions.ForEach([&](const CaptionTree::Item&, int) { ++items; });
        if (items != tree.objects.size() + tree.leaves.size()) __builtin_trap();
        for (MDObj* leaf : tree.leaves) {
            leaf->stream->LoadText();
            if (!ModuleAddress::OfLeaf(tree, *leaf)) __builtin_trap();
        }
    }
    try {
        storage::OpenResult opened = storage::OpenCompoundBytes(Bytes(data, size));
        ReadExternalReportModule(std::move(opened.root), "fuzz.ert");
    } catch (const KestaError&) {
    }
    return 0;
}
