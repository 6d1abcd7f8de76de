// Benchmark main support: runs the registered benchmarks with the console
// reporter, then prints each measured figure as a ratio to its floor, the floor
// being another benchmark of the same run. Also reports the peak resident size.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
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

// Runs everything and prints "ratio <measured>/<floor>: X (goal <= G)" lines,
// "NOT MET" after a ratio past its goal. Returns 1 for arguments the benchmark
// library does not know, 0 otherwise: a goal missed is a figure to read, not
// a failure, as timings on a shared machine vary from run to run.
int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios);

// Runs `pass` once, reporting its time in the counter "cold_ms" (the first
// pass, before anything is warm), then as the benchmark's loop.
template <class Pass> void RunColdThenWarm(benchmark::State& state, Pass pass) {
    const auto start = std::chrono::steady_clock::now();
    auto result = pass();
    state.counters["cold_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state) result = pass();
    benchmark::DoNotOptimize(result);
}

// Peak resident set size of this process in MiB.
double PeakMemoryMiB();

} // namespace kesta::bench
