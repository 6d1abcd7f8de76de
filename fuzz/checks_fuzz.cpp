// Every check on arbitrary module texts (read as an external report's
// module, with no dialog): each finding stands in the text with a line and
// column of it, a known code and a message; nothing may hang or crash.
#include "analysis/Checks.h"
#include "index/ConfigIndex.h"
#include "index/IndexedModule.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto index = kesta::ConfigIndex::FromReport("fuzz", text);
    kesta::CheckSelection all;
    all.SetAll(true);
    const kesta::IndexedModule& module = index->Modules()[0];
    for (const kesta::Finding& f : kesta::RunChecks(*index, all, {}, 1)) {
        if (f.offset > module.text.size() || f.line < 1 || f.line > module.LineCount() || f.column < 1 ||
            !kesta::FindCheckRule(f.code) || f.message.empty())
            std::abort();
    }
    return 0;
}
