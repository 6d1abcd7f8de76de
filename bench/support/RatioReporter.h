// Benchmark main support: runs the registered benchmarks with the console
// reporter, then prints each measured figure as a ratio to its floor, the floor
// being another benchmark of the same run. Also reports the peak resident size.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace kesta::bench {

struct Ratio {
    std::string measured; // benchmark name (without "/..." arguments when none)
    std::string floor;
    double goal;                 // the most the ratio should be; 0 when none
    bool higherIsBetter = false; // ratio = floor time / measured time instead
    double scale = 1.0;          // the time ratio is divided by this (say, a ratio of line counts)
};

// Runs everything and prints "ratio <measured>/<floor>: X (goal <= G)" lines.
int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios);

// Peak resident set size of this process in MiB.
double PeakMemoryMiB();

} // namespace kesta::bench
