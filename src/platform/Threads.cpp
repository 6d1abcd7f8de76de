#include "platform/Threads.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace kesta {

void RunOnThreads(size_t count, unsigned threads, const std::function<void(size_t)>& work, size_t perThread) {
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    threads = static_cast<unsigned>(std::min<size_t>(threads, std::max<size_t>(1, count / perThread)));
    std::atomic<size_t> next{0};
    auto loop = [&] {
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) work(i);
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(loop);
    loop();
    for (std::thread& t : pool) t.join();
}

} // namespace kesta
