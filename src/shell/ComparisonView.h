// The page "Сравнение": the open configuration compared with another file.
//
// "Сравнить с…" (CompareButton, on the start page) asks for the other file
// and compares on a thread of its own, which opens both files again with
// handles of its own, read-only. The changes go from the other file to the
// open one: "добавлен" is in the open configuration only, "удален" in the
// other only. Then the metadata tree model colours the added, changed and
// unreadable objects and modules and the rows above them (in the start
// page's tree and in this page's tree, ComparisonTree); "только
// измененные" hides every other row of this page's tree; what is only in
// the other file is listed below the tree (RemovedList).
//
// Selecting a changed module shows its diff, side by side (DiffLeft,
// DiffRight: the other file's text and the open one's) or as one text
// (DiffUnified) by the switch UnifiedSwitch; both in code page 1251, line
// numbers in front, removed lines red, added lines green, and each hunk
// headed by the procedure its first change falls in. A module that could
// not be read on either side is marked and shown as unreadable with the
// reason; the rest is compared all the same.
//
// The tree shows its captions whole and scrolls sideways, as the start
// page's does; a record without a name shows as its kind and number
// (UnnamedCaption.h), in the tree, the removed list and the titles. A pane
// with no lines to show says why: no comparison yet, nothing chosen, the
// module unchanged, or absent on that side.
//
// Opening another configuration ends the comparison.
#pragma once

#include "analysis/ConfigurationDiff.h"
#include "shell/CaptionTreeModel.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QListWidget;
class QModelIndex;
class QPlainTextEdit;
class QStackedWidget;
class QThread;
class QTreeView;

namespace kesta {

class AnalysisHost;
class ComparisonMarks;

class ComparisonView : public QWidget {
    Q_OBJECT
public:
    // `tree`: the window's metadata tree model; `compare`: the start page's
    // button that starts a comparison.
    ComparisonView(AnalysisHost& host, CaptionTreeModel& tree, QPushButton& compare,
                   QWidget* parent = nullptr);
    ~ComparisonView() override;

    // Compares the open configuration with `otherPath` (as the storage layer
    // takes it); what the button does after its dialog.
    void CompareWith(const std::string& otherPath);
    bool Comparing() const { return worker != nullptr; }
    const ConfigurationDiff* Diff() const { return diff.get(); }
    // Makes the page's widgets, once: when it is first shown, a comparison
    // starts, or they are first asked for.
    void Build();

    // The work of one run on its thread (defined in the .cpp).
    struct Job;

Q_SIGNALS:
    // The comparison is done and shown (or failed and told).
    void Compared();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AskAndCompare();
    void Finished(const std::shared_ptr<Job>& job);
    void Clear();
    void Stop();
    void ApplyFilter();
    void FilterBelow(const QModelIndex& parent, bool changedOnly);
    void ShowRow(const QModelIndex& index);
    void ShowModule(const ModuleChange& change);
    void ShowRecord(const RecordChange& change);
    void ShowNote(const QString& title, const QString& text);
    void ShowRemoved(int row);

    AnalysisHost& host;
    // Both belong to the start page, which may go first when the window does.
    QPointer<CaptionTreeModel> model;
    QPointer<QPushButton> compareButton;
    QLabel* summary = nullptr;
    QCheckBox* changedOnly = nullptr;
    QTreeView* tree = nullptr;
    QListWidget* removed = nullptr;
    QCheckBox* unified = nullptr;
    QLabel* title = nullptr;
    QStackedWidget* views = nullptr;
    QPlainTextEdit* left = nullptr;
    QPlainTextEdit* right = nullptr;
    QPlainTextEdit* single = nullptr;

    QThread* worker = nullptr;
    std::shared_ptr<Job> job;
    std::unique_ptr<ConfigurationDiff> diff;
    std::unique_ptr<ComparisonMarks> marks;
    QString otherName;
    // The line above the tree, for the page not made yet.
    QString summaryText;
};

} // namespace kesta
