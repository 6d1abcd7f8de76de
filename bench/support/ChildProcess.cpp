#include "ChildProcess.h"

#include "RatioReporter.h"

#include <chrono>
#include <sys/wait.h>
#include <unistd.h>

namespace kesta::bench {

double InChild(const std::function<double()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const double result = work();
        if (write(fds[1], &result, sizeof result) != sizeof result) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    double result = -1;
    if (pid < 0 || read(fds[0], &result, sizeof result) != sizeof result) result = -1;
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return result;
}

double ChildPeakMiB(const std::function<void()>& work) {
    return InChild([&] {
        work();
        return PeakMemoryMiB();
    });
}

double ColdMilliseconds(const std::function<void()>& work, int runs) {
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        const double ms = InChild([&] {
            const auto start = std::chrono::steady_clock::now();
            work();
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        });
        if (ms >= 0 && (best < 0 || ms < best)) best = ms;
    }
    return best;
}

} // namespace kesta::bench
