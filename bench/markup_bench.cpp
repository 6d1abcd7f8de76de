// The markup engine on two kinds of module: the generated one (shaped like
// real 7.7 modules, see ModuleGenerator.h) and one made of the sample
// configuration's code repeated, at 10,000, 100,000 and 1,000,000 lines.
//
// The floor does the least the task needs: it finds every line end, lower-
// cases every byte and writes an output of the schema's size (the lower-cased
// text, then blanks) into memory it allocates each time, as the engine does.
//
// Warm figures run the engine in this process. Cold figures run `kesta-cli
// schema --cp1251` as a fresh process writing into a new folder, against a
// fresh process of this program doing the floor's work on the same file (read
// the file, lower-case, write an output of the schema's size). The cold runs
// also give the command line's peak memory against its input plus schema.
#include "ModuleGenerator.h"
#include "RatioReporter.h"

#include "markup/Schema.h"
#include "platform/Cp1251.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr int kGap = 15;
const int kSizes[] = {10000, 100000, 1000000};

enum class Kind { Generated, Samples };
const char* Name(Kind kind) { return kind == Kind::Generated ? "generated" : "samples"; }

struct Module {
    std::string text;
    size_t schemaBytes = 0;
    std::string file; // the text on disk, for the cold runs
};

// This program's own path, for the processes it starts from itself.
std::string SelfPath() {
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("/proc/self/exe") : p.string();
}

fs::path WorkFolder() {
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("kesta-markup-bench-" + std::to_string(getpid()));
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

const Module& Get(Kind kind, int lines) {
    static std::map<std::pair<Kind, int>, Module> modules;
    Module& m = modules[{kind, lines}];
    if (m.text.empty()) {
        m.text = kind == Kind::Generated ? kesta::bench::GenerateModule(lines)
                                         : kesta::bench::SampleCodeModule(KESTA_SAMPLES, lines);
        m.schemaBytes = kesta::MarkUpModule(m.text, kGap).text.size();
        m.file = (WorkFolder() / (std::string(Name(kind)) + std::to_string(lines) + ".txt")).string();
        std::ofstream(m.file, std::ios::binary) << m.text;
    }
    return m;
}

// The floor's work: line ends counted, every byte lower-cased into `out`,
// which is then filled with blanks up to `outBytes`.
size_t FloorWork(std::string_view text, char* out, size_t outBytes) {
    size_t lines = 0;
    const size_t n = std::min(text.size(), outBytes);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        lines += c == '\r';
        out[i] = static_cast<char>(kesta::cp1251::kLower[c]);
    }
    std::memset(out + n, ' ', outBytes - n);
    return lines;
}

void Floor(benchmark::State& state, Kind kind, int lines) {
    const Module& m = Get(kind, lines);
    for (auto _ : state) {
        std::unique_ptr<char[]> out(new char[m.schemaBytes]);
        benchmark::DoNotOptimize(FloorWork(m.text, out.get(), m.schemaBytes));
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.text.size()));
}

void MarkUp(benchmark::State& state, Kind kind, int lines) {
    const Module& m = Get(kind, lines);
    for (auto _ : state) {
        kesta::Schema schema = kesta::MarkUpModule(m.text, kGap);
        benchmark::DoNotOptimize(schema.text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.text.size()));
    state.counters["module_MB"] = static_cast<double>(m.text.size()) / 1e6;
    state.counters["schema_MB"] = static_cast<double>(m.schemaBytes) / 1e6;
}

// Runs `args` as a fresh process with stdout into `out`; its peak resident
// size in bytes, or -1 when it failed. The process is started by a small
// launcher (this program in its --measured mode): the kernel counts the
// memory of the process that started a program into that program's peak, so
// the launcher must not be this large one.
long long RunProcess(const std::vector<std::string>& args, const std::string& out) {
    const std::string peakFile = out + ".peak";
    std::vector<std::string> all = {"/proc/self/exe", "--measured", peakFile, out};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    long long peak = -1;
    if (FILE* f = std::fopen(peakFile.c_str(), "r")) {
        if (std::fscanf(f, "%lld", &peak) != 1) peak = -1;
        std::fclose(f);
    }
    std::remove(peakFile.c_str());
    return peak;
}

// The launcher: runs argv[4...] with stdout into argv[3], writes its peak
// resident size into argv[2] and exits with its code.
int Measured(int argc, char** argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(argv[3], "wb", stdout)) _exit(126);
        execv(argv[4], argv + 4);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return 1;
    if (FILE* f = std::fopen(argv[2], "w")) {
        std::fprintf(f, "%lld\n", static_cast<long long>(usage.ru_maxrss) * 1024);
        std::fclose(f);
    }
    (void)argc;
    return WEXITSTATUS(status);
}

std::map<std::string, double>& PeakRatios() {
    static std::map<std::string, double> ratios;
    return ratios;
}

