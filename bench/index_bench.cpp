// The configuration index on the benchmarks' generated configuration (6,000
// modules, some 55 MB of text), against floors measured in the same run with
// the same threads:
// - building the index (read, inflate, scan for lines and procedures) against
//   inflating the same module streams from memory into memory kept as the
//   index keeps its texts;
// - a whole-word search, letter case ignored, of a word with 10,000 hits,
//   results ready to show (line and procedure of each hit), against a plain
//   search (memmem) of the same word's bytes in the same texts;
// - the memory the index holds against the size of the module texts.
// Each warm loop prints beside it the time of its first, cold run.
#include "ChildProcess.h"
#include "PlantedConfiguration.h"
#include "RatioReporter.h"

#include "config/CaptionTree.h"
#include "config/MDObTree.h"
#include "index/CodeModel.h"
#include "index/ConfigIndex.h"
#include "index/IndexSearch.h"
#include "platform/Cp1251.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kPlantedHits = 10000;

struct Data {
    std::string dir, file;
    std::unique_ptr<kesta::MDObTree> tree;
    kesta::CaptionTree captions;
    std::unique_ptr<kesta::ConfigIndex> index;
    std::vector<std::string> packed; // every module stream, for the inflate floor
    std::vector<size_t> textSizes;   // and the size it inflates to
};

Data& D() {
    static Data data;
    return data;
}

unsigned& ThreadsOverride() {
    static unsigned threads = 0;
    return threads;
}

