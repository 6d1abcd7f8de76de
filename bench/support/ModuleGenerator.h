// Generates module texts for benchmarks in the shape of real 1C:Enterprise 7.7
// modules: a block of global variables, then procedures and functions with
// comment headers, nested conditions and loops, query texts as multi-line
// strings, comments, blank lines and now and then several statements on one
// line. Code page 1251, CR LF line ends, deterministic for a given seed.
//
// The shape aimed at, as shares of all lines (figures of typical 7.7
// configuration modules; MeasureShape reports what a text has, and the
// markup benchmark prints it):
//   block openers (Если, Пока, Для)  9 %     else branches            3 %
//   procedure and function headers   3.5 %   several statements       0.7 %
//   comment-only lines               10 %    trailing comments        3 %
//   blank lines                      9 %
//   nesting depth of a line          mean about 0.9, deepest 6 to 8
//   line length (indentation and CR LF included): mean about 32 bytes, 90 %
//   within 60, a long line of 120 to 250 bytes about once in 100 lines.
// Query texts (multi-line strings of "|" lines) come about once in 200
// statements. Now and then a statement has ?(...), a date, an array element,
// a label or Перейти, a condition НЕ and ИЛИ, a line of several statements a
// one-line Попытка, and a function's parameter Знач. Forward headers (Далее)
// of the first procedure and function follow the variables, and every fourth
// procedure ends in a Попытка block.
#pragma once

#include <string>
#include <string_view>

namespace kesta::bench {

// At least `lines` lines (whole procedures; the last one may run over);
// `maxDepth` bounds the nesting of blocks inside a procedure.
std::string GenerateModule(int lines, int maxDepth = 8, unsigned seed = 1);

// The figures above, measured on a module text.
struct ModuleShape {
    int lines = 0;
    double openers = 0, elses = 0, headers = 0, multiStatement = 0;
    double commentOnly = 0, trailingComment = 0, blank = 0;
    double meanDepth = 0;
    int maxDepth = 0;
    double meanLength = 0;
    int p90Length = 0, maxLength = 0;
};
ModuleShape MeasureShape(std::string_view module);
std::string Describe(const ModuleShape& shape);

// The modules of the demonstration configuration and external report in
// samples/src (written as real 7.7 code), one after another and repeated up
// to at least `lines` lines; empty when the samples cannot be read.
std::string SampleCodeModule(const std::string& samplesDir, int lines);

} // namespace kesta::bench
