// The main window's side of ModuleNavigator, over its pages as they are: the
// global module's schema page, and the selected module's schema page, filled
// by choosing the module in the metadata tree and marking it up.
#pragma once

#include "shell/ModuleNavigator.h"

#include <QModelIndex>
#include <QString>

#include <memory>

namespace kesta {

class SearchPage;
class TForm1;
class TextView;

class ShellNavigator : public ModuleNavigator {
public:
    explicit ShellNavigator(TForm1& form) : form(form) {}

    bool OpenModuleSchemaAt(const SchemaPlace& place) override;
    ViewPlace CurrentPlace() const override;
    int SchemaGap() const override;
    void OnCtrlClick(std::function<void()> handler) override;

    // A file was opened; an external report's one module is "report", shown
    // in the selected module's schema by the opening.
    void FileOpened(bool report);

private:
    TextView* CurrentView() const;
    std::string AddressOf(const TextView* view) const;
    QModelIndex FindTreeRow(const std::string& address, const QModelIndex& parent, int depth) const;

    TForm1& form;
    bool reportOpen = false;
    // The module this navigator last put into the selected module's schema,
    // and the document revision it left there (a later change means the user
    // has shown another module since).
    std::string selectedAddress;
    int selectedRevision = -1;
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

private:
    ShellNavigator navigator;
    SearchPage* page = nullptr; // a child of the window
};

} // namespace kesta