unsigned Threads() {
    return ThreadsOverride() ? ThreadsOverride() : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// Runs work(i) for i in [0, count) on Threads() threads.
template <class Work> void Parallel(size_t count, Work work) {
    std::atomic<size_t> next{0};
    auto loop = [&] {
        for (size_t i; (i = next.fetch_add(1)) < count;) work(i);
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < Threads(); ++t) pool.emplace_back(loop);
    loop();
    for (std::thread& t : pool) t.join();
}

template <class Run> double Milliseconds(Run run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Inflating every module stream from memory, each into memory of its own
// kept until all are done (as the index keeps its texts), exactly as large
// as its text: the least that reading the texts can cost.
size_t InflateAll() {
    std::vector<std::unique_ptr<char[]>> texts(D().packed.size());
    std::atomic<size_t> total{0};
    Parallel(D().packed.size(), [&](size_t i) {
        const std::string& packed = D().packed[i];
        const size_t size = D().textSizes[i];
        texts[i].reset(new char[size + 1]);
        z_stream zs{};
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
        zs.avail_in = static_cast<uInt>(packed.size());
        zs.next_out = reinterpret_cast<Bytef*>(texts[i].get());
        zs.avail_out = static_cast<uInt>(size + 1);
        inflateInit2(&zs, -15);
        inflate(&zs, Z_FINISH);
        total += zs.total_out;
        inflateEnd(&zs);
    });
    return total;
}

void Floor_InflateParallel(benchmark::State& state) {
    state.counters["cold_ms"] = Milliseconds(InflateAll);
    for (auto _ : state) benchmark::DoNotOptimize(InflateAll());
    state.counters["modules"] = static_cast<double>(D().packed.size());
}

void Build(benchmark::State& state, bool model) {
    kesta::IndexBuildOptions options;
    options.threads = Threads();
    options.model = model;
    size_t modules = 0;
    state.counters["cold_ms"] =
        Milliseconds([&] { modules = kesta::ConfigIndex::Build(*D().tree, options)->Modules().size(); });
    for (auto _ : state) {
        auto index = kesta::ConfigIndex::Build(*D().tree, options);
        benchmark::DoNotOptimize(index.get());
    }
    state.counters["modules"] = static_cast<double>(modules);
}

// The index reading the texts (lines, dialogs, procedures); the model of the
// code that the window's build adds after it is measured apart.
void BuildIndex(benchmark::State& state) { Build(state, false); }

// What the window waits for: the texts read and every module modelled.
void BuildIndexWithModel(benchmark::State& state) { Build(state, true); }

// The same two on one thread: steadier on a machine that others share.
void Floor_InflateOneThread(benchmark::State& state) {
    ThreadsOverride() = 1;
    Floor_InflateParallel(state);
    ThreadsOverride() = 0;
}

void BuildIndex_OneThread(benchmark::State& state) {
    ThreadsOverride() = 1;
    BuildIndex(state);
    ThreadsOverride() = 0;
}

size_t PlainScan(const std::string& word) {
    std::atomic<size_t> hits{0};
    const auto& modules = D().index->Modules();
    Parallel(modules.size(), [&](size_t m) {
        const std::string& text = modules[m].text;
        size_t found = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while (const void* at = memmem(p, static_cast<size_t>(end - p), word.data(), word.size())) {
            ++found;
            p = static_cast<const char*>(at) + word.size();
        }
        hits += found;
    });
    return hits;
}

void Floor_PlainScan(benchmark::State& state) {
    const std::string word = kesta::cp1251::FromUtf8(kesta::bench::kPlantedWord);
    size_t hits = 0;
    state.counters["cold_ms"] = Milliseconds([&] { hits = PlainScan(word); });
    for (auto _ : state) benchmark::DoNotOptimize(PlainScan(word));
    state.counters["hits"] = static_cast<double>(hits);
}

size_t SearchOnce(const kesta::SearchPattern& pattern) {
    kesta::SearchResults results;
    return kesta::SearchIndex(*D().index, pattern, kesta::kScopeAll, results, {}, Threads()).hits;
}

void SearchWord(benchmark::State& state) {
    // The word as a user types it: in another letter case.
    std::string word = kesta::cp1251::FromUtf8(kesta::bench::kPlantedWord);
    for (char& c : word) c = static_cast<char>(kesta::cp1251::Lower(static_cast<unsigned char>(c)));
    const kesta::SearchPattern pattern(word, {true, false, false});
    size_t hits = 0;
    state.counters["cold_ms"] = Milliseconds([&] { hits = SearchOnce(pattern); });
    for (auto _ : state) benchmark::DoNotOptimize(SearchOnce(pattern));
    state.counters["hits"] = static_cast<double>(hits);
}

void SearchRegex(benchmark::State& state) {
    const kesta::SearchPattern pattern(kesta::cp1251::FromUtf8("контрагент\\b"), {false, false, true});
    size_t hits = 0;
    state.counters["cold_ms"] = Milliseconds([&] { hits = SearchOnce(pattern); });
    for (auto _ : state) benchmark::DoNotOptimize(SearchOnce(pattern));
    state.counters["hits"] = static_cast<double>(hits);
}

BENCHMARK(Floor_InflateParallel)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(BuildIndex)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(BuildIndexWithModel)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(Floor_InflateOneThread)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(BuildIndex_OneThread)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(Floor_PlainScan)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(SearchWord)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(SearchRegex)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/kesta-index-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    Data& d = D();
    d.dir = pattern;
    d.file = d.dir + "/1cv7.md";
    std::string error;
    if (!kesta::bench::WritePlantedConfiguration(d.file, error, kPlantedHits)) {
        std::fprintf(stderr, "index_bench: %s\n", error.c_str());
        return 1;
    }
    d.tree = std::make_unique<kesta::MDObTree>();
    d.tree->Open(d.file, &d.captions);
    for (const auto& node : d.tree->nodes) {
        if (!node->isModuleStream) continue;
        std::string packed(node->size, '\0');
        uint64_t got = 0;
        node->Data().Read(packed.data(), node->size, got);
        kesta::storage::ElementStream data = node->Data();
        const kesta::mdextract text(&data, node->size, false);
        d.textSizes.push_back(text.length);
        d.packed.push_back(std::move(packed));
    }
    d.index = kesta::ConfigIndex::Build(*d.tree);
    const double text = static_cast<double>(d.index->TextBytes());
    double modelled = 0;
    for (const kesta::IndexedModule& m : d.index->Modules())
        if (m.model) modelled += static_cast<double>(m.model->MemoryBytes());
    const double held = static_cast<double>(d.index->MemoryBytes()) - modelled;
    std::printf("configuration: %zu modules, %.1f MB of module text, %u threads\n", d.index->Modules().size(),
                text / 1e6, Threads());

    // Peak resident growth of building one index, in a child process, over
    // a child that only opens the configuration.
    auto childPeak = [&](bool build) {
        return kesta::bench::ChildPeakMiB([&] {
            kesta::MDObTree tree;
            kesta::CaptionTree captions;
            tree.Open(d.file, &captions);
            std::unique_ptr<kesta::ConfigIndex> index;
            if (build) index = kesta::ConfigIndex::Build(tree);
        });
    };
    const double opened = childPeak(false), built = childPeak(true);

    const int rc = kesta::bench::RunWithRatios(argc, argv,
                                               {{"BuildIndex", "Floor_InflateParallel", 1.3},
                                                {"BuildIndex_OneThread", "Floor_InflateOneThread", 0},
                                                {"BuildIndexWithModel", "BuildIndex", 0},
                                                {"SearchWord", "Floor_PlainScan", 2.0},
                                                {"SearchRegex", "Floor_PlainScan", 0}});
    std::printf("ratio index memory / module text: %.2f (goal <= 2.00)%s; its model besides: %.2f\n",
                held / text, held / text <= 2.0 ? "" : "  NOT MET", modelled / text);
    std::printf("peak memory of building the index over opening only: %.1f MiB for %.1f MiB of text "
                "(%.2f)\n",
                built - opened, text / 1048576.0, (built - opened) / (text / 1048576.0));
    std::printf("schemas made by the searches: none asked for (labels come on demand)\n");
    std::error_code ec;
    fs::remove_all(d.dir, ec);
    return rc;
}
