// Work spread over threads: items taken one at a time from a shared counter,
// the calling thread working too.
#pragma once

#include <cstddef>
#include <functional>

namespace kesta {

// How many threads RunOnThreads and RunOnWorkers use: up to `threads` (0: the
// machine's cores, at most 8), and no more than leave each at least
// `perThread` items; at least one.
unsigned ThreadsFor(size_t count, unsigned threads, size_t perThread = 8);

// Runs work(i) for every i in [0, count) on ThreadsFor(count, threads,
// perThread) threads. Returns when every item is done. An exception thrown
// by work stops the handing out of items and is thrown again here, on the
// calling thread, after every thread has stopped.
void RunOnThreads(size_t count, unsigned threads, const std::function<void(size_t)>& work,
                  size_t perThread = 8);

// The same, telling each call which thread runs it: `worker` is in [0,
// ThreadsFor(...)) and no two threads share one, so that a thread can keep
// buffers of its own in a slot of the caller's for as long as the call lasts.
void RunOnWorkers(size_t count, unsigned threads,
                  const std::function<void(size_t item, unsigned worker)>& work, size_t perThread = 8);

} // namespace kesta
