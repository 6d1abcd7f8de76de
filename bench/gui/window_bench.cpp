// The window on the user's path, on the generated 5,000-object configuration:
// start (the main window built, its first page shown), open (the metadata
// tree shown; then every module text checked for damage, off the window's
// thread), a click on the largest module (its preview shown) and a double
// click on the preview (its schema and procedure list shown). Each step
// against a floor measured in the same run, on the same threads:
//   start   - a bare QMainWindow with six empty pages, shown;
//   tree    - the command line's `tree` work: the opening into the caption
//             tree and its lines, as printed, written to memory;
//   check   - the tree work, then every module stream read once (in turn,
//             under one lock) and inflated, on as many threads as the
//             window's reading of the modules uses;
//   preview - the module's text shown in one plain text view;
//   schema  - the module marked up, the schema shown in one plain text view
//             and the procedures put in one list.
// The loops are warm (the module's text is inflated on the first click only,
// as in the window); the cold figure of each step - its first run in this
// process - is printed before them.
#include "GeneratedConfiguration.h"
#include "IsolatedEnvironment.h"
#include "RatioReporter.h"

#include "config/CaptionTree.h"
#include "config/MDObTree.h"
#include "config/ModuleAddress.h"
#include "markup/Schema.h"
#include "navigation/BookmarkComboBox.h"
#include "platform/Cp1251.h"
#include "platform/qt/Registry.h"
#include "platform/qt/TextView.h"
#include "shell/CaptionTreeModel.h"
#include "shell/ProgramStart.h"
#include "shell/SchemaView.h"
#include "shell/TForm1.h"
#include "platform/qt/UserMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using kesta::TForm1;

struct Setup {
    kesta::IsolatedEnvironment environment;
    std::string file;
};

Setup& TheSetup() {
    static Setup* setup = [] {
        auto* s = new Setup;
        s->file = QFile::encodeName(s->environment.temp.filePath(QStringLiteral("1cv7.md"))).toStdString();
        std::string error;
        if (!kesta::bench::WriteGeneratedConfiguration(s->file, error)) {
            std::fprintf(stderr, "window_bench: %s\n", error.c_str());
            std::exit(1);
        }
        return s;
    }();
    return *setup;
}

QString File() { return QFile::decodeName(TheSetup().file.c_str()); }

void Settle(QWidget* shown) {
    QApplication::processEvents();
    shown->repaint();
}

// --- start ------------------------------------------------------------------

// The program's start (StartProgram) in the benchmarks' environment.
kesta::ProgramWindows StartWindow() {
    TheSetup();
    kesta::ProgramWindows windows = kesta::StartProgram(kesta::StartUp{{}, false});
    Settle(windows.main.get());
    return windows;
}

std::unique_ptr<QMainWindow> StartBareWindow() {
    auto window = std::make_unique<QMainWindow>();
    auto* pages = new QTabWidget(window.get());
    for (int i = 0; i < 6; ++i) pages->addTab(new QWidget, QStringLiteral("страница %1").arg(i));
    window->setCentralWidget(pages);
    window->resize(750, 507);
    window->show();
    Settle(window.get());
    return window;
}

// For comparison only: the bare window with the widgets the first page
// shows (the tree, the preview, the list, the line, seven buttons, the
// status bar's panels) under the tabs' style sheet, and eight empty pages.
std::unique_ptr<QMainWindow> StartFirstPageWindow() {
    auto window = std::make_unique<QMainWindow>();
    auto* pages = new QTabWidget(window.get());
    pages->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 7px; }"));
    auto* first = new QWidget;
    auto* right = new QVBoxLayout;
    right->addWidget(new QPlainTextEdit(first), 3);
    right->addWidget(new QListWidget(first), 2);
    auto* line = new QHBoxLayout;
    line->addWidget(new QPushButton(QStringLiteral("Открыть"), first));
    line->addWidget(new QLineEdit(first), 1);
    line->addWidget(new QPushButton(QStringLiteral("Сравнить с…"), first));
    right->addLayout(line);
    auto* buttons = new QHBoxLayout;
    for (int i = 0; i < 5; ++i)
        buttons->addWidget(new QPushButton(first->style()->standardIcon(QStyle::SP_MediaPlay),
                                           QStringLiteral("кнопка %1").arg(i), first));
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(first);
    auto* tree = new QTreeView(first);
    tree->setFixedWidth(229);
    layout->addWidget(tree);
    layout->addLayout(right, 1);
    pages->addTab(first, QStringLiteral("Выбор"));
    for (int i = 1; i < 9; ++i) pages->addTab(new QWidget, QStringLiteral("страница %1").arg(i));
    window->setCentralWidget(pages);
    for (int i = 0; i < 3; ++i)
        window->statusBar()->addWidget(new QLabel(window->statusBar()), i == 2 ? 1 : 0);
    window->resize(750, 507);
    window->show();
    Settle(window.get());
    return window;
}

