#include "analysis/ModuleMetrics.h"

#include "index/ModuleScan.h"
#include "markup/BlockObserver.h"
#include "markup/CodCursor.h"
#include "markup/Schema.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <cstring>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kesta {

namespace {

// Lower-case code page 1251 words.
constexpr std::string_view kEndProcedure =
    "\xEA\xEE\xED\xE5\xF6\xEF\xF0\xEE\xF6\xE5\xE4\xF3\xF0\xFB"; // конецпроцедуры
constexpr std::string_view kEndFunction = "\xEA\xEE\xED\xE5\xF6\xF4\xF3\xED\xEA\xF6\xE8\xE8"; // конецфункции

unsigned char LowerAt(std::string_view s, size_t i) {
    return cp1251::Lower(static_cast<unsigned char>(s[i]));
}

bool WordAt(std::string_view code, size_t at, std::string_view word) {
    if (code.size() - at < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (LowerAt(code, at + k) != static_cast<unsigned char>(word[k])) return false;
    const size_t end = at + word.size();
    return end == code.size() || !cp1251::IsWordChar(static_cast<unsigned char>(code[end]));
}

bool IsProcedureEnd(std::string_view code) {
    if (code.empty()) return false;
    const unsigned char c = LowerAt(code, 0);
    if (c == 0xEA) return WordAt(code, 0, kEndProcedure) || WordAt(code, 0, kEndFunction);
    if (c == 'e') return WordAt(code, 0, "endprocedure") || WordAt(code, 0, "endfunction");
    return false;
}

// Whether the piece at `at` is the first code of its line: only blanks
// stand between the line's start and it.
bool BeginsLine(std::string_view text, size_t at) {
    while (at > 0 &&
           (text[at - 1] == ' ' || text[at - 1] == '\t' || text[at - 1] == '\v' || text[at - 1] == '\f'))
        --at;
    return at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r';
}

struct Breaks {
    size_t length = 0;    // up to the first zero byte
    int lines = 0;        // by the line rule, when onlyCrLf: the breaks plus one
    bool onlyCrLf = true; // every line break is CR LF, so the engine counts lines as the views do
};

// One pass over the text, sixteen bytes at a time where SSE2 is there: a CR
// must be followed by an LF and an LF preceded by a CR.
Breaks ScanBreaks(std::string_view text) {
    Breaks b;
    const char* p = text.data();
    const size_t n = text.size();
    size_t i = 0;
    size_t lf = 0;
    bool crBefore = false; // the byte before i is a CR
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), nl = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) break;
        const unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        const unsigned lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, nl)));
        if ((((crs << 1) | crBefore) & 0xFFFF) != lfs) b.onlyCrLf = false;
        crBefore = (crs >> 15) & 1;
        lf += static_cast<size_t>(__builtin_popcount(lfs));
    }
#endif
    for (; i < n && p[i] != '\0'; ++i) {
        if ((p[i] == '\n') != crBefore) b.onlyCrLf = false;
        crBefore = p[i] == '\r';
        lf += p[i] == '\n';
    }
    if (crBefore) b.onlyCrLf = false;
    b.length = i;
    b.lines = static_cast<int>(lf) + 1;
    return b;
}

class Counter final : public BlockObserver {
public:
    Counter(ModuleMetrics& metrics, std::string_view text) : metrics_(metrics), text_(text) {}

    void Line(const LineBlocks& line) override {
        const int before = line.depth - (line.opened != 0) + line.closed;
        // The index's own header rule, on the piece that begins a line.
        std::optional<ProcedureHeader> header;
        const size_t at = static_cast<size_t>(line.code.data() - text_.data());
        if (!line.code.empty() && BeginsLine(text_, at)) header = ReadProcedureHeader(text_, at);
        if (header) {
            if (open_) Close(line.sourceLine - 1);
            open_ = true;
            current_ = ProcedureMetrics{};
            current_.line = line.sourceLine;
            current_.name.assign(text_.substr(header->name, header->nameEnd - header->name));
            current_.function = header->function;
            base_ = before;
        }
        BlockFigures& f = open_ ? current_.figures : metrics_.body;
        if (line.opened == CodCursor::kConditionSymbol) ++f.conditions;
        if (line.opened == CodCursor::kLoopSymbol) ++f.loops;
        if (line.branch) ++f.branches;
        const int reached = std::max(before, line.depth) + (line.opened && line.closed);
        f.depth = std::max(f.depth, reached - (open_ ? base_ : 0));
        if (open_ && !header && IsProcedureEnd(line.code)) Close(line.sourceLine);
    }

