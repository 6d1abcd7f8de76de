#include "platform/Threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kesta {

unsigned ThreadsFor(size_t count, unsigned threads, size_t perThread) {
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    return static_cast<unsigned>(
        std::min<size_t>(threads, std::max<size_t>(1, count / std::max<size_t>(1, perThread))));
}

void RunOnWorkers(size_t count, unsigned threads, const std::function<void(size_t, unsigned)>& work,
                  size_t perThread) {
    threads = ThreadsFor(count, threads, perThread);
    std::atomic<size_t> next{0};
    // The first exception of any thread ends the handing out of items and is
    // thrown again on the calling thread once every thread has stopped.
    std::mutex failedMutex;
    std::exception_ptr failed;
    auto loop = [&](unsigned worker) {
        try {
            for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) work(i, worker);
        } catch (...) {
            next.store(count, std::memory_order_relaxed);
            std::lock_guard lock(failedMutex);
            if (!failed) failed = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    try {
        for (unsigned t = 1; t < threads; ++t) pool.emplace_back(loop, t);
    } catch (...) {
        // No thread could be started: those that run, and this one, do the work.
    }
    loop(0);
    for (std::thread& t : pool) t.join();
    if (failed) std::rethrow_exception(failed);
}

void RunOnThreads(size_t count, unsigned threads, const std::function<void(size_t)>& work, size_t perThread) {
    RunOnWorkers(
        count, threads, [&](size_t i, unsigned) { work(i); }, perThread);
}

} // namespace kesta
