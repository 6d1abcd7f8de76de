// The configuration index's answers as text and JSON: the hits of a search
// or of usages (streamed module by module), the definitions usages looked
// for, and the procedures of modules.
#pragma once

#include "index/CodeModel.h"
#include "index/ConfigIndex.h"
#include "index/IndexSearch.h"
#include "output/OutputBuffer.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

// Writes hits to `out` as they come: "АДРЕС:СТРОКА: МЕТКИ ТЕКСТ" lines, or
// the members of a JSON array (opened by the caller, closed by HitsJsonEnd).
// A line longer than 400 bytes is shown as an excerpt around its hit.
class HitWriter : public SearchSink {
public:
    HitWriter(const ConfigIndex& index, bool json, std::ostream& out)
        : index_(index), json_(json), out_(out) {}

    void ModuleHits(size_t m, std::vector<SearchHit> hits) override;

private:
    const ConfigIndex& index_;
    bool json_;
    std::ostream& out_;
    bool first_ = true;
    // The line of the last hit: a long line with many hits is looked up once.
    std::string_view line_;
    uint32_t lineNumber_ = 0;
    size_t lineModule_ = static_cast<size_t>(-1);
};

// The end of a JSON answer of hits: the array closed, the counts, the
// modules left out with their reasons.
std::string HitsJsonEnd(const ConfigIndex& index, const SearchSummary& summary);

// The start of a JSON answer of usages: the definitions, then the hits' array opened.
std::string DefinitionsJsonStart(const ConfigIndex& index, const std::vector<Definition>& definitions);

// The procedures and functions of `modules` (indices into the index's
// modules): "АДРЕС:СТРОКА: Процедура Имя Экспорт" lines or a JSON array.
void WriteProcedures(OutputBuffer& sink, const ConfigIndex& index, const std::vector<size_t>& modules,
                     bool json);

// kesta-cli refs: the symbols a name names, then every reference to them,
// one line each ("АДРЕС:СТРОКА: вызов 1i_ текст"; a dialog formula as
// "АДРЕС:диалог:ЭЛЕМЕНТ: вызов формула"), or a JSON object.
void WriteReferences(OutputBuffer& sink, const ConfigIndex& index, const std::vector<CodeSymbol>& symbols,
                     const std::vector<CodeReference>& references, bool json);

} // namespace kesta
