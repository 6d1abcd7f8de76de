// Showing the coloured schema of a generated 100,000-line module in a text
// view, against a floor that shows the same schema text plainly in the same
// kind of view. Each figure includes the first paint of the view. The first
// ratio is the view's own cost; the second adds the markup of the module.
#include "ModuleGenerator.h"
#include "RatioReporter.h"

#include "markup/Schema.h"
#include "platform/Cp1251.h"
#include "platform/qt/TextView.h"

#include <QApplication>

#include <string>
#include <vector>

namespace {

constexpr kesta::SchemaPalette kFormats{};

const std::string& Module() {
    static const std::string text = kesta::bench::GenerateModule(100000);
    return text;
}

const kesta::Schema& MarkedUp() {
    static const kesta::Schema schema = kesta::MarkUpModule(Module(), 15);
    return schema;
}

// The view as the window holds a schema: bold font, no wrap, on screen.
kesta::TextView& View() {
    static kesta::TextView* view = [] {
        auto* v = new kesta::TextView;
        QFont font = v->font();
        font.setBold(true);
        v->setFont(font);
        v->resize(900, 700);
        v->show();
        return v;
    }();
    return *view;
}

void Floor_SetPlainText(benchmark::State& state) {
    const std::u16string utf16 = kesta::cp1251::ToUtf16(MarkedUp().text);
    const QString text = QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
    kesta::TextView& view = View();
    for (auto _ : state) {
        view.setPlainText(text);
        benchmark::DoNotOptimize(view.viewport()->grab());
    }
    state.counters["lines"] = view.document()->blockCount();
}

void ShowSchema(benchmark::State& state) {
    const kesta::Schema& schema = MarkedUp();
    kesta::TextView& view = View();
    for (auto _ : state) {
        view.SetSchema(schema.text, schema.runs, kFormats);
        benchmark::DoNotOptimize(view.viewport()->grab());
    }
    state.counters["runs"] = static_cast<double>(schema.runs.size());
}

void MarkUpAndShowSchema(benchmark::State& state) {
    kesta::TextView& view = View();
    for (auto _ : state) {
        const kesta::Schema schema = kesta::MarkUpModule(Module(), 15);
        view.SetSchema(schema.text, schema.runs, kFormats);
        benchmark::DoNotOptimize(view.viewport()->grab());
    }
}

// The markup alone, to read the last figure by.
void MarkUpOnly(benchmark::State& state) {
    for (auto _ : state) {
        const kesta::Schema schema = kesta::MarkUpModule(Module(), 15);
        benchmark::DoNotOptimize(schema.text.data());
    }
}

BENCHMARK(Floor_SetPlainText)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ShowSchema)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(MarkUpAndShowSchema)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(MarkUpOnly)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Whichever figure ran first would pay for growing the heap to the size
    // of a 100,000-line document: grow it once before any of them.
    View().SetSchema(MarkedUp().text, MarkedUp().runs, kFormats);
    View().viewport()->grab();
    View().ClearText();
    // Repetitions interleaved, so that a busy spell of the machine spreads
    // over all figures instead of falling on one.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    argc = static_cast<int>(args.size());
    argv = args.data();
    return kesta::bench::RunWithRatios(
        argc, argv,
        {{"ShowSchema", "Floor_SetPlainText", 1.3}, {"MarkUpAndShowSchema", "Floor_SetPlainText", 1.3}});
}