// One cold run per iteration, each into a folder made for it.
void Cold(benchmark::State& state, Kind kind, int lines, bool floor) {
    const Module& m = Get(kind, lines);
    long long peak = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = WorkFolder() / ("run" + std::to_string(run++) + (floor ? "f" : "c"));
        fs::create_directories(folder);
        const std::string out = (folder / "schema.txt").string();
        state.ResumeTiming();
        const long long bytes =
            floor ? RunProcess({SelfPath(), "--floor-process", m.file, std::to_string(m.schemaBytes)}, out)
                  : RunProcess({KESTA_CLI, "schema", "--cp1251", m.file}, out);
        state.PauseTiming();
        if (bytes < 0 || fs::file_size(out) != m.schemaBytes) {
            state.SkipWithError("the cold run failed or wrote a schema of another size");
            break;
        }
        peak = std::max(peak, bytes);
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    const double ratio = static_cast<double>(peak) / static_cast<double>(m.text.size() + m.schemaBytes);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_input_and_schema"] = ratio;
    if (!floor) PeakRatios()[std::string(Name(kind)) + "/" + std::to_string(lines)] = ratio;
}

// The floor's fresh process: read the file, lower-case it into an output of
// the schema's size, write that to stdout.
int FloorProcess(const char* path, const char* schemaBytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string text(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) return 1;
    const size_t size = std::stoull(schemaBytes);
    std::unique_ptr<char[]> out(new char[size]);
    FloorWork(text, out.get(), size);
    return std::fwrite(out.get(), 1, size, stdout) == size && std::fflush(stdout) == 0 ? 0 : 1;
}

void Register() {
    for (Kind kind : {Kind::Generated, Kind::Samples}) {
        for (int lines : kSizes) {
            const std::string suffix = std::string("/") + Name(kind) + "/" + std::to_string(lines);
            benchmark::RegisterBenchmark(("Floor" + suffix).c_str(), Floor, kind, lines)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(3);
            benchmark::RegisterBenchmark(("MarkUp" + suffix).c_str(), MarkUp, kind, lines)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(3);
        }
        for (int lines : {100000, 1000000}) {
            const std::string suffix = std::string("/") + Name(kind) + "/" + std::to_string(lines);
            benchmark::RegisterBenchmark(("ColdFloor" + suffix).c_str(), Cold, kind, lines, true)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1)
                ->Repetitions(3);
            benchmark::RegisterBenchmark(("ColdCli" + suffix).c_str(), Cold, kind, lines, false)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1)
                ->Repetitions(3);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--floor-process") == 0) return FloorProcess(argv[2], argv[3]);
    if (argc >= 5 && std::strcmp(argv[1], "--measured") == 0) return Measured(argc, argv);
    // Warm figures run in warm memory at every size: freed blocks stay in
    // the heap instead of going back to the system (cold figures are the
    // fresh processes).
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    for (Kind kind : {Kind::Generated, Kind::Samples})
        std::printf("%s module shape: %s\n", Name(kind),
                    kesta::bench::Describe(kesta::bench::MeasureShape(Get(kind, 100000).text)).c_str());
    Register();
    std::vector<kesta::bench::Ratio> ratios;
    for (const char* kind : {"generated", "samples"}) {
        const std::string k = kind;
        ratios.push_back({"MarkUp/" + k + "/100000", "Floor/" + k + "/100000", 3.0});
        ratios.push_back({"MarkUp/" + k + "/1000000", "Floor/" + k + "/1000000", 3.0});
        ratios.push_back({"ColdCli/" + k + "/1000000", "ColdFloor/" + k + "/1000000", 3.0});
        // Per line: the time at ten times the lines, divided by ten.
        ratios.push_back({"MarkUp/" + k + "/100000", "MarkUp/" + k + "/10000", 1.2, false, 10.0});
        ratios.push_back({"MarkUp/" + k + "/1000000", "MarkUp/" + k + "/100000", 1.2, false, 10.0});
        ratios.push_back({"ColdCli/" + k + "/1000000", "ColdCli/" + k + "/100000", 1.2, false, 10.0});
    }
    const int status = kesta::bench::RunWithRatios(argc, argv, ratios);
    // The goal is set at a million lines; at 100,000 the process's own few
    // megabytes weigh on the ratio.
    for (const auto& [name, ratio] : PeakRatios()) {
        const bool goal = name.find("/1000000") != std::string::npos;
        std::printf("peak memory of kesta-cli schema %s / (input + schema): %.2f%s%s\n", name.c_str(), ratio,
                    goal ? " (goal <= 1.50)" : "", goal && ratio > 1.5 ? "  NOT MET" : "");
    }
    std::error_code ec;
    fs::remove_all(WorkFolder(), ec);
    return status;
}
