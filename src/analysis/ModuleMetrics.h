// Structure figures of module texts, counted from the markup engine's own
// account of every block (CodCursor's BlockObserver), so that they agree with
// the labels of the schema.
//
// For each procedure and function, from its header line to its КонецПроцедуры
// / КонецФункции / EndProcedure / EndFunction line (or, when that is missing,
// to the line before the next header or the module's last line):
//   lines       source lines of that span;
//   depth       the deepest nesting of conditions and loops inside it (a
//               condition in a loop is 2), counted from the header's level;
//   conditions  blocks opened by Если / If;
//   branches    lines holding ИначеЕсли / Иначе / ElsIf / Else;
//   loops       blocks opened by Цикл / Do;
//   cyclomatic  McCabe's number and
//   cognitive   the cognitive complexity, both from the module's syntax
//               tree as analysis/Complexity.h counts them.
// The procedures and their lines are the index's (ProceduresFromSymbols in
// index/ModuleScan.h, from the same syntax tree), so both see the same
// procedures: a header with Далее / Forward only declares one. A schema line
// counts in the procedure whose lines hold the module line it starts on.
// Code outside every procedure (variables, the module's main program) is the
// module's body. Past the markup's size limit (`complete` false) procedures
// are not measured and not listed.
//
// A module's totals add up its procedures and its body: lines are the module's
// source lines, depth the deepest of all, the cyclomatic number the sum of
// its procedures' plus the body's decisions (a module without procedures
// counts its body as one unit: 1 + its decisions) and the cognitive number
// the sum of all.
//
// Line numbers start at 1 and follow the line rule (markup/LineRule.h: CR LF,
// a lone CR or a lone LF ends a line, N breaks make N + 1 lines); the text
// ends at its first zero byte.
// Names are code page 1251. Nothing throws but std::bad_alloc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

struct BlockFigures {
    int lines = 0;
    int depth = 0;
    int conditions = 0;
    int branches = 0;
    int loops = 0;
    int cyclomatic = 1;
    int cognitive = 0;

    bool operator==(const BlockFigures&) const = default;
};

struct ProcedureMetrics {
    std::string name; // the procedure's name alone, without parameters
    int line = 0;     // the header's line
    int endLine = 0;  // the last line of the procedure
    bool function = false;
    BlockFigures figures;
};

struct ModuleMetrics {
    std::vector<ProcedureMetrics> procedures; // in text order
    BlockFigures body;                        // code outside every procedure, counted as one unit
    BlockFigures total;
    bool complete = true; // false when the markup stopped at its size limit

    // The procedure a line lies in; null for the body.
    const ProcedureMetrics* ProcedureAt(int line) const;
};

ModuleMetrics MeasureModule(std::string_view text);

// The same procedures with their lines, cyclomatic and cognitive numbers
// only, and the body's: one parse and no markup, for a view that has its
// schema already (depth and the block counts stay 0).
ModuleMetrics MeasureComplexityOnly(std::string_view text);

// Whether `a` is more complex than `b`: the higher cyclomatic number, then
// the deeper nesting, then the more lines.
bool MoreComplex(const BlockFigures& a, const BlockFigures& b);

// Indices of the `count` most complex procedures, most complex first; equals
// keep their text order.
std::vector<size_t> WorstProcedures(const std::vector<ProcedureMetrics>& procedures, size_t count);

// Adds `part` to `sum` as module totals add up: counts and lines add, depth
// takes the larger, cyclomatic and cognitive numbers add.
void AddFigures(BlockFigures& sum, const BlockFigures& part);

} // namespace kesta
