// Work spread over threads: items taken one at a time from a shared counter,
// the calling thread working too.
#pragma once

#include <cstddef>
#include <functional>

namespace kesta {

// Runs work(i) for every i in [0, count) on up to `threads` threads (0: the
// machine's cores, at most 8), and no more threads than leave each at least
// `perThread` items. Returns when every item is done.
void RunOnThreads(size_t count, unsigned threads, const std::function<void(size_t)>& work,
                  size_t perThread = 8);

} // namespace kesta
