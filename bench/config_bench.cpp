// Opening a generated configuration of 5,000 metadata objects (about 22,000
// compound file elements, 6,000 modules), against floors measured in the same
// run: reading the file's bytes and libgsf walking it, zlib inflating the same
// module streams for the check of every module. Opening is measured again on a
// dense variant (the same elements and records, modules cut to a tenth),
// against its bytes and against a floor that also writes one plain record per
// element and record; and each opening once more cold, the first in a fresh
// process. Peak memory of one opening and one export is measured in a child
// process each; the export's times are in export_bench.
#include "ChildProcess.h"
#include "GeneratedConfiguration.h"
#include "ModuleGenerator.h"
#include "PackedModules.h"
#include "RatioReporter.h"

#include "config/CaptionTree.h"
#include "config/MDObTree.h"
#include "config/ModuleExport.h"
#include "platform/Cp1251.h"

#include "CompoundWriter.h"

#include <gsf/gsf.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kObjects = kesta::bench::kGeneratedObjects;

struct Generated {
    std::string dir;
    std::string file;
    // The same objects and metadata with every module cut to a tenth: a
    // configuration with many elements and records for its bytes, as those
    // with many objects and little code are.
    std::string denseFile;
    // What an opening of each must make beyond reading it: the count of its
    // elements, records and leaves, and its metadata text.
    struct Shape {
        size_t records = 0;
        std::string metadata;
    } shape, denseShape;
    std::vector<std::string> packedModules; // every module stream, for the inflate floor
    size_t textBytes = 0;
    size_t largestText = 0;
};

Generated& Data() {
    static Generated data;
    return data;
}

void Generate(Generated& g) {
    std::string error;
    if (!kesta::bench::WriteGeneratedConfiguration(g.file, error, kObjects) ||
        !kesta::bench::WriteGeneratedConfiguration(
            g.denseFile, error, kObjects, [](std::string& text) { text.resize(text.size() / 10); })) {
        std::fprintf(stderr, "config_bench: %s\n", error.c_str());
        std::exit(1);
    }
}

class NullSink : public kesta::TreeSink {
public:
    void Clear() override {}
    Node Add(Node, std::string_view, kesta::MDObj*, int, int) override { return this; }
};

// Reading the whole file into memory, as a program that loads it does: a new
// buffer each time.
void ReadFileBytes(benchmark::State& state, const std::string& file) {
    const size_t size = fs::file_size(file);
    for (auto _ : state) {
        std::unique_ptr<char[]> buffer(new char[size]);
        std::FILE* f = std::fopen(file.c_str(), "rb");
        const size_t got = std::fread(buffer.get(), 1, size, f);
        std::fclose(f);
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void Floor_ReadFileBytes(benchmark::State& state) { ReadFileBytes(state, Data().file); }
void Floor_ReadFileBytes_Dense(benchmark::State& state) { ReadFileBytes(state, Data().denseFile); }

// The file read as above, and the least that opening must add whatever the
// file's bytes: one plain 64-byte record written for every element, metadata
// record and module leaf, into fresh memory each time, and one pass over the
// metadata text that finds its braces. No names, no lookups, no tree.
void ReadFileAndRecords(benchmark::State& state, const std::string& file, const Generated::Shape& shape) {
    struct Record {
        uint64_t fields[8];
    };
    const size_t size = fs::file_size(file);
    for (auto _ : state) {
        std::unique_ptr<char[]> buffer(new char[size]);
        std::FILE* f = std::fopen(file.c_str(), "rb");
        const size_t got = std::fread(buffer.get(), 1, size, f);
        std::fclose(f);
        std::unique_ptr<Record[]> records(new Record[shape.records]);
        for (size_t i = 0; i < shape.records; ++i) records[i] = Record{{i, got, 0, 0, 0, 0, 0, 0}};
        size_t braces = 0;
        const char* text = shape.metadata.data();
        const char* end = text + shape.metadata.size();
        for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, '{', end - p))); ++p)
            ++braces;
        benchmark::DoNotOptimize(records.get());
        benchmark::DoNotOptimize(braces);
    }
}

