// The main window's side of ModuleNavigator, over its pages as they are: the
// global module's schema page, and the selected module's schema page, filled
// by choosing the module in the metadata tree and marking it up.
#pragma once

#include "shell/ModuleNavigator.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>
#include <optional>

class QStatusBar;

namespace kesta {

class ModulePane;
class SchemaPane;
class SearchPage;
class TextView;
struct Damage;

// What the navigator and the search page need of the main window: its
// module and schema panes, the preview of the choice page, the open file and
// the means to bring a module of it into the selected module's pages.
class ModuleWindow {
public:
    virtual ~ModuleWindow() = default;
    virtual QWidget* HostWindow() = 0;
    virtual SchemaPane& GlobalPane() const = 0;
    virtual SchemaPane& SelectedPane() const = 0;
    virtual ModulePane& GlobalModulePane() const = 0;
    virtual ModulePane& SelectedModulePane() const = 0;
    // The choice page and its module preview (Memo3).
    virtual QWidget* ChoicePage() const = 0;
    virtual TextView* ModulePreview() const = 0;
    virtual QWidget* CurrentPage() const = 0;
    virtual QStatusBar* WindowStatusBar() const = 0;
    // Whether a configuration is open (its tree shown).
    virtual bool ConfigurationOpen() const = 0;
    // Chooses the module's row in the tree as a click on it does; false
    // when the open configuration has none.
    virtual bool SelectModule(const ModuleAddress& address) = 0;
    // Chooses the row of the metadata record numbered `number` and shows the
    // tree; false when the open configuration has none.
    virtual bool SelectRecord(int32_t number) = 0;
    virtual void AnalyseGlobalModule() = 0;
    virtual void AnalyseSelectedModule() = 0;
    // `watcher` filters the events of every text view, those made later too.
    virtual void WatchTextViews(QObject* watcher) = 0;
    // The reading of the modules of `path` for search has checked them.
    virtual void ModulesChecked(const QString& path, std::shared_ptr<const std::vector<Damage>> damage) = 0;

protected:
    ModuleWindow() = default;
    ModuleWindow(const ModuleWindow&) = default;
    ModuleWindow& operator=(const ModuleWindow&) = default;
};

class ShellNavigator : public ModuleNavigator {
public:
    explicit ShellNavigator(ModuleWindow& form) : form(form) {}

    bool OpenModuleAt(const ModulePlace& place) override;
    ViewPlace CurrentPlace() const override;
    void OnCtrlClick(std::function<void()> handler) override;
    bool ShowMetadataRecord(int32_t number) override { return form.SelectRecord(number); }

    // A file was opened: the schemas shown are of the file before, but for
    // the external report's module, which its opening has shown.
    void FileOpened(bool report);

private:
    TextView* CurrentView() const;
    std::optional<ModulePlace> PlaceIn(const TextView* view) const;

    ModuleWindow& form;
    bool reportOpen = false;
    std::unique_ptr<QObject> clickWatcher;
};

// The search page of the main window with its navigator: what the window
// makes, puts into its pages and tells of each file it opens.
class WindowSearch {
public:
    explicit WindowSearch(ModuleWindow& form);
    ~WindowSearch();
    QWidget* Page() const;
    // Makes the page's controls now (they are made when it is first shown).
    void BuildPage();
    void FileOpened(const QString& path, bool report);
    SearchPage& Search() const { return *page; }
    PlaceOpener& Opener() { return navigator; }

private:
    ShellNavigator navigator;
    SearchPage* page = nullptr; // a child of the window
};

} // namespace kesta
