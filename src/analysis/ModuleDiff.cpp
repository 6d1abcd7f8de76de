#include "analysis/ModuleDiff.h"

#include "analysis/ModuleMetrics.h"
#include "markup/LineRule.h"

#include <dtl.hpp>

#include <algorithm>
#include <cstring>

namespace kesta {

namespace {

std::string_view CutAtZero(std::string_view text) {
    if (text.empty()) return text;
    if (const void* zero = std::memchr(text.data(), '\0', text.size()))
        return text.substr(0, static_cast<size_t>(static_cast<const char*>(zero) - text.data()));
    return text;
}

// One step of the edit script over whole texts.
struct Step {
    char kind; // ' ', '-', '+'
    int a;     // 0-based line of the first text (the next one for '+')
    int b;     // 0-based line of the second text (the next one for '-')
};

// The edit script of lines [0, a.size()) and [0, b.size()) between a common
// head and tail; deletions before additions within each run of changes.
std::vector<Step> EditScript(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;

    std::vector<Step> steps;
    for (size_t i = 0; i < head; ++i) steps.push_back({' ', static_cast<int>(i), static_cast<int>(i)});

    const std::vector<std::string_view> midA(a.begin() + static_cast<std::ptrdiff_t>(head),
                                             a.end() - static_cast<std::ptrdiff_t>(tail));
    const std::vector<std::string_view> midB(b.begin() + static_cast<std::ptrdiff_t>(head),
                                             b.end() - static_cast<std::ptrdiff_t>(tail));
    std::vector<char> kinds; // the middle's steps in order
    if (midA.empty() || midB.empty()) {
        kinds.assign(midA.size(), '-');
        kinds.insert(kinds.end(), midB.size(), '+');
    } else {
        dtl::Diff<std::string_view> diff(midA, midB);
        diff.onUnserious(); // past dtl's bound, the rest as removed and added
        diff.compose();
        size_t countA = 0, countB = 0;
        for (const auto& [line, info] : diff.getSes().getSequence()) {
            (void)line;
            const char kind = info.type == dtl::SES_COMMON ? ' ' : info.type == dtl::SES_DELETE ? '-' : '+';
            kinds.push_back(kind);
            countA += kind != '+';
            countB += kind != '-';
        }
        if (countA != midA.size() || countB != midB.size()) {
            kinds.assign(midA.size(), '-');
            kinds.insert(kinds.end(), midB.size(), '+');
        }
    }

    int ia = static_cast<int>(head), ib = static_cast<int>(head);
    for (size_t i = 0; i < kinds.size();) {
        if (kinds[i] == ' ') {
            steps.push_back({' ', ia++, ib++});
            ++i;
            continue;
        }
        size_t end = i;
        int removed = 0, added = 0;
        for (; end < kinds.size() && kinds[end] != ' '; ++end) (kinds[end] == '-' ? removed : added)++;
        for (int k = 0; k < removed; ++k) steps.push_back({'-', ia++, ib});
        for (int k = 0; k < added; ++k) steps.push_back({'+', ia, ib++});
        i = end;
    }
    for (size_t i = 0; i < tail; ++i) steps.push_back({' ', ia++, ib++});
    return steps;
}

std::string Range(int start, int count) {
    std::string s = std::to_string(start);
    if (count != 1) s += "," + std::to_string(count);
    return s;
}

} // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
    text = CutAtZero(text);
    std::vector<std::string_view> lines;
    for (size_t start = 0;;) {
        const size_t end = LineEnd(text, start);
        lines.push_back(text.substr(start, end - start));
        if (end >= text.size()) break;
        start = end + LineBreakAt(text, end);
    }
    return lines;
}

bool SameLines(std::string_view a, std::string_view b) {
    if (a == b) return true;
    return SplitLines(a) == SplitLines(b);
}

ModuleDiff DiffModules(std::string_view a, std::string_view b, int context) {
    ModuleDiff result;
    // An empty text stands for a module that is not there: no lines at all.
    auto linesOf = [](std::string_view text) {
        return CutAtZero(text).empty() ? std::vector<std::string_view>{} : SplitLines(text);
    };
    const std::vector<std::string_view> linesA = linesOf(a);
    const std::vector<std::string_view> linesB = linesOf(b);
    if (linesA == linesB) return result;
    context = std::max(context, 0);

    const std::vector<Step> steps = EditScript(linesA, linesB);
    const ModuleMetrics metricsA = MeasureModule(a);
    const ModuleMetrics metricsB = MeasureModule(b);
    auto procedureOf = [&](const Step& s) -> std::string {
        const ProcedureMetrics* p =
            s.kind == '+' ? metricsB.ProcedureAt(s.b + 1) : metricsA.ProcedureAt(s.a + 1);
        return p ? p->name : std::string();
    };

    const size_t n = steps.size();
    for (size_t i = 0; i < n;) {
        if (steps[i].kind == ' ') {
            ++i;
            continue;
        }
        // A hunk: changes no more than 2 * context lines apart, with context.
        const size_t begin = i >= static_cast<size_t>(context) ? i - static_cast<size_t>(context) : 0;
        size_t last = i; // the last change in the hunk
        for (size_t j = i + 1; j < n && j <= last + 2 * static_cast<size_t>(context) + 1; ++j)
            if (steps[j].kind != ' ') last = j;
        const size_t end = std::min(n, last + 1 + static_cast<size_t>(context));

        DiffHunk hunk;
        hunk.procedure = procedureOf(steps[i]);
        for (size_t j = begin; j < end; ++j) {
            const Step& s = steps[j];
            DiffLine line;
            line.kind = s.kind;
            if (s.kind != '+') {
                line.lineA = s.a + 1;
                ++hunk.countA;
            }
            if (s.kind != '-') {
                line.lineB = s.b + 1;
                ++hunk.countB;
            }
            line.text = s.kind == '+' ? linesB[static_cast<size_t>(s.b)] : linesA[static_cast<size_t>(s.a)];
            if (s.kind != ' ') {
                (s.kind == '+' ? result.added : result.removed)++;
                std::string name = procedureOf(s);
                if (std::find(result.procedures.begin(), result.procedures.end(), name) ==
                    result.procedures.end())
                    result.procedures.push_back(std::move(name));
            }
            hunk.lines.push_back(std::move(line));
        }
        hunk.startA = steps[begin].a + (hunk.countA != 0);
        hunk.startB = steps[begin].b + (hunk.countB != 0);
        result.hunks.push_back(std::move(hunk));
        i = end;
    }
    return result;
}

std::string HunkHeader(const DiffHunk& hunk) {
    std::string s = "@@ -" + Range(hunk.startA, hunk.countA) + " +" + Range(hunk.startB, hunk.countB) + " @@";
    if (!hunk.procedure.empty()) s += " " + hunk.procedure;
    return s;
}

} // namespace kesta