void StartFirstPageOnly(benchmark::State& state) {
    for (auto _ : state) {
        auto window = StartFirstPageWindow();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

void Floor_StartBareWindow(benchmark::State& state) {
    for (auto _ : state) {
        auto window = StartBareWindow();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

void Start(benchmark::State& state) {
    for (auto _ : state) {
        auto windows = StartWindow();
        state.PauseTiming();
        windows.Close();
        state.ResumeTiming();
    }
}

// --- open to tree shown --------------------------------------------------------

// The lines `kesta-cli tree` prints of an opened tree, written to memory.
size_t TreeLines(const kesta::MDObTree& tree, const kesta::CaptionTree& captions) {
    std::string out;
    captions.ForEach([&](const kesta::CaptionTree::Item& item, int level) {
        out.append(2 * static_cast<size_t>(std::min(level, 100)), ' ');
        kesta::cp1251::AppendUtf8(out, item.caption);
        if (item.data)
            if (auto address = kesta::ModuleAddress::OfLeaf(tree, *item.data))
                out += " [" + address->ToString() + "]";
        out += '\n';
    });
    return out.size();
}

// What `kesta-cli tree` does but the writing to its output.
size_t TreeWork() {
    kesta::CaptionTree captions;
    kesta::MDObTree tree;
    tree.Open(TheSetup().file, &captions);
    return TreeLines(tree, captions);
}

// The tree work, then every module stream of the configuration read once and
// inflated: reads in turn under one lock, inflating side by side, on as many
// threads as the window's reading of the modules takes.
size_t TreeAndModulesWork() {
    kesta::CaptionTree captions;
    kesta::MDObTree tree;
    tree.Open(TheSetup().file, &captions);
    size_t bytes = TreeLines(tree, captions);
    std::vector<const kesta::MDNod*> streams;
    std::vector<uint32_t> sizes;
    for (const int32_t n : tree.moduleNumbers) {
        const kesta::ModuleSlots* slot = tree.slots.Find(n);
        if (!slot) continue;
        for (kesta::MDNod* node : {slot->moduleText, slot->formModule, slot->documentModule,
                                   slot->description, slot->groupFormModule})
            if (node && node->IsStream()) {
                streams.push_back(node);
                sizes.push_back(node->size);
            }
    }
    std::mutex readLock;
    std::atomic<size_t> next{0}, inflated{0};
    auto work = [&] {
        std::vector<char> in, out;
        for (size_t i; (i = next.fetch_add(1)) < streams.size();) {
            in.resize(sizes[i]);
            uint64_t got = 0;
            {
                std::lock_guard lock(readLock);
                kesta::storage::ElementStream data = streams[i]->Data();
                data.Read(in.data(), in.size(), got);
            }
            out.resize(std::max<size_t>(4096, 16 * got));
            z_stream zs{};
            zs.next_in = reinterpret_cast<Bytef*>(in.data());
            zs.avail_in = static_cast<uInt>(got);
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = static_cast<uInt>(out.size());
            inflateInit2(&zs, -15);
            inflate(&zs, Z_FINISH);
            inflated += zs.total_out;
            inflateEnd(&zs);
        }
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    return bytes + inflated;
}

void Floor_CheckWork(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(TreeAndModulesWork());
}

void Floor_TreeWork(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) bytes = TreeWork();
    state.counters["bytes"] = static_cast<double>(bytes);
}

TForm1& Window() {
    static auto* windows = new kesta::ProgramWindows(StartWindow());
    return *windows->main;
}

void OpenToTree(TForm1& f) {
    f.OpenConfiguration(File());
    Settle(kesta::ControlOf<QTreeView>(f, "TreeView2"));
}

void OpenToTreeShown(benchmark::State& state) {
    TForm1& f = Window();
    for (auto _ : state) OpenToTree(f);
    state.counters["top_rows"] = kesta::ControlOf<QTreeView>(f, "TreeView2")->model()->rowCount();
}

void WaitForModuleCheck(TForm1& f) {
    while (f.CheckingModules()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void OpenToModulesChecked(benchmark::State& state) {
    TForm1& f = Window();
    for (auto _ : state) {
        OpenToTree(f);
        WaitForModuleCheck(f);
    }
}

// --- click: preview ------------------------------------------------------------

// The module leaf of the largest module stream.
QModelIndex LargestModule(QAbstractItemModel& model) {
    QModelIndex best;
    uint64_t bestSize = 0;
    kesta::FindRow(model, [&](const QModelIndex& row) {
        const kesta::MDObj* record = kesta::CaptionTreeModel::RecordOf(row);
        if (record && record->stream && record->stream->size > bestSize) {
            best = row;
            bestSize = record->stream->size;
        }
        return false; // every row is looked at
    });
    return best;
}

void ClickLargestModule(TForm1& f) {
    const QModelIndex leaf = LargestModule(*kesta::ControlOf<QTreeView>(f, "TreeView2")->model());
    kesta::ControlOf<QTreeView>(f, "TreeView2")->setCurrentIndex(leaf);
    Q_EMIT kesta::ControlOf<QTreeView>(f, "TreeView2")->clicked(leaf);
    Settle(kesta::ControlOf<kesta::TextView>(f, "Memo3"));
}

QPlainTextEdit& FloorView() {
    static QPlainTextEdit* view = [] {
        auto* v = new QPlainTextEdit;
        v->setLineWrapMode(QPlainTextEdit::NoWrap);
        v->resize(500, 300);
        v->show();
        return v;
    }();
    return *view;
}

QString ViewText(std::string_view cp1251) {
    const std::u16string utf16 = kesta::cp1251::ToUtf16(cp1251);
    return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

void ShowPlainly(std::string_view module) {
    QPlainTextEdit& view = FloorView();
    view.setPlainText(ViewText(module));
    Settle(&view);
}

// The largest module's text, as the window read it.
std::string ModuleText() {
    TForm1& f = Window();
    if (kesta::ControlOf<kesta::TextView>(f, "RichEdit4")->Text().empty()) {
        OpenToTree(f);
        ClickLargestModule(f);
    }
    return kesta::ControlOf<kesta::TextView>(f, "RichEdit4")->Text();
}

void Floor_ShowText(benchmark::State& state) {
    const std::string module = ModuleText();
    for (auto _ : state) ShowPlainly(module);
    state.counters["bytes"] = static_cast<double>(module.size());
}

void ClickToPreviewShown(benchmark::State& state) {
    TForm1& f = Window();
    OpenToTree(f);
    for (auto _ : state) ClickLargestModule(f);
}

// --- double click: schema and procedures ----------------------------------------

void SchemaPlainly(std::string_view module) {
    const kesta::Schema schema = kesta::MarkUpModule(module, 15);
    QPlainTextEdit& view = FloorView();
    view.setPlainText(ViewText(schema.text));
    static QComboBox* list = new QComboBox;
    list->clear();
    for (const kesta::BkMk& procedure : schema.procedures) list->addItem(ViewText(procedure.name));
    Settle(&view);
}

void Floor_SchemaPlainly(benchmark::State& state) {
    const std::string module = ModuleText();
    for (auto _ : state) SchemaPlainly(module);
}

void DoubleClickToSchemaShown(benchmark::State& state) {
    TForm1& f = Window();
    ModuleText();
    for (auto _ : state) {
        f.Memo3DblClick();
        Settle(kesta::ControlOf<kesta::SchemaView>(f, "RichEdit5"));
    }
    state.counters["procedures"] = kesta::ControlOf<kesta::BookmarkComboBox>(f, "ComboBox2")->count();
}

BENCHMARK(Floor_StartBareWindow)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Start)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(StartFirstPageOnly)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Floor_TreeWork)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(OpenToTreeShown)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Floor_CheckWork)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(OpenToModulesChecked)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
BENCHMARK(Floor_ShowText)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(ClickToPreviewShown)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Floor_SchemaPlainly)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(DoubleClickToSchemaShown)->Unit(benchmark::kMillisecond)->Repetitions(3);

template <class Work> double Milliseconds(Work work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Each step once, the first time in this process: the user's first start.
void PrintColdFigures() {
    double floors[5], steps[5];
    std::unique_ptr<QMainWindow> bare;
    floors[0] = Milliseconds([&] { bare = StartBareWindow(); });
    bare.reset();
    floors[1] = Milliseconds([] { TreeWork(); });
    floors[2] = Milliseconds([] { TreeAndModulesWork(); });
    TForm1* f = nullptr;
    steps[0] = Milliseconds([&] { f = &Window(); });
    QElapsedTimer opening;
    opening.start();
    OpenToTree(*f);
    steps[1] = static_cast<double>(opening.nsecsElapsed()) / 1e6;
    WaitForModuleCheck(*f);
    steps[2] = static_cast<double>(opening.nsecsElapsed()) / 1e6;
    steps[3] = Milliseconds([&] { ClickLargestModule(*f); });
    const std::string module = kesta::ControlOf<kesta::TextView>(*f, "RichEdit4")->Text();
    floors[3] = Milliseconds([&] { ShowPlainly(module); });
    floors[4] = Milliseconds([&] { SchemaPlainly(module); });
    steps[4] = Milliseconds([&] {
        f->Memo3DblClick();
        Settle(kesta::ControlOf<kesta::SchemaView>(*f, "RichEdit5"));
    });
    const char* names[] = {"start", "open to tree shown", "open to module check done",
                           "click to preview shown", "double click to schema shown"};
    std::printf("cold (first run in the process), step: window ms / floor ms = ratio\n");
    for (int i = 0; i < 5; ++i)
        std::printf("  %-30s %8.1f / %8.1f = %.2f\n", names[i], steps[i], floors[i], steps[i] / floors[i]);
    std::printf("module clicked: %zu bytes\n", module.size());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TheSetup();
    PrintColdFigures();
    return kesta::bench::RunWithRatios(argc, argv,
                                       {{"Start", "Floor_StartBareWindow", 1.5},
                                        {"Start", "StartFirstPageOnly", 0},
                                        {"OpenToTreeShown", "Floor_TreeWork", 2.0},
                                        {"OpenToModulesChecked", "Floor_CheckWork", 0},
                                        {"ClickToPreviewShown", "Floor_ShowText", 0},
                                        {"DoubleClickToSchemaShown", "Floor_SchemaPlainly", 0}});
}
