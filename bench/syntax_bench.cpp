// The syntax tree of every module of the generated configuration (about
// 6,000 modules), against floors measured in the same run:
// - parsing every module on one thread, against marking the same texts up on
//   one thread (the markup engine is the least a reader of the language does);
// - parsing every module on all threads, the trees kept until all are done,
//   against building the configuration index of the same file on the same
//   threads (read, inflate, scan for lines and procedures);
// - the memory of the trees (tokens and nodes) against the module text;
// - the model of every module (parse, symbols, every name resolved, the
//   dialogs' formulas bound) on one thread against the markup engine, and
//   on all threads against the index build (which then reads the texts
//   only, as it does before it models them);
// - the memory the index keeps of the models against the module text. Texts are
// read beforehand; each warm loop prints beside it the time of its first,
// cold pass. Passes run in warm memory (freed blocks stay in the heap): in
// fresh memory, keeping the trees costs about twice as much again, as their
// pages are first touched.
#include "ConfigurationVersions.h"
#include "RatioReporter.h"

#include "analysis/ConfigurationContents.h"
#include "config/CaptionTree.h"
#include "config/MDObTree.h"
#include "index/CodeModel.h"
#include "index/ConfigIndex.h"
#include "language/SyntaxTree.h"
#include "markup/Schema.h"
#include "platform/Threads.h"

#include <cstdio>
#include <climits>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <unistd.h>

namespace {

using kesta::language::SyntaxTree;

struct Data {
    std::string file;
    std::unique_ptr<kesta::MDObTree> tree;
    kesta::CaptionTree captions;
    std::vector<std::string> texts;
    size_t textBytes = 0;
    double memoryRatio = 0;                    // the trees' bytes over the texts'
    std::unique_ptr<kesta::ConfigIndex> index; // read, not modelled: the model passes model it
};

Data& D() {
    static Data data;
    return data;
}

void Count(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * D().textBytes));
    state.counters["modules"] = static_cast<double>(D().texts.size());
}

void Floor_MarkUp(benchmark::State& state) {
    kesta::bench::RunColdThenWarm(state, [] {
        size_t schemaBytes = 0;
        for (const std::string& t : D().texts)
            schemaBytes += kesta::MarkUpModule(t, kesta::CodCursor::kMinGap).text.size();
        return schemaBytes;
    });
    Count(state);
}

void Parse(benchmark::State& state) {
    kesta::bench::RunColdThenWarm(state, [] {
        size_t nodes = 0;
        for (const std::string& t : D().texts) nodes += SyntaxTree::Parse(t).Nodes().size();
        return nodes;
    });
    Count(state);
}

kesta::IndexBuildOptions TextsOnly(unsigned threads) {
    kesta::IndexBuildOptions options;
    options.model = false;
    options.threads = threads;
    return options;
}

void Floor_BuildIndex(benchmark::State& state) {
    kesta::bench::RunColdThenWarm(
        state, [] { return kesta::ConfigIndex::Build(*D().tree, TextsOnly(0))->Modules().size(); });
    state.counters["threads"] = kesta::ThreadsFor(D().texts.size(), 0);
}

// Every tree is kept until the pass ends, as a model of the configuration
// would keep them.
void ParseAllThreads(benchmark::State& state) {
    kesta::bench::RunColdThenWarm(state, [] {
        std::vector<SyntaxTree> trees(D().texts.size());
        kesta::RunOnThreads(trees.size(), 0, [&](size_t i) { trees[i] = SyntaxTree::Parse(D().texts[i]); });
        return trees.size();
    });
    Count(state);
    state.counters["threads"] = kesta::ThreadsFor(D().texts.size(), 0);
    state.counters["memory_x_text"] = D().memoryRatio;
}

// What the index does after reading the texts, and what F12, usages and
// refs then answer from.
void Model(benchmark::State& state) {
    kesta::bench::RunColdThenWarm(state, [] { return D().index->BuildModels(1) ? 1 : 0; });
    Count(state);
}

void ModelAllThreads(benchmark::State& state) {
    kesta::bench::RunColdThenWarm(state, [] { return D().index->BuildModels(0) ? 1 : 0; });
    Count(state);
    state.counters["threads"] = kesta::ThreadsFor(D().texts.size(), 0);
}

