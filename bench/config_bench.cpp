// Opening a generated configuration of 5,000 metadata objects (about 22,000
// compound file elements, 6,000 modules), against floors measured in the same
// run: reading the file's bytes and libgsf walking it, zlib inflating the same
// module streams for the check of every module. Peak memory of one opening and
// one export is measured in a child process each; the export's times are in
// export_bench.
#include "GeneratedConfiguration.h"
#include "ModuleGenerator.h"
#include "RatioReporter.h"

#include "config/CaptionTree.h"
#include "config/MDObTree.h"
#include "config/ModuleExport.h"
#include "platform/Cp1251.h"

#include "CompoundWriter.h"

#include <gsf/gsf.h>
#include <zlib.h>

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
    if (!kesta::bench::WriteGeneratedConfiguration(g.file, error, kObjects)) {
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
void Floor_ReadFileBytes(benchmark::State& state) {
    const std::string& file = Data().file;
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

void Open(benchmark::State& state) {
    NullSink sink;
    size_t nodes = 0, records = 0, leaves = 0;
    for (auto _ : state) {
        kesta::MDObTree tree;
        tree.Open(Data().file, &sink);
        nodes = tree.nodes.size();
        records = tree.objects.size();
        leaves = tree.leaves.size();
    }
    state.counters["elements"] = static_cast<double>(nodes - 1);
    state.counters["records"] = static_cast<double>(records);
    state.counters["leaves"] = static_cast<double>(leaves);
}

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
BENCHMARK(Floor_InflateModules)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(OpenAndCheckModules)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Peak resident size of a child process that runs `work` once, in MiB; and
// the same for a child that does nothing, to subtract.
template <class Work> double ChildPeakMiB(Work work) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        work();
        const double peak = kesta::bench::PeakMemoryMiB();
        if (write(pipeFds[1], &peak, sizeof peak) != sizeof peak) _exit(1);
        _exit(0);
    }
    close(pipeFds[1]);
    double peak = -1;
    if (read(pipeFds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
    close(pipeFds[0]);
    waitpid(pid, nullptr, 0);
    return peak;
}

} // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/kesta-config-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    Generated& g = Data();
    g.dir = pattern;
    g.file = g.dir + "/1cv7.md";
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
        kesta::MDObTree tree;
        tree.Walk(g.file);
        for (const auto& node : tree.nodes) {
            if (!node->isModuleStream) continue;
            std::string packed(node->size, '\0');
            uint64_t got = 0;
            node->stream->Read(packed.data(), node->size, got);
            g.packedModules.push_back(std::move(packed));
            const kesta::mdextract text(node->stream.get(), node->size, false);
            g.textBytes += text.length;
            g.largestText = std::max<size_t>(g.largestText, text.length);
        }
    }
    std::printf("configuration: %s, %.1f MB, %zu modules, %.1f MB of module text\n", g.file.c_str(),
                static_cast<double>(fs::file_size(g.file)) / 1e6, g.packedModules.size(),
                static_cast<double>(g.textBytes) / 1e6);

    const double idle = ChildPeakMiB([] {});
    const double open = ChildPeakMiB([&] {
        NullSink sink;
        kesta::MDObTree tree;
        tree.Open(g.file, &sink);
    });
    const double exported = ChildPeakMiB([&] {
        kesta::MDObTree tree;
        kesta::CaptionTree captions;
        tree.Open(g.file, &captions);
        kesta::ExportModules(tree, captions, g.dir + "/export-memory");
    });

    const int rc = kesta::bench::RunWithRatios(argc, argv,
                                               {{"Open", "Floor_ReadFileBytes", 4.0},
                                                {"Open", "Floor_ReadFileBytesWarm", 0},
                                                {"Open", "Floor_LibgsfWalk", 10.0, true},
                                                {"OpenAndCheckModules", "Floor_InflateModules", 0}});
    std::printf("peak memory over a child that does nothing (%.1f MiB): open %.1f MiB, "
                "open + export %.1f MiB\n",
                idle, open - idle, exported - idle);
    std::error_code ec;
    fs::remove_all(g.dir, ec);
    return rc;
}
