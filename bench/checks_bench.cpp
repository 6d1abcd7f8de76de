// Every check over the generated configuration (about 6,000 modules), against
// the floor the checks stand on: parsing and resolving every module (the
// index's model), both on one thread and on all threads, measured in the
// same run. Each warm loop prints beside it the time of its first, cold pass.
#include "ConfigurationVersions.h"
#include "RatioReporter.h"
#include "analysis/Checks.h"
#include "config/CaptionTree.h"
#include "config/MDObTree.h"
#include "index/ConfigIndex.h"
#include "platform/Threads.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

struct Data {
    std::unique_ptr<kesta::MDObTree> tree;
    kesta::CaptionTree captions;
    std::unique_ptr<kesta::ConfigIndex> index;
    kesta::CheckSelection all;
};

Data& D() {
    static Data data;
    return data;
}

void Floor_Model(benchmark::State& state) {
    kesta::bench::RunColdThenWarm(state, [] { return D().index->BuildModels(1) ? 1 : 0; });
}

void Check(benchmark::State& state) {
    kesta::bench::RunColdThenWarm(state, [] { return kesta::RunChecks(*D().index, D().all, {}, 1).size(); });
}

void Floor_ModelAllThreads(benchmark::State& state) {
    kesta::bench::RunColdThenWarm(state, [] { return D().index->BuildModels(0) ? 1 : 0; });
    state.counters["threads"] = kesta::ThreadsFor(D().index->Modules().size(), 0);
}

void CheckAllThreads(benchmark::State& state) {
    kesta::bench::RunColdThenWarm(state, [] { return kesta::RunChecks(*D().index, D().all, {}, 0).size(); });
}

BENCHMARK(Floor_Model)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Check)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Floor_ModelAllThreads)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(CheckAllThreads)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/kesta-checks-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    Data& d = D();
    const std::string file = std::string(pattern) + "/1cv7.md";
    kesta::bench::WriteConfigurationVersion(file, {});
    d.tree = std::make_unique<kesta::MDObTree>();
    d.tree->Open(file, &d.captions);
    d.index = kesta::ConfigIndex::Build(*d.tree);
    d.all.SetAll(true);
    std::map<std::string, size_t> counts;
    for (const kesta::Finding& f : kesta::RunChecks(*d.index, d.all)) ++counts[f.code];
    std::printf("configuration: %zu modules; findings with every check on:", d.index->Modules().size());
    for (const auto& [code, n] : counts) std::printf(" %s %zu", code.c_str(), n);
    std::printf("\n");
    const int rc = kesta::bench::RunWithRatios(
        argc, argv, {{"Check", "Floor_Model", 1.5}, {"CheckAllThreads", "Floor_ModelAllThreads", 1.5}});
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return rc;
}
