// Structure metrics of every module of the generated configuration (about
// 6,000 modules) against the floor of what the metrics cannot do without:
// marking the same texts up (the figures) and parsing them (the procedures,
// and the cyclomatic and cognitive numbers, from the syntax tree as everywhere
// else). The markup alone is printed too.
// One thread each, texts read beforehand; the first pass of each is printed
// as its cold figure.
#include "ConfigurationVersions.h"
#include "RatioReporter.h"

#include "analysis/ConfigurationContents.h"
#include "analysis/ModuleMetrics.h"
#include "config/CaptionTree.h"
#include "config/MDObTree.h"
#include "language/SyntaxTree.h"
#include "markup/Schema.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
}

template <class Pass> void Run(benchmark::State& state, Pass pass) {
    kesta::bench::RunColdThenWarm(state, pass);
    size_t bytes = 0;
    for (const std::string& t : Texts()) bytes += t.size();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["modules"] = static_cast<double>(Texts().size());
}

void Floor_MarkUp(benchmark::State& state) {
    Run(state, [] {
        size_t schemaBytes = 0;
        for (const std::string& t : Texts())
            schemaBytes += kesta::MarkUpModule(t, kesta::CodCursor::kMinGap).text.size();
        return schemaBytes;
    });
}

void Floor_MarkUpAndParse(benchmark::State& state) {
    Run(state, [] {
        size_t bytes = 0;
        for (const std::string& t : Texts())
            bytes += kesta::MarkUpModule(t, kesta::CodCursor::kMinGap).text.size() +
                     kesta::language::SyntaxTree::Parse(t).Nodes().size();
        return bytes;
    });
}

void Metrics(benchmark::State& state) {
    Run(state, [] {
        size_t procedures = 0;
        kesta::BlockFigures total;
        for (const std::string& t : Texts()) {
            const kesta::ModuleMetrics m = kesta::MeasureModule(t);
            procedures += m.procedures.size();
            kesta::AddFigures(total, m.total);
        }
        return procedures + static_cast<size_t>(total.cyclomatic) + static_cast<size_t>(total.cognitive);
    });
}

BENCHMARK(Floor_MarkUp)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Floor_MarkUpAndParse)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Metrics)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/kesta-metrics-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string file = std::string(pattern) + "/1cv7.md";
    kesta::bench::WriteConfigurationVersion(file, {});
    {
        kesta::MDObTree tree;
        kesta::CaptionTree captions;
        tree.Open(file, &captions);
        kesta::ConfigurationContents contents = kesta::ReadConfigurationContents(tree, captions);
        size_t bytes = 0;
        for (const kesta::ModuleEntry& m : contents.modules) {
            bytes += m.text.size();
            Texts().emplace_back(m.text);
        }
        std::printf("configuration: %zu modules, %.1f MB of module text\n", Texts().size(),
                    static_cast<double>(bytes) / 1e6);
    }
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return kesta::bench::RunWithRatios(
        argc, argv, {{"Metrics", "Floor_MarkUpAndParse", 1.2}, {"Metrics", "Floor_MarkUp", 0}});
}
