// The page "Поиск" on the generated 5,000-object configuration: a search with
// about 100,000 hits, from the click on "Найти" to every hit in the list and
// the list painted, against the floor of the same search in the core alone
// (every module's hits kept in memory), measured in the same run. The index
// is built once, as the window builds it on opening the file; the cold figure
// (the first search, its labels' schemas not made yet) is printed first.
#include "GeneratedConfiguration.h"
#include "IsolatedEnvironment.h"
#include "RatioReporter.h"

#include "index/IndexSearch.h"
#include "platform/Cp1251.h"
#include "platform/qt/Registry.h"
#include "shell/SearchPage.h"
#include "shell/SearchResultsModel.h"
#include "shell/TForm1.h"
#include "platform/qt/UserMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using kesta::TForm1;

// A word of every generated module, many times over.
const char* const kWord = "Если";

// Counts the paintings of the list's rows after the search has ended.
class RowPaints : public QObject {
public:
    int afterEnd = 0;
    bool ended = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (ended && event->type() == QEvent::Paint) ++afterEnd;
        return false;
    }
};

struct Setup {
    kesta::IsolatedEnvironment environment;
    std::string file;
    TForm1* form = nullptr;
    kesta::SearchPage* page = nullptr;
    QWidget* rows = nullptr; // the list's viewport
    RowPaints paints;
};

Setup& TheSetup() {
    static Setup* setup = [] {
        auto* s = new Setup;
        s->file = QFile::encodeName(s->environment.temp.filePath(QStringLiteral("1cv7.md"))).toStdString();
        std::string error;
        if (!kesta::bench::WriteGeneratedConfiguration(s->file, error)) {
            std::fprintf(stderr, "search_bench: %s\n", error.c_str());
            std::exit(1);
        }
        s->form = &s->environment.Start();
        s->form->OpenConfiguration(QFile::decodeName(s->file.c_str()));
        s->page = s->form->findChild<kesta::SearchPage*>(QStringLiteral("SearchPage"));
        while (!s->page->Index()) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        kesta::ControlOf<QTabWidget>(*s->form, "PageControl1")->setCurrentWidget(s->page->Page());
        s->page->Page()
            ->findChild<QLineEdit*>(QStringLiteral("SearchText"))
            ->setText(QString::fromUtf8(kWord));
        s->page->Page()->findChild<QCheckBox*>(QStringLiteral("SearchWholeWords"))->setChecked(true);
        s->rows = s->page->Page()->findChild<QTreeView*>(QStringLiteral("SearchResults"))->viewport();
        s->rows->installEventFilter(&s->paints);
        QObject::connect(s->page, &kesta::SearchPage::SearchFinished, [s] { s->paints.ended = true; });
        return s;
    }();
    return *setup;
}

void SearchInWindow() {
    Setup& s = TheSetup();
    s.paints.ended = false;
    s.paints.afterEnd = 0;
    s.page->Page()->findChild<QPushButton*>(QStringLiteral("SearchFind"))->click();
    while (s.page->Searching()) QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
    // The rows with all the hits are painted by the event loop, as the user
    // sees them; if it has not got to them yet, they are painted here, so
    // that every search pays for one painting of them at least.
    if (s.paints.afterEnd == 0) s.rows->repaint();
    s.paints.ended = false;
}

size_t SearchInCore() {
    Setup& s = TheSetup();
    const kesta::SearchPattern pattern(kesta::cp1251::FromUtf8(kWord), {true, false, false});
    kesta::SearchResults results;
    return kesta::SearchIndex(*s.page->Index(), pattern, kesta::kScopeAll, results).hits;
}

void Floor_SearchInCore(benchmark::State& state) {
    size_t hits = 0;
    for (auto _ : state) hits = SearchInCore();
    state.counters["hits"] = static_cast<double>(hits);
}

void SearchShownInWindow(benchmark::State& state) {
    for (auto _ : state) SearchInWindow();
    state.counters["hits"] = static_cast<double>(TheSetup().page->Results().HitCount());
    state.counters["modules"] = static_cast<double>(TheSetup().page->Results().ModuleCount());
}

BENCHMARK(Floor_SearchInCore)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(SearchShownInWindow)->Unit(benchmark::kMillisecond)->Repetitions(3);

template <class Work> double Milliseconds(Work work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TheSetup();
    const double window = Milliseconds(SearchInWindow);
    const double core = Milliseconds(SearchInCore);
    std::printf("cold (first search in the process): window %.1f ms / core %.1f ms = %.2f, %zu hits\n",
                window, core, window / core, TheSetup().page->Results().HitCount());
    return kesta::bench::RunWithRatios(argc, argv, {{"SearchShownInWindow", "Floor_SearchInCore", 2.0}});
}
