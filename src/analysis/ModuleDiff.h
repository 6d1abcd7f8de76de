// A line diff of two texts of one module, in hunks of unified-diff shape, each
// named by the procedure its first change falls in.
//
// Lines follow the line rule (markup/LineRule.h): the text ends at its first
// zero byte, CR LF, a lone CR and a lone LF each end a line, and N breaks
// make N + 1 lines; so two texts that differ only in the kind of their line
// breaks are equal. The edit script comes from dtl (Wu, Manber and
// Myers' O(NP) algorithm) over the lines between the texts' common first and
// last lines. dtl bounds its own work; past that bound the rest of a huge,
// wholly rewritten text is given as removed and added whole, so the diff is
// always complete but not always the shortest.
//
// Procedures are found by the module metrics (ModuleMetrics.h) of each side:
// a removed line by the first text's procedures, an added one by the second's.
// Texts are code page 1251. Nothing throws but std::bad_alloc.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kesta {

struct DiffLine {
    char kind = ' '; // ' ' context, '-' only in the first text, '+' only in the second
    int lineA = 0;   // line in the first text, from 1; 0 for an added line
    int lineB = 0;   // line in the second text, from 1; 0 for a removed line
    std::string text;
    bool operator==(const DiffLine&) const = default;
};

struct DiffHunk {
    // As a unified diff's "@@ -startA,countA +startB,countB @@": a side
    // without lines starts at the line before the hunk (0 at the top).
    int startA = 0, countA = 0, startB = 0, countB = 0;
    std::string procedure; // of the hunk's first change; empty outside every procedure
    std::vector<DiffLine> lines;
};

struct ModuleDiff {
    std::vector<DiffHunk> hunks;
    int added = 0;
    int removed = 0;
    // Every procedure a change falls in, in the order of the first change in
    // each; an empty name stands for code outside every procedure.
    std::vector<std::string> procedures;

    bool Equal() const { return hunks.empty(); }
};

// The lines of a text (without their breaks): at least one.
std::vector<std::string_view> SplitLines(std::string_view text);

// Whether two texts have the same lines.
bool SameLines(std::string_view a, std::string_view b);

// `context` lines of context around each change (3 as diff -u gives). An
// empty text stands for a missing module and has no lines here.
ModuleDiff DiffModules(std::string_view a, std::string_view b, int context = 3);

// "@@ -1,3 +1,4 @@ Name" (a count of 1 left out, as diff -u does); without a
// line break.
std::string HunkHeader(const DiffHunk& hunk);

} // namespace kesta
