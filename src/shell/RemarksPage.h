// The page "Замечания": what the checks (analysis/Checks.h) find in the open
// file, in a list by module and line, filtered by code and by severity, with
// the counts by code above it and the total in the status bar. Enter or a
// double click opens the module's schema at the finding; F8 / Shift+F8 step
// to the next / previous finding shown from anywhere in the window, past the
// last coming round to the first.
//
// The checks run once the index of the file is built (the search page's),
// on a thread of their own with the settings file beside the opened file;
// opening another file stops a run under way and drops what it finds. The
// lines with findings have a tinted ground in the schema pages.
#pragma once

#include "shell/RemarksModel.h"

#include <QWidget>

#include <atomic>
#include <list>
#include <memory>
#include <thread>
#include <vector>

class QComboBox;
class QLabel;
class QStatusBar;
class QTreeView;

namespace kesta {

class ConfigIndex;
class PlaceOpener;
class SchemaPane;
class SearchPage;

class RemarksPage : public QWidget {
    Q_OBJECT
public:
    // The shortcuts act in `window`; the count goes to `statusBar`.
    RemarksPage(SearchPage& search, PlaceOpener& opener, QWidget* window, QStatusBar* statusBar);
    ~RemarksPage() override;

    // Makes the page's controls, once: when it is first shown or first asked for.
    void Build();
    // A file was opened: its findings come once its index is built.
    void FileOpened(const QString& path);

    // The schema panes whose lines with findings are marked.
    void SetSchemaPanes(std::vector<SchemaPane*> panes) { schemaPanes = std::move(panes); }
    // Marks the lines with findings in the pane's schema, and only those:
    // after each markup, as the schema's text replaces the marks.
    void MarkSchema(SchemaPane& pane) const;

    void StepFinding(int step); // F8 (+1), Shift+F8 (-1)
    // Opens the finding of a row of the list.
    void OpenRow(const QModelIndex& row);

    // For tests.
    bool Checking() const { return checking; }
    RemarksModel& Model() const { return *model; }
    // Whether every run started, the stopped ones too, has ended.
    bool AllEnded() const;

    struct Result; // what a run hands to the page (defined in the .cpp)

Q_SIGNALS:
    // The list holds the findings of the file last opened, or says why none.
    void Checked();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void IndexReady();
    void Start(std::shared_ptr<const ConfigIndex> index);
    void Stop();
    void Finish(unsigned started, std::shared_ptr<Result> result);
    void FilterChanged();
    void FillCodeChoice();
    void SpanHeadings();
    void ShowCount();

    SearchPage& search;
    PlaceOpener& opener;
    RemarksModel* model = nullptr;
    QLabel* count = nullptr; // in the status bar

    QComboBox* codeChoice = nullptr;
    QComboBox* severityChoice = nullptr;
    QLabel* summary = nullptr;
    QLabel* status = nullptr;
    QTreeView* list = nullptr;

    // A run that is stopped is left to end on its own, its result dropped;
    // runs still going are waited for only when the page goes.
    struct Run {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    };
    Run current;
    std::list<Run> retired;
    unsigned generation = 0; // of the run last started: results of older ones are dropped
    bool checking = false;
    QString file;                             // the file opened last
    std::shared_ptr<const ConfigIndex> index; // the findings' index
    QString told;                             // the line above the list
    long currentFinding = -1;
    std::vector<SchemaPane*> schemaPanes;
};

} // namespace kesta
