// Figures taken in a fresh child process: the peak memory of one piece of
// work without what this process holds, or the first run of it, which meets
// an allocator with no memory to reuse yet.
#pragma once

#include <functional>

namespace kesta::bench {

// Runs `work` in a forked child and gives the number it returns, or -1 when
// the child could not run or report.
double InChild(const std::function<double()>& work);

// The peak resident size, in MiB, of a child that runs `work` once.
double ChildPeakMiB(const std::function<void()>& work);

// The time of `work` run once in a fresh child, in milliseconds: the best of
// `runs` children.
double ColdMilliseconds(const std::function<void()>& work, int runs = 5);

} // namespace kesta::bench
