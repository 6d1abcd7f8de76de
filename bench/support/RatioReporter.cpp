#include "RatioReporter.h"

#include <cstdio>
#include <map>
#include <sys/resource.h>

namespace kesta::bench {

namespace {

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            // With repetitions, keep the fastest: the least disturbed figure.
            const double t = run.GetAdjustedRealTime();
            auto [it, fresh] = times.emplace(run.run_name.function_name, t);
            if (!fresh && t < it->second) it->second = t;
        }
    }
    std::map<std::string, double> times;
};

} // namespace

double PeakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const Ratio& r : ratios) {
        auto m = reporter.times.find(r.measured);
        auto f = reporter.times.find(r.floor);
        if (m == reporter.times.end() || f == reporter.times.end()) continue;
        const double ratio = (r.higherIsBetter ? f->second / m->second : m->second / f->second) / r.scale;
        const bool met = r.goal <= 0 || (r.higherIsBetter ? ratio >= r.goal : ratio <= r.goal);
        std::printf("ratio %s / %s%s: %.2f%s", r.measured.c_str(), r.floor.c_str(),
                    r.scale != 1.0 ? " per unit" : "", ratio, r.higherIsBetter ? "x faster" : "");
        if (r.goal > 0)
            std::printf(" (goal %s %.2f)%s", r.higherIsBetter ? ">=" : "<=", r.goal, met ? "" : "  NOT MET");
        std::printf("\n");
    }
    std::printf("peak memory: %.1f MiB\n", PeakMemoryMiB());
    return 0;
}

} // namespace kesta::bench