BENCHMARK(Floor_MarkUp)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Parse)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Floor_BuildIndex)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(ParseAllThreads)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(Model)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(ModelAllThreads)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Warm loops run in warm memory: freed blocks stay in the heap instead of
    // going back to the system, so a pass that keeps its trees reuses the
    // pages of the pass before (the first pass, in fresh memory, is the cold
    // figure).
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    char pattern[] = "/tmp/kesta-syntax-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    Data& d = D();
    d.file = std::string(pattern) + "/1cv7.md";
    kesta::bench::WriteConfigurationVersion(d.file, {});
    d.tree = std::make_unique<kesta::MDObTree>();
    d.tree->Open(d.file, &d.captions);
    {
        kesta::ConfigurationContents contents = kesta::ReadConfigurationContents(*d.tree, d.captions);
        for (const kesta::ModuleEntry& m : contents.modules) {
            d.textBytes += m.text.size();
            d.texts.emplace_back(m.text);
        }
    }

    // The model's memory: every module's tokens and nodes, over its text.
    size_t held = 0, tokens = 0, tokenBytes = 0, nodes = 0, nodeBytes = 0, problems = 0;
    double worst = 0;
    for (const std::string& t : d.texts) {
        const SyntaxTree tree = SyntaxTree::Parse(t);
        held += tree.MemoryBytes();
        tokens += tree.Tokens().size();
        tokenBytes += tree.Tokens().MemoryBytes();
        nodes += tree.Nodes().size();
        nodeBytes += tree.Nodes().MemoryBytes();
        problems += tree.Problems().size();
        if (!t.empty())
            worst = std::max(worst, static_cast<double>(tree.MemoryBytes()) / static_cast<double>(t.size()));
    }
    std::printf("configuration: %zu modules, %.1f MB of module text, %u threads; %zu tokens, %zu nodes, "
                "%zu syntax errors\n",
                d.texts.size(), static_cast<double>(d.textBytes) / 1e6, kesta::ThreadsFor(d.texts.size(), 0),
                tokens, nodes, problems);

    const double ratio = static_cast<double>(held) / static_cast<double>(d.textBytes);
    d.memoryRatio = ratio;
    d.index = kesta::ConfigIndex::Build(*d.tree, TextsOnly(0));
    d.index->BuildModels(0);
    size_t modelBytes = 0, uses = 0, formulas = 0;
    for (const kesta::IndexedModule& m : d.index->Modules())
        if (m.model) {
            modelBytes += m.model->MemoryBytes();
            uses += m.model->uses.size();
            formulas += m.model->formulas.size();
        }
    std::printf("model: %zu names resolved, %zu in dialog formulas\n", uses, formulas);
    const int rc = kesta::bench::RunWithRatios(argc, argv,
                                               {{"Parse", "Floor_MarkUp", 2.0},
                                                {"ParseAllThreads", "Floor_BuildIndex", 1.5},
                                                {"Model", "Floor_MarkUp", 2.0},
                                                {"ModelAllThreads", "Floor_BuildIndex", 1.5}});
    std::printf(
        "ratio model memory (symbols, resolved names, formulas) / module text: %.2f (goal <= 4.00)%s\n",
        static_cast<double>(modelBytes) / static_cast<double>(d.textBytes),
        static_cast<double>(modelBytes) <= 4.0 * static_cast<double>(d.textBytes) ? "" : "  NOT MET");

    std::printf("ratio syntax tree memory / module text: %.2f (goal <= 4.00)%s; the worst module %.2f\n",
                ratio, ratio <= 4.0 ? "" : "  NOT MET", worst);
    const double text = static_cast<double>(d.textBytes);
    std::printf(
        "of which tokens %.2f (%.2f bytes each), nodes %.2f (%.2f bytes each)\n",
        static_cast<double>(tokenBytes) / text, static_cast<double>(tokenBytes) / static_cast<double>(tokens),
        static_cast<double>(nodeBytes) / text, static_cast<double>(nodeBytes) / static_cast<double>(nodes));
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return rc;
}
