// An overview of a fragment with 10,000 hits in a 100,000-line schema,
// through the real window and overview panel: the search over the schema's
// bytes and the filling of the panel ("Обзор ДАЛЕЕ" from the first line).
// Its floor finds the same hits with the same first-letter prefilter and
// writes the same captions, and nothing more (no view, no panel). Stepping
// through all the entries in the panel is measured too, as a figure of its
// own; the cold figure is the first overview of a fresh window.
#include "IsolatedEnvironment.h"
#include "ModuleGenerator.h"
#include "RatioReporter.h"

#include "markup/ByteSearch.h"
#include "markup/Schema.h"
#include "navigation/BookM.h"
#include "navigation/TOKBottomDlg.h"
#include "platform/Cp1251.h"
#include "platform/qt/Registry.h"
#include "shell/TForm1.h"
#include "platform/qt/UserMessages.h"
#include "shell/SchemaView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kHits = 10000;

// 90,000 generated lines with a call of the marker after every ninth, and a
// comment naming it (in other letter case) on the first line, where the
// selection stands.
const std::string& Schema() {
    static const std::string text = [] {
        const std::string module = kesta::bench::GenerateModule(90000);
        const std::string marker = kesta::cp1251::FromUtf8("МаркерОбзора();");
        std::string withMarkers = kesta::cp1251::FromUtf8("// маркеробзора") + "\r\n";
        std::istringstream in(module);
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            withMarkers += line + "\n";
            if (++n % 9 == 0 && n / 9 <= kHits) withMarkers += marker + "\r\n";
        }
        return kesta::MarkUpModule(withMarkers, 15).text;
    }();
    return text;
}

kesta::SchemaView& View(const kesta::TForm1& form) {
    return *kesta::ControlOf<kesta::SchemaView>(form, "RichEdit5");
}

// The program started in the benchmarks' environment.
struct Window {
    kesta::IsolatedEnvironment environment;
    kesta::TForm1* form = nullptr;
    kesta::TOKBottomDlg* panel = nullptr;
    Window() {
        form = &environment.Start();
        panel = environment.windows.Panel();
        kesta::ControlOf<kesta::SchemaView>(*form, "RichEdit5")->SetText(Schema());
        QApplication::processEvents();
    }
    // The selection "маркеробзора" in the first line's comment.
    void Select() const {
        const std::string fragment = kesta::cp1251::FromUtf8("маркеробзора");
        const auto at =
            static_cast<int>(kesta::ControlOf<kesta::SchemaView>(*form, "RichEdit5")->Text().find(fragment));
        kesta::ControlOf<kesta::SchemaView>(*form, "RichEdit5")
            ->SetSelection(at, static_cast<int>(fragment.size()));
    }
};

Window& TheWindow() {
    static Window* window = new Window;
    return *window;
}

// The least an overview needs: the hits behind the selection, found with the
// same first-letter prefilter as the search (sixteen bytes at a time, then a
// full comparison), and the caption of each hit's entry (its line's index and
// text), the line counted as the scan goes.
void Floor_ScanAndCaptions(benchmark::State& state) {
    const std::string& text = View(*TheWindow().form).Text();
    const std::string fragment = kesta::cp1251::FromUtf8("маркеробзора");
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size(), n = fragment.size();
    const size_t from = text.find(fragment) + n; // behind the selection
    const char lower = fragment[0];
    char upper = lower;
    for (int c = 0; c < 256; ++c)
        if (c != static_cast<unsigned char>(lower) &&
            kesta::cp1251::Lower(static_cast<unsigned char>(c)) == static_cast<unsigned char>(lower))
            upper = static_cast<char>(c);
    size_t hits = 0;
    for (auto _ : state) {
        std::vector<QString> captions;
        int line = 0;
        size_t counted = 0, lineStart = 0;
        for (size_t i = from; i + n <= size; ++i) {
            i = kesta::FindEither(text.data(), i, size - n + 1, lower, upper);
            if (i + n > size) break;
            size_t k = 1;
            while (k < n && kesta::cp1251::Lower(bytes[i + k]) == static_cast<unsigned char>(fragment[k]))
                ++k;
            if (k < n) continue;
            if (i > 0 && kesta::cp1251::IsWordChar(bytes[i - 1])) continue;
            if (i + n < size && kesta::cp1251::IsWordChar(bytes[i + n])) continue;
            while (const void* cr = std::memchr(text.data() + counted, '\r', i - counted)) {
                ++line;
                counted = static_cast<size_t>(static_cast<const char*>(cr) - text.data()) + 1;
                lineStart = counted + 1;
            }
            counted = i;
            const void* cr = std::memchr(text.data() + i, '\r', size - i);
            const size_t end = cr ? static_cast<size_t>(static_cast<const char*>(cr) - text.data()) : size;
            captions.push_back(
                kesta::EntryCaption(false, line, std::string_view(text).substr(lineStart, end - lineStart)));
            i += n - 1;
        }
        hits = captions.size();
        benchmark::DoNotOptimize(captions.data());
    }
    state.counters["hits"] = static_cast<double>(hits);
}

void OverviewAfter(benchmark::State& state) {
    Window& w = TheWindow();
    QAction* after = kesta::ControlOf<QAction>(*w.form, "N6"); // "Обзор ДАЛЕЕ" of the selected schema
    for (auto _ : state) {
        w.Select();
        after->trigger();
        benchmark::DoNotOptimize(w.panel->grab());
    }
    state.counters["entries"] = w.panel->EntryCount();
}

// The first overview of a window just shown with its schema: a fresh window
// and panel for every run (built outside the timing).
void OverviewAfterCold(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto environment = std::make_unique<kesta::IsolatedEnvironment>();
        kesta::TForm1& form = environment->Start();
        kesta::TOKBottomDlg* panel = environment->windows.Panel();
        View(form).SetText(Schema());
        QApplication::processEvents();
        const std::string fragment = kesta::cp1251::FromUtf8("маркеробзора");
        View(form).SetSelection(static_cast<int>(View(form).Text().find(fragment)),
                                static_cast<int>(fragment.size()));
        QAction* after = kesta::ControlOf<QAction>(form, "N6");
        state.ResumeTiming();
        after->trigger();
        benchmark::DoNotOptimize(panel->grab());
        state.PauseTiming();
        state.counters["entries"] = panel->EntryCount();
        environment->End();
        environment.reset();
        state.ResumeTiming();
    }
}

// Choosing every entry in turn, as the arrow keys do: the schema view moves
// to each place and the labels follow.
void StepThroughEntries(benchmark::State& state) {
    Window& w = TheWindow();
    w.Select();
    kesta::ControlOf<QAction>(*w.form, "N6")->trigger();
    const int count = w.panel->EntryCount();
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            w.panel->ComboBox1->setCurrentIndex(i);
            w.panel->ComboBox1Select();
        }
        benchmark::DoNotOptimize(View(*w.form).SelStart());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(Floor_ScanAndCaptions)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(OverviewAfter)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(OverviewAfterCold)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(StepThroughEntries)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TheWindow(); // the window and its schema, before any figure
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    argc = static_cast<int>(args.size());
    argv = args.data();
    return kesta::bench::RunWithRatios(
        argc, argv,
        {{"OverviewAfter", "Floor_ScanAndCaptions", 3.0}, {"OverviewAfterCold", "Floor_ScanAndCaptions", 0}});
}
