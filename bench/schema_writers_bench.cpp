// The schema's renderers on the schema of a generated 100,000-line module,
// each writing to a stream that copies what it is given into one reused
// buffer (as a pipe or the file cache would take it), against a floor that
// writes the schema's bytes as they are to the same stream. Each figure also
// shows its first (cold) run in "cold_ms".
#include "ModuleGenerator.h"
#include "RatioReporter.h"

#include "markup/SchemaWriters.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ostream>
#include <streambuf>

namespace {

using kesta::SchemaFormat;

const kesta::Schema& Marked() {
    static const kesta::Schema schema = kesta::MarkUpModule(kesta::bench::GenerateModule(100000), 15);
    return schema;
}

// Copies what it is given into a buffer of 64 KiB, over and over, and counts it.
class CountingBuffer : public std::streambuf {
public:
    size_t count = 0;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize done = 0; done < n;) {
            const size_t at = count % sizeof sink;
            const size_t piece = std::min(sizeof sink - at, static_cast<size_t>(n - done));
            std::memcpy(sink + at, s + done, piece);
            done += static_cast<std::streamsize>(piece);
            count += piece;
        }
        benchmark::DoNotOptimize(sink);
        return n;
    }
    int_type overflow(int_type c) override {
        const char ch = traits_type::to_char_type(c);
        xsputn(&ch, 1);
        return traits_type::not_eof(c);
    }

private:
    char sink[64 * 1024];
};

void Write(benchmark::State& state, SchemaFormat format) {
    const kesta::Schema& schema = Marked();
    const auto once = [&] {
        CountingBuffer buffer;
        std::ostream out(&buffer);
        kesta::WriteSchema(out, schema, format);
        return buffer.count;
    };
    const auto start = std::chrono::steady_clock::now();
    size_t written = once();
    state.counters["cold_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state) {
        written = once();
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * schema.text.size()));
    state.counters["out_MB"] = static_cast<double>(written) / 1e6;
}

void Floor_SchemaBytes(benchmark::State& state) { Write(state, SchemaFormat::Cp1251); }
void Utf8(benchmark::State& state) { Write(state, SchemaFormat::Utf8); }
void Ansi(benchmark::State& state) { Write(state, SchemaFormat::Ansi); }
void Json(benchmark::State& state) { Write(state, SchemaFormat::Json); }
void Rtf(benchmark::State& state) { Write(state, SchemaFormat::Rtf); }

BENCHMARK(Floor_SchemaBytes)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Utf8)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Ansi)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Json)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Rtf)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    return kesta::bench::RunWithRatios(argc, argv,
                                       {{"Utf8", "Floor_SchemaBytes", 0},
                                        {"Ansi", "Floor_SchemaBytes", 0},
                                        {"Json", "Floor_SchemaBytes", 0},
                                        {"Rtf", "Floor_SchemaBytes", 0}});
}
