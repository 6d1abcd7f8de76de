// Exporting every module of the generated configuration (5,000 objects, 6,000
// modules) as the command line's "export" does, on 1 and on 8 threads, each
// against floors run on the same number of threads by the same RunOnThreads:
//
// - Floor_Inflate: zlib inflates every module stream (held in memory) into a
//   buffer of each thread's own; nothing is written.
// - Floor_InflateAndWrite: both on each thread, item by item (module i
//   inflated, file i written): the least an export does.
// - Floor_WriteFiles: makes the export's folders and files with the very
//   bytes the export writes (each file one open, one write, one close),
//   without reading or inflating anything: what the file system costs.
//
// Every iteration writes into a new folder, its folders and files made inside
// the timing as the user's export makes them, on a memory file system
// (/dev/shm, "tmpfs") and on the disk (/tmp, "disk"); the folders are removed
// outside the timing. Each warm figure is followed by its cold one ("Cold/"):
// the same work once in a fresh process of this program, into a fresh folder,
// the process's setup (opening the configuration, loading the floor's input)
// left out of the time.
#include "GeneratedConfiguration.h"
#include "PackedModules.h"
#include "RatioReporter.h"

#include "config/CaptionTree.h"
#include "config/MDObTree.h"
#include "config/ModuleExport.h"
#include "config/mdextract.h"
#include "platform/Threads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const unsigned kThreads[] = {1, 8};

struct Folders {
    std::string work;      // on the disk
    std::string memory;    // on a memory file system, or the disk when there is none
    std::string file;      // the configuration
    std::string reference; // one export, read back for Floor_WriteFiles
};

Folders& Where() {
    static Folders folders;
    return folders;
}

const std::string& Base(const std::string& fsName) {
    return fsName == "tmpfs" ? Where().memory : Where().work;
}

using Packed = kesta::bench::PackedModules;

// Module i inflated into a buffer of the thread's own; its length.
size_t InflateOne(const Packed& p, size_t i) {
    thread_local std::vector<char> out;
    if (out.size() < p.largestText + 1) out.resize(p.largestText + 1);
    const std::string& packed = p.modules[i];
    z_stream zs{};
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    zs.avail_in = static_cast<uInt>(packed.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    inflateInit2(&zs, -15);
    inflate(&zs, Z_FINISH);
    inflateEnd(&zs);
    return zs.total_out;
}

size_t InflateAll(const Packed& p, unsigned threads) {
    std::atomic<size_t> total{0};
    kesta::RunOnThreads(
        p.modules.size(), threads,
        [&](size_t i) { total.fetch_add(InflateOne(p, i), std::memory_order_relaxed); }, 16);
    return total;
}

// What one export leaves: its folders (parents first) and its files with
// their bytes, relative to the export's folder.
struct Tree {
    std::vector<std::vector<std::string>> foldersByDepth;
    std::vector<std::pair<std::string, std::string>> files;
};

Tree ReadTree(const fs::path& dir) {
    Tree t;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string relative = fs::relative(e.path(), dir).string();
        if (e.is_directory()) {
            const size_t depth = static_cast<size_t>(std::count(relative.begin(), relative.end(), '/'));
            if (t.foldersByDepth.size() <= depth) t.foldersByDepth.resize(depth + 1);
            t.foldersByDepth[depth].push_back(relative);
        } else {
            std::string bytes(static_cast<size_t>(e.file_size()), '\0');
            std::FILE* f = std::fopen(e.path().c_str(), "rb");
            if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
            std::fclose(f);
            t.files.emplace_back(relative, std::move(bytes));
        }
    }
    return t;
}