void Floor_ReadFileAndRecords(benchmark::State& state) {
    ReadFileAndRecords(state, Data().file, Data().shape);
}
void Floor_ReadFileAndRecords_Dense(benchmark::State& state) {
    ReadFileAndRecords(state, Data().denseFile, Data().denseShape);
}

// The same into one buffer kept from the first read: the copy alone.
void Floor_ReadFileBytesWarm(benchmark::State& state) {
    const std::string& file = Data().file;
    std::vector<char> buffer(fs::file_size(file));
    for (auto _ : state) {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}

size_t GsfWalk(GsfInfile* storage) {
    size_t elements = 0;
    const int n = gsf_infile_num_children(storage);
    for (int i = 0; i < n; ++i) {
        GsfInput* child = gsf_infile_child_by_index(storage, i);
        if (!child) continue;
        ++elements;
        if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0)
            elements += GsfWalk(GSF_INFILE(child));
        g_object_unref(child);
    }
    return elements;
}

void Floor_LibgsfWalk(benchmark::State& state) {
    size_t elements = 0;
    for (auto _ : state) {
        GsfInput* input = gsf_input_stdio_new(Data().file.c_str(), nullptr);
        GsfInfile* root = gsf_infile_msole_new(input, nullptr);
        elements = GsfWalk(root);
        g_object_unref(root);
        g_object_unref(input);
    }
    state.counters["elements"] = static_cast<double>(elements);
}

void OpenFile(benchmark::State& state, const std::string& file) {
    NullSink sink;
    size_t nodes = 0, records = 0, leaves = 0;
    for (auto _ : state) {
        kesta::MDObTree tree;
        tree.Open(file, &sink);
        nodes = tree.nodes.size();
        records = tree.objects.size();
        leaves = tree.leaves.size();
    }
    state.counters["elements"] = static_cast<double>(nodes - 1);
    state.counters["records"] = static_cast<double>(records);
    state.counters["leaves"] = static_cast<double>(leaves);
}

void Open(benchmark::State& state) { OpenFile(state, Data().file); }
void Open_Dense(benchmark::State& state) { OpenFile(state, Data().denseFile); }

// What the window does on opening: the walk and the tree, then every module
// read and inflated once to find what is damaged (and dropped again).
void OpenAndCheckModules(benchmark::State& state) {
    NullSink sink;
    size_t damaged = 0;
    for (auto _ : state) {
        kesta::MDObTree tree;
        tree.Open(Data().file, &sink);
        tree.CheckModules();
        damaged = tree.damage.size();
    }
    if (damaged != 0) state.SkipWithError("the generated configuration reads as damaged");
}

