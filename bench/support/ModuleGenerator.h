// Generates realistic module texts for benchmarks: procedures and functions
// with nested conditions and loops (to the given depth), comments, string
// literals, multi-line strings and several statements on one line. Code page
// 1251, CR LF line ends, deterministic for a given seed.
#pragma once

#include <string>

namespace kesta::bench {

std::string GenerateModule(int lines, int maxDepth = 8, unsigned seed = 1);

} // namespace kesta::bench
