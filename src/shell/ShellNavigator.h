// The main window's side of ModuleNavigator, over its pages as they are: the
// global module's schema page, and the selected module's schema page, filled
// by choosing the module in the metadata tree and marking it up.
#pragma once

#include "shell/ModuleNavigator.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace kesta {

class SearchPage;
class TForm1;
class TextView;

class ShellNavigator : public ModuleNavigator {
public:
    explicit ShellNavigator(TForm1& form) : form(form) {}

    bool OpenModuleAt(const ModulePlace& place) override;
    ViewPlace CurrentPlace() const override;
    void OnCtrlClick(std::function<void()> handler) override;

    // A file was opened: the schemas shown are of the file before, but for
    // the external report's module, which its opening has shown.
    void FileOpened(bool report);

private:
    TextView* CurrentView() const;
    std::optional<ModulePlace> PlaceIn(const TextView* view) const;

    TForm1& form;
    bool reportOpen = false;
    std::unique_ptr<QObject> clickWatcher;
};

// The search page of the main window with its navigator: what the window
// makes, puts into its pages and tells of each file it opens.
class WindowSearch {
public:
    explicit WindowSearch(TForm1& form);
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