    void Finish(int lines) {
        if (open_) Close(std::max(lines, current_.line));
    }

private:
    void Close(int endLine) {
        current_.endLine = std::max(endLine, current_.line);
        current_.figures.lines = current_.endLine - current_.line + 1;
        current_.figures.cyclomatic = 1 + current_.figures.Decisions();
        metrics_.procedures.push_back(std::move(current_));
        open_ = false;
    }

    ModuleMetrics& metrics_;
    std::string_view text_;
    ProcedureMetrics current_;
    bool open_ = false;
    int base_ = 0;
};

} // namespace

const ProcedureMetrics* ModuleMetrics::ProcedureAt(int line) const {
    auto it = std::upper_bound(procedures.begin(), procedures.end(), line,
                               [](int l, const ProcedureMetrics& p) { return l < p.line; });
    if (it == procedures.begin()) return nullptr;
    --it;
    return line <= it->endLine ? &*it : nullptr;
}

void AddFigures(BlockFigures& sum, const BlockFigures& part) {
    sum.lines += part.lines;
    sum.depth = std::max(sum.depth, part.depth);
    sum.conditions += part.conditions;
    sum.branches += part.branches;
    sum.loops += part.loops;
    sum.cyclomatic += part.cyclomatic;
}

ModuleMetrics MeasureModule(std::string_view text) {
    Breaks breaks = ScanBreaks(text);
    text = text.substr(0, breaks.length);
    std::string normalised;
    if (!breaks.onlyCrLf) {
        normalised = ToViewText(text);
        text = normalised;
        breaks = ScanBreaks(text);
    }
    const int lines = breaks.lines;

    ModuleMetrics metrics;
    Counter counter(metrics, text);
    {
        CodCursor cursor(text, CodCursor::kMinGap);
        cursor.observer = &counter;
        cursor.MarkUp();
        metrics.complete = cursor.complete;
    }
    counter.Finish(lines);

    BlockFigures& body = metrics.body;
    body.lines = lines;
    body.cyclomatic = 1 + body.Decisions();
    BlockFigures& total = metrics.total;
    total = BlockFigures{};
    total.cyclomatic = 0;
    for (const ProcedureMetrics& p : metrics.procedures) {
        body.lines -= p.figures.lines;
        AddFigures(total, p.figures);
    }
    body.lines = std::max(body.lines, 0);
    total.lines = lines;
    total.depth = std::max(total.depth, body.depth);
    total.conditions += body.conditions;
    total.branches += body.branches;
    total.loops += body.loops;
    total.cyclomatic += metrics.procedures.empty() ? body.cyclomatic : body.Decisions();
    return metrics;
}

bool MoreComplex(const BlockFigures& a, const BlockFigures& b) {
    if (a.cyclomatic != b.cyclomatic) return a.cyclomatic > b.cyclomatic;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.lines > b.lines;
}

std::vector<size_t> WorstProcedures(const std::vector<ProcedureMetrics>& procedures, size_t count) {
    std::vector<size_t> order(procedures.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto worse = [&](size_t a, size_t b) {
        const BlockFigures& x = procedures[a].figures;
        const BlockFigures& y = procedures[b].figures;
        if (MoreComplex(x, y)) return true;
        if (MoreComplex(y, x)) return false;
        return a < b;
    };
    count = std::min(count, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), order.end(), worse);
    order.resize(count);
    return order;
}

} // namespace kesta