// Writes `t` into the new folder `dir`; with `packed`, each thread also
// inflates module i as it writes file i.
bool WriteTree(const Tree& t, const std::string& dir, unsigned threads, const Packed* packed = nullptr) {
    if (::mkdir(dir.c_str(), 0755) != 0) return false;
    std::atomic<bool> ok{true};
    for (const auto& level : t.foldersByDepth)
        kesta::RunOnThreads(
            level.size(), threads,
            [&](size_t i) {
                if (::mkdir((dir + "/" + level[i]).c_str(), 0755) != 0) ok = false;
            },
            16);
    kesta::RunOnThreads(
        t.files.size(), threads,
        [&](size_t i) {
            if (packed && i < packed->modules.size()) benchmark::DoNotOptimize(InflateOne(*packed, i));
            const auto& [name, bytes] = t.files[i];
            const int fd = ::open((dir + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                ok = false;
            if (fd >= 0) ::close(fd);
        },
        16);
    return ok;
}

struct Opened {
    kesta::MDObTree tree;
    kesta::CaptionTree captions;
};

Opened& Configuration() {
    static Opened opened;
    static const bool open = (opened.tree.Open(Where().file, &opened.captions), true);
    (void)open;
    return opened;
}

// The count of files an export writes; 0 in the fresh processes, which do not check it.
size_t& ExpectedFiles() {
    static size_t files = 0;
    return files;
}

const Packed& PackedModules() {
    static const Packed packed = kesta::bench::ReadPackedModules(Where().file);
    return packed;
}

const Tree& Reference() {
    static const Tree tree = ReadTree(Where().reference);
    return tree;
}

// This program's own path, for the fresh processes it starts.
const std::string& SelfPath() {
    static const std::string path = fs::read_symlink("/proc/self/exe").string();
    return path;
}

// A folder name not used before in this run.
std::string FreshFolder(const std::string& base, const std::string& what) {
    static int run = 0;
    return base + "/" + what + "-" + std::to_string(run++);
}

enum class Work { Inflate, WriteFiles, InflateAndWrite, Export };
const char* Name(Work w) {
    switch (w) {
    case Work::Inflate: return "Floor_Inflate";
    case Work::WriteFiles: return "Floor_WriteFiles";
    case Work::InflateAndWrite: return "Floor_InflateAndWrite";
    case Work::Export: break;
    }
    return "Export";
}

// One run of `work` into `out` (nothing is written by the inflate floor);
// false when it failed.
bool RunOnce(Work work, unsigned threads, const std::string& out, std::string& error) {
    switch (work) {
    case Work::Inflate: benchmark::DoNotOptimize(InflateAll(PackedModules(), threads)); return true;
    case Work::WriteFiles:
    case Work::InflateAndWrite:
        if (!WriteTree(Reference(), out, threads, work == Work::InflateAndWrite ? &PackedModules() : nullptr))
            error = "the floor could not write its files";
        return error.empty();
    case Work::Export: {
        Opened& o = Configuration();
        const kesta::ExportReport report = kesta::ExportModules(o.tree, o.captions, out, threads);
        if (!report.errors.empty())
            error = report.errors.front();
        else if (ExpectedFiles() != 0 && report.files != ExpectedFiles())
            error = "the export wrote another count";
        return error.empty();
    }
    }
    return false;
}

void Warm(benchmark::State& state, Work work, unsigned threads, const std::string& fsName) {
    std::string error;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string out = FreshFolder(Base(fsName), Name(work));
        state.ResumeTiming();
        const bool ok = RunOnce(work, threads, out, error);
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(out, ec);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    if (work == Work::Inflate)
        state.counters["text_MB"] = static_cast<double>(PackedModules().textBytes) / 1e6;
}

// The cold figure: a fresh process of this program does the work once into
// a fresh folder and prints the milliseconds it took.
void Cold(benchmark::State& state, Work work, unsigned threads, const std::string& fsName) {
    for (auto _ : state) {
        const std::string out = FreshFolder(Base(fsName), std::string("cold-") + Name(work));
        const std::string command = "'" + SelfPath() + "' --cold " + std::to_string(static_cast<int>(work)) +
                                    " " + std::to_string(threads) + " '" + Where().file + "' '" +
                                    Where().reference + "' '" + out + "'";
        double ms = -1;
        if (std::FILE* p = popen(command.c_str(), "r")) {
            if (std::fscanf(p, "%lf", &ms) != 1) ms = -1;
            if (pclose(p) != 0) ms = -1;
        }
        std::error_code ec;
        fs::remove_all(out, ec);
        if (ms < 0) {
            state.SkipWithError("the cold run failed");
            break;
        }
        state.SetIterationTime(ms / 1000);
    }
}

// The fresh process: everything but the work itself is done before the clock
// starts.
int ColdProcess(char** argv) {
    const Work work = static_cast<Work>(std::atoi(argv[2]));
    const unsigned threads = static_cast<unsigned>(std::atoi(argv[3]));
    Where().file = argv[4];
    Where().reference = argv[5];
    if (work == Work::Inflate) PackedModules();
    if (work == Work::WriteFiles || work == Work::InflateAndWrite) Reference();
    if (work == Work::InflateAndWrite) PackedModules();
    if (work == Work::Export) Configuration();
    std::string error;
    const auto start = Clock::now();
    const bool ok = RunOnce(work, threads, argv[6], error);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!ok) {
        std::fprintf(stderr, "export_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("%.3f\n", ms);
    return 0;
}

std::string Label(Work work, const std::string& fsName, unsigned threads) {
    return std::string(Name(work)) + (work == Work::Inflate ? "" : "/" + fsName) +
           "/threads:" + std::to_string(threads);
}

void Register(std::vector<kesta::bench::Ratio>& ratios) {
    for (unsigned threads : kThreads) {
        const std::string t = std::to_string(threads);
        const std::string floor = Label(Work::Inflate, "", threads);
        benchmark::RegisterBenchmark(floor.c_str(), Warm, Work::Inflate, threads, std::string())
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(3);
        benchmark::RegisterBenchmark(("Cold/" + floor).c_str(), Cold, Work::Inflate, threads, std::string())
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(3);
        for (const std::string fsName : {"tmpfs", "disk"}) {
            for (Work work : {Work::WriteFiles, Work::InflateAndWrite, Work::Export}) {
                const std::string label = Label(work, fsName, threads);
                benchmark::RegisterBenchmark(label.c_str(), Warm, work, threads, fsName)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->Repetitions(3);
                benchmark::RegisterBenchmark(("Cold/" + label).c_str(), Cold, work, threads, fsName)
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Repetitions(3);
            }
            const std::string exported = Label(Work::Export, fsName, threads);
            const std::string written = Label(Work::WriteFiles, fsName, threads);
            const std::string both = Label(Work::InflateAndWrite, fsName, threads);
            for (const std::string cold : {"", "Cold/"}) {
                ratios.push_back({cold + exported, cold + floor, fsName == "tmpfs" ? 1.5 : 0});
                ratios.push_back({cold + exported, cold + written, 0});
                ratios.push_back({cold + exported, cold + both, 1.5});
            }
        }
    }
    for (const std::string fsName : {"tmpfs", "disk"})
        for (const std::string cold : {"", "Cold/"})
            ratios.push_back({cold + Label(Work::Export, fsName, 8), cold + Label(Work::Export, fsName, 1),
                              fsName == "tmpfs" ? 3.0 : 0, true});
    for (const std::string cold : {"", "Cold/"})
        ratios.push_back({cold + Label(Work::Inflate, "", 8), cold + Label(Work::Inflate, "", 1), 0, true});
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 7 && std::strcmp(argv[1], "--cold") == 0) return ColdProcess(argv);
    char pattern[] = "/tmp/kesta-export-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    Folders& where = Where();
    where.work = pattern;
    where.file = where.work + "/1cv7.md";
    where.reference = where.work + "/reference";
    char memoryPattern[] = "/dev/shm/kesta-export-bench-XXXXXX";
    where.memory = mkdtemp(memoryPattern) ? memoryPattern : where.work;
    // Generated and exported once in a child process, so that this process
    // starts each figure without their memory.
    const pid_t pid = fork();
    if (pid == 0) {
        std::string error;
        if (!kesta::bench::WriteGeneratedConfiguration(where.file, error)) {
            std::fprintf(stderr, "export_bench: %s\n", error.c_str());
            _exit(1);
        }
        Opened& o = Configuration();
        const kesta::ExportReport report = kesta::ExportModules(o.tree, o.captions, where.reference, 1);
        _exit(report.errors.empty() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    std::printf("export to %s (tmpfs) and %s (disk); configuration %s, %.1f MB, %zu modules, "
                "%.1f MB of module text\n",
                where.memory.c_str(), where.work.c_str(), where.file.c_str(),
                static_cast<double>(fs::file_size(where.file)) / 1e6, PackedModules().modules.size(),
                static_cast<double>(PackedModules().textBytes) / 1e6);
    ExpectedFiles() = PackedModules().modules.size();
    std::vector<kesta::bench::Ratio> ratios;
    Register(ratios);
    const int rc = kesta::bench::RunWithRatios(argc, argv, ratios);
    std::error_code ec;
    fs::remove_all(where.work, ec);
    if (where.memory != where.work) fs::remove_all(where.memory, ec);
    return rc;
}
