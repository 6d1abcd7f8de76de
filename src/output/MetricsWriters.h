// The metrics of modules as text, CSV and JSON.
#pragma once

#include "analysis/ModuleMetrics.h"
#include "output/OutputBuffer.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kesta {

// One module measured, or the reason it could not be.
struct MeasuredModule {
    std::string address, path; // path in code page 1251
    ModuleMetrics metrics;
    std::string error; // UTF-8; empty when measured
};

// A procedure among the most complex: modules[module].metrics.procedures[procedure].
struct WorstProcedure {
    size_t module, procedure;
};

// The totals of the measured modules and their kWorst most complex procedures.
struct MetricsSummary {
    BlockFigures total;
    size_t procedures = 0;
    std::vector<WorstProcedure> worst;
    bool unread = false; // some module could not be measured
    static constexpr size_t kWorst = 10;
};
MetricsSummary SummarizeMetrics(const std::vector<MeasuredModule>& modules);

// "путь [адрес]" (UTF-8).
std::string MeasuredTitle(const MeasuredModule& m);

void WriteMetricsText(OutputBuffer& out, const std::vector<MeasuredModule>& modules,
                      const MetricsSummary& sum);
void WriteMetricsCsv(OutputBuffer& out, const std::vector<MeasuredModule>& modules);
void WriteMetricsJson(OutputBuffer& out, const std::vector<MeasuredModule>& modules,
                      const MetricsSummary& sum);

} // namespace kesta
