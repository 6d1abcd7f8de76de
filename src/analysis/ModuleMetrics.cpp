#include "analysis/ModuleMetrics.h"

#include "analysis/Complexity.h"
#include "index/ModuleScan.h"
#include "language/ModuleSymbols.h"
#include "markup/BlockObserver.h"
#include "markup/CodCursor.h"
#include "markup/Schema.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kesta {

namespace {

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

// Adds each schema line's blocks to the procedure whose lines hold it (the
// body's outside them). `metrics.procedures` lists them already, in text order.
class Counter final : public BlockObserver {
public:
    explicit Counter(ModuleMetrics& metrics) : metrics_(metrics) {}

    void Line(const LineBlocks& line) override {
        const int before = line.depth - (line.opened != 0) + line.closed;
        std::vector<ProcedureMetrics>& procedures = metrics_.procedures;
        while (next_ < procedures.size() && procedures[next_].line <= line.sourceLine) {
            current_ = &procedures[next_++];
            base_ = before;
        }
        if (current_ && line.sourceLine > current_->endLine) current_ = nullptr;
        BlockFigures& f = current_ ? current_->figures : metrics_.body;
        if (line.opened == CodCursor::kConditionSymbol) ++f.conditions;
        if (line.opened == CodCursor::kLoopSymbol) ++f.loops;
        if (line.branch) ++f.branches;
        const int reached = std::max(before, line.depth) + (line.opened && line.closed);
        f.depth = std::max(f.depth, reached - (current_ ? base_ : 0));
    }

    // The procedures the markup reached.
    size_t Reached() const { return next_; }

private:
    ModuleMetrics& metrics_;
    ProcedureMetrics* current_ = nullptr;
    size_t next_ = 0; // the next procedure to begin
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
    sum.cognitive += part.cognitive;
}

namespace {

// The text up to its first zero byte with every break CR LF (a copy in
// `normalised` when it had others), and its number of lines.
int PrepareText(std::string_view& text, std::string& normalised) {
    Breaks breaks = ScanBreaks(text);
    text = text.substr(0, breaks.length);
    if (!breaks.onlyCrLf) {
        normalised = ToViewText(text);
        text = normalised;
        breaks = ScanBreaks(text);
    }
    return breaks.lines;
}

// The procedures with their lines and both complexity numbers, from one
// parse; the body's numbers into `body`.
std::vector<ProcedureMetrics> MeasureProcedures(std::string_view text, int lines, Complexity& body) {
    const language::SyntaxTree tree = language::SyntaxTree::Parse(text);
    const ModuleComplexity complexity = MeasureComplexity(tree);
    body = complexity.body;
    std::vector<ProcedureMetrics> procedures;
    auto measured = complexity.procedures.begin();
    for (ProcedureInfo& p :
         ProceduresFromSymbols(language::ReadDefinitions(tree), text, static_cast<uint32_t>(lines))) {
        ProcedureMetrics m;
        m.name = std::move(p.name);
        m.line = static_cast<int>(p.line);
        m.endLine = static_cast<int>(p.endLine);
        m.function = p.function;
        m.figures.lines = m.endLine - m.line + 1;
        // Both lists are in text order; the complexity's also holds Далее headers.
        while (measured != complexity.procedures.end() && measured->nameOffset < p.offset) ++measured;
        if (measured != complexity.procedures.end() && measured->nameOffset == p.offset) {
            m.figures.cyclomatic = measured->complexity.cyclomatic;
            m.figures.cognitive = measured->complexity.cognitive;
        }
        procedures.push_back(std::move(m));
    }
    return procedures;
}

} // namespace

ModuleMetrics MeasureComplexityOnly(std::string_view text) {
    std::string normalised;
    const int lines = PrepareText(text, normalised);
    ModuleMetrics metrics;
    Complexity body;
    metrics.procedures = MeasureProcedures(text, lines, body);
    metrics.body.cyclomatic = body.cyclomatic;
    metrics.body.cognitive = body.cognitive;
    return metrics;
}

ModuleMetrics MeasureModule(std::string_view text) {
    std::string normalised;
    const int lines = PrepareText(text, normalised);

    ModuleMetrics metrics;
    Complexity bodyComplexity;
    metrics.procedures = MeasureProcedures(text, lines, bodyComplexity);
    Counter counter(metrics);
    {
        CodCursor cursor(text, CodCursor::kMinGap);
        cursor.observer = &counter;
        cursor.MarkUp();
        metrics.complete = cursor.complete;
    }
    // Past the markup's size limit nothing was counted: procedures there go unmeasured.
    if (!metrics.complete) metrics.procedures.resize(counter.Reached());

    BlockFigures& body = metrics.body;
    body.lines = lines;
    body.cyclomatic = bodyComplexity.cyclomatic;
    body.cognitive = bodyComplexity.cognitive;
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
    total.cyclomatic += metrics.procedures.empty() ? body.cyclomatic : body.cyclomatic - 1;
    total.cognitive += body.cognitive;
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
