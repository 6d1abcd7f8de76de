// Two complexity numbers of a procedure, counted in one walk of its syntax
// tree (language/SyntaxTree.h).
//
// Cyclomatic (McCabe): 1 + one for each Если, ИначеЕсли, Пока, Для, И, ИЛИ,
// ?( and Исключение (English spellings alike). Иначе, Попытка, Перейти and
// НЕ add nothing.
//
// Cognitive: what a reader has to hold in mind.
//   +1 and +nesting  Если, Пока, Для, ?(, Исключение;
//   +1               ИначеЕсли, Перейти, and each run of like boolean
//                    operators: the И and ИЛИ of one expression are read in
//                    the order they are written, brackets aside, and a run
//                    starts at the first and wherever И follows ИЛИ or ИЛИ
//                    follows И (А И Б И В: 1; А И Б ИЛИ В: 2;
//                    А ИЛИ Б И В ИЛИ Г: 3). НЕ starts a new expression:
//                    А И НЕ (Б И В) is 2;
//   +0               Иначе, Попытка, a call (recursive or not).
// Nesting is the number of Если / ИначеЕсли / Иначе / Пока / Для / ?( /
// Исключение bodies around the construct: the statements of a branch or a
// loop, the three parts of ?( and the statements after Исключение are one
// level deeper than the construct itself; a condition, the bounds of Для
// and the statements between Попытка and Исключение are not.
//
// The walk keeps its own stacks, so any depth of blocks or of operator
// chains is safe. Nothing throws but std::bad_alloc.
#pragma once

#include "language/SyntaxTree.h"

#include <cstdint>
#include <vector>

namespace kesta {

struct Complexity {
    int cyclomatic = 1;
    int cognitive = 0;
    bool operator==(const Complexity&) const = default;
};

// One Процедура / Функция header with its name, and its body (a Далее
// header has none and counts 1 and 0).
struct ProcedureComplexity {
    uint32_t nameOffset = 0; // where its name stands in the text
    Complexity complexity;
};

struct ModuleComplexity {
    std::vector<ProcedureComplexity> procedures; // in text order
    Complexity body; // code outside every procedure (a nameless header's too), from nesting 0
};

ModuleComplexity MeasureComplexity(const language::SyntaxTree& tree);

} // namespace kesta
