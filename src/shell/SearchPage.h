// The page "Поиск": search in all module texts, its hits grouped by module,
// and what goes with the configuration index in the window: going to a
// definition (F12, Ctrl+click), the visited places (Alt+Left, Alt+Right),
// usages of a procedure (Shift+F12), stepping through hits (F4, Shift+F4)
// and Ctrl+Shift+F from any text.
//
// The index of the file opened is built on a thread of its own (IndexBuilder);
// searches and usages run on another, their hits shown module by module as
// they come, and can be stopped. The page speaks to the window only through
// a ModuleNavigator.
#pragma once

#include "index/CodeModel.h"
#include "index/IndexSearch.h"
#include "shell/ModuleNavigator.h"
#include "shell/PlaceHistory.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class QTreeView;

namespace kesta {

class IndexBuilder;
class SearchResultsModel;

class SearchPage : public QObject {
    Q_OBJECT
public:
    // The shortcuts act in `window`; the index progress and the counts go to
    // `statusBar`.
    SearchPage(ModuleNavigator& navigator, QWidget* window, QStatusBar* statusBar);
    ~SearchPage() override;

    QWidget* Page() const { return page; }
    // The counts of the last search in the status bar, shown with the page.
    void SetCountsVisible(bool shown);
    // Makes the page's controls, once: when the page is first shown, a search
    // starts, or they are first asked for.
    void Build();

    // A file was opened: its index is built anew.
    void FileOpened(const QString& path);

    // What the keys do.
    void FindInAll();       // Ctrl+Shift+F
    void Search();          // the "Найти" button, Enter in the line
    void StopSearch();      // the "Стоп" button
    void StepHit(int step); // F4 (+1), Shift+F4 (-1)
    void GoToDefinition();  // F12, Ctrl+click
    void FindUsages();      // Shift+F12
    void GoBack();          // Alt+Left
    void GoForward();       // Alt+Right
    // Opens the hit of a row of the list.
    void OpenRow(const QModelIndex& row);

    // For tests: the index once built, the list, whether a search runs.
    std::shared_ptr<const ConfigIndex> Index() const;
    bool IndexBuilding() const;
    bool Searching() const { return searching; }
    SearchResultsModel& Results() const { return *model; }

    // The most hits the list keeps of one search; the caption tells when
    // there were more. Settable for tests.
    static constexpr size_t kListedHits = 100'000;
    void SetListedHits(size_t cap) { listedHits = cap; }

Q_SIGNALS:
    // The index of the file last opened is built, or could not be.
    void IndexReady();
    void SearchFinished();
    // The index build's check of the modules of `path` has ended (see
    // IndexBuilder::ModulesChecked).
    void ModulesChecked(const QString& path, std::shared_ptr<const std::vector<Damage>> moduleDamage);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectKeys(QWidget* window);
    void Built(std::shared_ptr<const ConfigIndex> index);
    void IndexFailed(const QString& reason);
    // Runs a search or a usages query on the worker thread.
    using Job = std::function<SearchSummary(SearchSink&, std::stop_token)>;
    void Run(std::shared_ptr<const ConfigIndex> index, Job job, const QString& title);
    void Deliver(unsigned generation, size_t module, std::vector<SearchHit> hits);
    void Finished(unsigned generation, SearchSummary summary);
    void Flush();
    void ShowCounts();
    void Tell(const QString& message, bool error = false);

    // The place of `offset` in the index's module `module`.
    std::optional<ModulePlace> PlaceOf(size_t module, uint32_t offset, uint32_t length) const;
    std::optional<ModulePlace> Here() const { return navigator.CurrentPlace().place; }
    // The word at the caret and the module it is in; false with a message when none.
    bool WordAtCaret(std::string& word, size_t& module) const;
    // What the name under the caret in `module` stands for (the index's model).
    std::optional<CodeSymbol> SymbolAtCaret(size_t module) const;
    QString DescribeSymbol(const CodeSymbol& symbol) const;
    void Jump(const ModulePlace& target);
    void JumpToDefinition(const Definition& definition);

    ModuleNavigator& navigator;
    IndexBuilder* builder = nullptr;
    PlaceHistory history;

    QWidget* page = nullptr;
    QLineEdit* text = nullptr;
    QCheckBox* wholeWords = nullptr;
    QCheckBox* matchCase = nullptr;
    QCheckBox* regex = nullptr;
    QComboBox* scope = nullptr;
    QPushButton* findButton = nullptr;
    QPushButton* stopButton = nullptr;
    QLabel* message = nullptr;
    QLabel* caption = nullptr;
    QTreeView* list = nullptr;
    QLabel* counts = nullptr;
    SearchResultsModel* model = nullptr;
    static constexpr int kFirstFlushMs = 40, kFlushMs = 150;
    QTimer* flushTimer = nullptr;
    std::vector<std::pair<size_t, std::vector<SearchHit>>> pending; // hits not in the list yet
    std::shared_ptr<const ConfigIndex> resetTo; // the list is emptied for these hits at the next flush

    size_t listedHits = kListedHits;
    bool pendingSearch = false; // asked for while the index was being built
    bool searching = false;
    unsigned generation = 0; // of the search last started
    long currentHit = -1;
    QString title;     // what the list holds
    QString indexNote; // unread modules, or why there is no index
    QString told;      // the message above the list, for the controls not made yet
    bool toldError = false;
    std::jthread worker;
};

} // namespace kesta
