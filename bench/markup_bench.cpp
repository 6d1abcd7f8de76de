// The markup engine on a generated 100,000-line module, against a floor that
// finds every line end and lower-cases every byte by table in one pass.
#include "ModuleGenerator.h"
#include "RatioReporter.h"

#include "markup/Schema.h"
#include "platform/Cp1251.h"

namespace {

const std::string& Module() {
    static const std::string text = kesta::bench::GenerateModule(100000);
    return text;
}

void Floor_LineEndsAndLowerCase(benchmark::State& state) {
    const std::string& text = Module();
    std::string lower(text.size(), '\0');
    for (auto _ : state) {
        size_t lines = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            lines += c == '\r';
            lower[i] = static_cast<char>(kesta::cp1251::kLower[c]);
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(lower.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void MarkUp(benchmark::State& state) {
    const std::string& text = Module();
    size_t schemaBytes = 0;
    for (auto _ : state) {
        kesta::Schema schema = kesta::MarkUpModule(text, 15);
        schemaBytes = schema.text.size();
        benchmark::DoNotOptimize(schema.text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["schema_MB"] = static_cast<double>(schemaBytes) / 1e6;
    state.counters["module_MB"] = static_cast<double>(text.size()) / 1e6;
}

BENCHMARK(Floor_LineEndsAndLowerCase)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(MarkUp)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    return kesta::bench::RunWithRatios(argc, argv, {{"MarkUp", "Floor_LineEndsAndLowerCase", 3.0}});
}
