// Comparing two generated configurations of about 6,000 modules that differ in
// 1 % of their modules (and in the names of a few objects): opening both,
// reading every module, matching objects and modules and diffing the changed
// ones, against two floors on the same number of threads: reading both files
// whole and inflating every module stream of both from memory, and the same
// through the compound-file reader (its walk and its stream reads). The first
// pass of each is printed as its cold figure.
#include "ConfigurationVersions.h"
#include "PackedModules.h"
#include "RatioReporter.h"

#include "analysis/ConfigurationContents.h"
#include "analysis/ConfigurationDiff.h"
#include "config/CaptionTree.h"
#include "config/MDObTree.h"
#include "config/mdextract.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

struct Data {
    std::string fileA, fileB;
    std::vector<std::string> packed; // every module stream of both files
    std::vector<uint32_t> inflatedSizes;
    size_t changed = 0;
};

Data& Files() {
    static Data data;
    return data;
}

size_t ReadAndInflate(unsigned threads) {
    size_t total = 0;
    for (const std::string& file : {Files().fileA, Files().fileB}) {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        std::vector<char> bytes(std::filesystem::file_size(file));
        total += std::fread(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::atomic<size_t> inflated{0};
    kesta::RunOnThreads(Files().packed.size(), threads, [&](size_t i) {
        const std::string& packed = Files().packed[i];
        uint32_t length = Files().inflatedSizes[i] + 1;
        std::unique_ptr<char[]> out(new char[length]);
        kesta::InflateRaw(out.get(), &length, packed.data(), static_cast<uint32_t>(packed.size()));
        inflated += length;
    });
    return total + inflated;
}

// Reading both through the compound-file reader: the walk of every element,
// every module stream's stored bytes, and their inflating on `threads`
// threads; nothing of the metadata, no text kept.
size_t WalkReadAndInflate(unsigned threads) {
    std::atomic<size_t> inflated{0};
    for (const std::string& file : {Files().fileA, Files().fileB}) {
        kesta::MDObTree tree;
        tree.Walk(file);
        std::vector<std::string> packed;
        std::vector<uint32_t> sizes;
        for (const auto& node : tree.nodes) {
            if (!node->isModuleStream) continue;
            std::string bytes(node->size, '\0');
            uint64_t got = 0;
            node->Data().Read(bytes.data(), node->size, got);
            packed.push_back(std::move(bytes));
        }
        kesta::RunOnThreads(packed.size(), threads, [&](size_t i) {
            uint32_t length = static_cast<uint32_t>(packed[i].size()) * 16 + 1;
            std::unique_ptr<char[]> out(new char[length]);
            kesta::InflateRaw(out.get(), &length, packed[i].data(), static_cast<uint32_t>(packed[i].size()));
            inflated += length;
        });
    }
    return inflated;
}

// As kesta-cli diff does it: the two files are opened side by side (one
// after the other on one thread), then read and compared.
size_t Compare(unsigned threads) {
    kesta::MDObTree treeA, treeB;
    kesta::CaptionTree captionsA, captionsB;
    auto openB = [&] { treeB.Open(Files().fileB, &captionsB); };
    std::thread other;
    if (threads != 1) other = std::thread(openB);
    treeA.Open(Files().fileA, &captionsA);
    if (threads == 1)
        openB();
    else
        other.join();
    const kesta::ContentsPair contents =
        kesta::ReadContentsForComparison(treeA, captionsA, treeB, captionsB, threads);
    const kesta::ConfigurationDiff diff = kesta::CompareConfigurations(contents.a, contents.b);
    return diff.modules.size() + diff.records.size();
}

// The same reading every module of both whole (ReadConfigurationContents).
size_t CompareTexts(unsigned threads) {
    kesta::MDObTree treeA, treeB;
    kesta::CaptionTree captionsA, captionsB;
    treeA.Open(Files().fileA, &captionsA);
    treeB.Open(Files().fileB, &captionsB);
    const kesta::ConfigurationDiff diff =
        kesta::CompareConfigurations(kesta::ReadConfigurationContents(treeA, captionsA, threads),
                                     kesta::ReadConfigurationContents(treeB, captionsB, threads));
    return diff.modules.size() + diff.records.size();
}

void Floor_ReadAndInflateBoth(benchmark::State& state) {
    kesta::bench::RunColdThenWarm(state, [] { return ReadAndInflate(0); });
}
void Floor_ReadAndInflateBoth_OneThread(benchmark::State& state) {
    kesta::bench::RunColdThenWarm(state, [] { return ReadAndInflate(1); });
}
void Floor_WalkReadAndInflateBoth(benchmark::State& state) {
    kesta::bench::RunColdThenWarm(state, [] { return WalkReadAndInflate(0); });
}
void Floor_WalkReadAndInflateBoth_OneThread(benchmark::State& state) {
    kesta::bench::RunColdThenWarm(state, [] { return WalkReadAndInflate(1); });
}
void CompareConfigurations(benchmark::State& state) {
    size_t changes = 0;
    kesta::bench::RunColdThenWarm(state, [&] { return changes = Compare(0); });
    state.counters["changes"] = static_cast<double>(changes);
}
void CompareConfigurations_OneThread(benchmark::State& state) {
    kesta::bench::RunColdThenWarm(state, [] { return Compare(1); });
}
void CompareConfigurations_InflatingAll(benchmark::State& state) {
    kesta::bench::RunColdThenWarm(state, [] { return CompareTexts(0); });
}

BENCHMARK(Floor_ReadAndInflateBoth)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Floor_WalkReadAndInflateBoth)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(CompareConfigurations)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Floor_ReadAndInflateBoth_OneThread)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Floor_WalkReadAndInflateBoth_OneThread)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(CompareConfigurations_OneThread)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(CompareConfigurations_InflatingAll)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/kesta-compare-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    Data& d = Files();
    d.fileA = std::string(pattern) + "/a.md";
    d.fileB = std::string(pattern) + "/b.md";
    kesta::bench::WriteConfigurationVersion(d.fileA, {});
    const kesta::bench::VersionFacts facts =
        kesta::bench::WriteConfigurationVersion(d.fileB, {5000, 100, 1000});
    for (const std::string& file : {d.fileA, d.fileB}) {
        kesta::bench::PackedModules packed = kesta::bench::ReadPackedModules(file);
        for (size_t i = 0; i < packed.modules.size(); ++i) {
            d.packed.push_back(std::move(packed.modules[i]));
            d.inflatedSizes.push_back(static_cast<uint32_t>(packed.textLengths[i]));
        }
    }
    std::printf("two configurations of %zu modules each, %zu modules changed, %u threads\n", facts.modules,
                facts.changedModules, std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    const int rc = kesta::bench::RunWithRatios(
        argc, argv,
        {{"CompareConfigurations", "Floor_ReadAndInflateBoth", 2.0},
         {"CompareConfigurations_OneThread", "Floor_ReadAndInflateBoth_OneThread", 2.0},
         {"CompareConfigurations", "Floor_WalkReadAndInflateBoth", 2.0},
         {"CompareConfigurations_OneThread", "Floor_WalkReadAndInflateBoth_OneThread", 2.0},
         {"CompareConfigurations_InflatingAll", "Floor_ReadAndInflateBoth", 0}});
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return rc;
}
