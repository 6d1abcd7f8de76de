// The configuration index's readers on arbitrary module texts: the first
// byte picks the options, the next up to 15 bytes (to the first zero) are a
// search pattern, the rest the module. Lines and procedures must stay within
// the text, hits within the text and in order, every place of the schema must
// lead back into the text, and nothing may hang.
#include "index/ConfigIndex.h"
#include "index/IndexSearch.h"
#include "index/ModuleReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    const char* rest = reinterpret_cast<const char*>(data + 1);
    size_t restSize = size - 1;
    const void* zero = std::memchr(rest, 0, std::min<size_t>(restSize, 16));
    const size_t patternSize =
        zero ? static_cast<size_t>(static_cast<const char*>(zero) - rest) : std::min<size_t>(restSize, 15);
    const std::string pattern(rest, patternSize);
    const size_t skip = std::min(restSize, patternSize + (zero ? 1 : 0));
    std::string text;
    std::vector<uint32_t> lines;
    kesta::ModuleReader::Finish(rest + skip, restSize - skip, text, lines);

    auto index = kesta::ConfigIndex::FromReport("fuzz.ert", text);
    const kesta::IndexedModule& module = index->Modules()[0];
    if (module.text != text || module.lineStarts != lines) std::abort();
    for (const kesta::ProcedureInfo& p : module.procedures)
        if (p.line == 0 || p.endLine > module.LineCount() || p.endLine < p.line || p.offset >= text.size())
            std::abort();

    const kesta::SearchPattern compiled(pattern, {(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0});
    kesta::SearchResults results;
    kesta::SearchIndex(*index, compiled, kesta::kScopeAll, results, {}, 1);
    uint32_t previous = 0;
    for (const auto& [m, hits] : results.modules)
        for (const kesta::SearchHit& h : hits) {
            if (h.offset < previous || h.length == 0 || h.offset + h.length > text.size()) std::abort();
            if (h.line != module.LineOf(h.offset)) std::abort();
            previous = h.offset + h.length;
        }
    if (!module.procedures.empty()) {
        kesta::SearchResults usages;
        kesta::FindUsages(*index, index->FindDefinitions(0, module.procedures[0].name), usages, {}, 1);
    }

    if (text.size() <= 4096) {
        const auto schema = index->SchemaOf(0, 3 + (flags >> 4));
        for (uint32_t offset = 0; offset < text.size(); ++offset) {
            const auto place = schema->PlaceOf(module, offset);
            if (place.position < 0) continue;
            if (static_cast<size_t>(place.position) > schema->Get().text.size()) std::abort();
            const auto back = schema->OffsetOf(module, place.position);
            if (!back || *back > text.size()) std::abort();
        }
    }
    return 0;
}
