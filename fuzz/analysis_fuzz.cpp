// Module metrics and the line diff on arbitrary bytes: the input up to its
// first 0xFF byte is one text, the rest the other. Procedures must lie in
// order inside the text (several may share a line), and the diff must walk both texts' lines in order,
// each exactly once.
#include "analysis/ModuleDiff.h"
#include "analysis/ModuleMetrics.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\xFF');
    const std::string_view a = input.substr(0, cut);
    const std::string_view b = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

    const kesta::ModuleMetrics m = kesta::MeasureModule(a);
    int end = 0;
    for (const kesta::ProcedureMetrics& p : m.procedures) {
        if (p.line < end || p.endLine < p.line || p.endLine > m.total.lines) std::abort();
        if (p.figures.cyclomatic < 1 || p.figures.cognitive < 0) std::abort();
        end = p.endLine;
    }

    const kesta::ModuleDiff d = kesta::DiffModules(a, b, 1 + static_cast<int>(size % 4));
    const size_t linesA = kesta::SplitLines(a).size(), linesB = kesta::SplitLines(b).size();
    int lastA = 0, lastB = 0, added = 0, removed = 0;
    for (const kesta::DiffHunk& h : d.hunks)
        for (const kesta::DiffLine& l : h.lines) {
            if (l.lineA && l.lineA <= lastA) std::abort();
            if (l.lineB && l.lineB <= lastB) std::abort();
            if (l.lineA) lastA = l.lineA;
            if (l.lineB) lastB = l.lineB;
            added += l.kind == '+';
            removed += l.kind == '-';
        }
    if (added != d.added || removed != d.removed) std::abort();
    if (lastA > static_cast<int>(linesA) || lastB > static_cast<int>(linesB)) std::abort();
    if (d.Equal() != kesta::SameLines(a, b)) std::abort();
    return 0;
}