void Floor_InflateModules(benchmark::State& state) {
    std::vector<char> out(Data().largestText + 1);
    for (auto _ : state) {
        size_t total = 0;
        for (const std::string& packed : Data().packedModules) {
            z_stream zs{};
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
            zs.avail_in = static_cast<uInt>(packed.size());
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = static_cast<uInt>(out.size());
            inflateInit2(&zs, -15);
            inflate(&zs, Z_FINISH);
            total += zs.total_out;
            inflateEnd(&zs);
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["modules"] = static_cast<double>(Data().packedModules.size());
    state.counters["text_MB"] = static_cast<double>(Data().textBytes) / 1e6;
}

BENCHMARK(Floor_ReadFileBytes)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Floor_ReadFileBytesWarm)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Floor_LibgsfWalk)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Open)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Floor_ReadFileAndRecords)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Floor_ReadFileBytes_Dense)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Floor_ReadFileAndRecords_Dense)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Open_Dense)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Floor_InflateModules)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(OpenAndCheckModules)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/kesta-config-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    Generated& g = Data();
    g.dir = pattern;
    g.file = g.dir + "/1cv7.md";
    g.denseFile = g.dir + "/dense.md";
    // Generated in a child process, so that the writer's memory does not
    // count in the peaks below; the floors' inputs are made again here.
    const pid_t pid = fork();
    if (pid == 0) {
        Generate(g);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    {
        // The packed modules again, from the file, for the inflate floor.
        kesta::bench::PackedModules packed = kesta::bench::ReadPackedModules(g.file);
        g.packedModules = std::move(packed.modules);
        g.textBytes = packed.textBytes;
        g.largestText = packed.largestText;
    }
    std::printf("configuration: %s, %.1f MB, %zu modules, %.1f MB of module text\n", g.file.c_str(),
                static_cast<double>(fs::file_size(g.file)) / 1e6, g.packedModules.size(),
                static_cast<double>(g.textBytes) / 1e6);
    std::printf("dense configuration (modules cut to a tenth): %s, %.1f MB\n", g.denseFile.c_str(),
                static_cast<double>(fs::file_size(g.denseFile)) / 1e6);

    const double idle = kesta::bench::ChildPeakMiB([] {});
    const double open = kesta::bench::ChildPeakMiB([&] {
        NullSink sink;
        kesta::MDObTree tree;
        tree.Open(g.file, &sink);
    });
    const double exported = kesta::bench::ChildPeakMiB([&] {
        kesta::MDObTree tree;
        kesta::CaptionTree captions;
        tree.Open(g.file, &captions);
        kesta::ExportModules(tree, captions, g.dir + "/export-memory");
    });

    // Cold figures: the first opening, and the first read of the file, in a
    // fresh process each (the file itself is in the page cache for both).
    auto coldRead = [](const std::string& file) {
        return kesta::bench::ColdMilliseconds([&] {
            const size_t size = fs::file_size(file);
            std::unique_ptr<char[]> buffer(new char[size]);
            std::FILE* f = std::fopen(file.c_str(), "rb");
            const size_t got = f ? std::fread(buffer.get(), 1, size, f) : 0;
            if (f) std::fclose(f);
            benchmark::DoNotOptimize(got);
        });
    };
    auto coldOpen = [](const std::string& file) {
        return kesta::bench::ColdMilliseconds([&] {
            NullSink sink;
            kesta::MDObTree tree;
            tree.Open(file, &sink);
        });
    };
    const double cold[][2] = {{coldOpen(g.file), coldRead(g.file)},
                              {coldOpen(g.denseFile), coldRead(g.denseFile)}};

    // Made after the peaks, so that the children above inherit none of it.
    for (auto [file, shape] : {std::pair{&g.file, &g.shape}, std::pair{&g.denseFile, &g.denseShape}}) {
        NullSink sink;
        kesta::MDObTree tree;
        tree.Open(*file, &sink);
        shape->records = tree.nodes.size() + tree.objects.size() + tree.leaves.size();
        if (tree.metadataNode && tree.metadataNode->LoadText() > 0) {
            uint32_t length = 0;
            const char* text = tree.metadataNode->extractor->GetText(nullptr, &length);
            shape->metadata.assign(text, length);
        }
    }
    const int rc = kesta::bench::RunWithRatios(argc, argv,
                                               {{"Open", "Floor_ReadFileBytes", 4.0},
                                                {"Open", "Floor_ReadFileAndRecords", 0},
                                                // Its bytes sit in the cache: a figure to watch.
                                                {"Open_Dense", "Floor_ReadFileBytes_Dense", 0},
                                                {"Open_Dense", "Floor_ReadFileAndRecords_Dense", 4.0},
                                                {"Open", "Floor_ReadFileBytesWarm", 0},
                                                {"Open", "Floor_LibgsfWalk", 10.0, true},
                                                {"OpenAndCheckModules", "Floor_InflateModules", 0}});
    const char* names[][2] = {{"Open", "Floor_ReadFileBytes"}, {"Open_Dense", "Floor_ReadFileBytes_Dense"}};
    for (size_t i = 0; i < 2; ++i)
        std::printf("cold, first in a fresh process (best of 5): %s %.2f ms, %s %.2f ms, ratio %.2f (goal <= "
                    "4.00)%s\n",
                    names[i][0], cold[i][0], names[i][1], cold[i][1], cold[i][0] / cold[i][1],
                    cold[i][0] / cold[i][1] <= 4.0 ? "" : "  NOT MET");
    std::printf("peak memory over a child that does nothing (%.1f MiB): open %.1f MiB, "
                "open + export %.1f MiB\n",
                idle, open - idle, exported - idle);
    std::error_code ec;
    fs::remove_all(g.dir, ec);
    return rc;
}
