// Browsing on the choice page: the known-configurations list, opening a
// configuration or an external report, the metadata tree and the module
// preview. Works on the choice page's controls and owns the open
// configuration; reaches the rest of the main window through BrowserWindow.
// Owned by the window.
//
// A file that fails to open (missing, not a compound file, no metadata, an
// external report without a module) is told to the user in Russian, naming
// the file and the cause (by the error's code), in the status bar and a
// message box; nothing else changes beyond what the opening itself does.
//
// An empty known-configurations list shows a line (the label
// "ListBox1Placeholder" over the list) that says none was found and points
// to "Открыть"; the list itself stays empty.
//
// A damaged file opens as far as it can be read: the status bar gives the
// count of what could not be read (or was read in part), a window beside the
// main one lists it by place in the file, and a module text that is missing
// or cut is headed by a marker line in the preview (and so in its schema).
#pragma once

#include "config/Damage.h"
#include "shell/ShownModule.h"

#include <QString>

class QListWidget;
class QTreeView;
class QWidget;

#include <memory>
#include <vector>

namespace kesta {

class CaptionTreeModel;
class DamageNotice;
class MDObTree;
class Registry;
class TextView;
struct ModuleAddress;
struct ModulePlace;

// What browsing needs of the main window beyond the choice page.
class BrowserWindow {
public:
    virtual ~BrowserWindow() = default;
    // The window messages and the damage notice belong to.
    virtual QWidget* HostWindow() = 0;
    virtual QString StatusText(int panel) const = 0;
    virtual void SetStatusText(int panel, const QString& text) = 0;
    // The global module's page (global) or the selected module's shows `module`.
    virtual void SetModuleText(bool global, ModuleText module) = 0;
    virtual void SetGlobalSchemaCurrent(bool current) = 0;
    virtual void AnalyseSelectedModule() = 0;
    // Shows a module at a place (the damage notice opens its modules so).
    virtual bool OpenModuleAt(const ModulePlace& place) = 0;

protected:
    BrowserWindow() = default;
    BrowserWindow(const BrowserWindow&) = default;
    BrowserWindow& operator=(const BrowserWindow&) = default;
};

class ConfigurationBrowser {
public:
    // The choice page's controls the browser works on.
    struct ChoiceControls {
        QWidget* page = nullptr;
        QListWidget* list = nullptr; // ListBox1
        QTreeView* tree = nullptr;   // TreeView2, over a CaptionTreeModel
        TextView* preview = nullptr; // Memo3
    };
    explicit ConfigurationBrowser(BrowserWindow& window);
    ~ConfigurationBrowser();
    // The choice page is made after the browser.
    void Attach(const ChoiceControls& controls) { choice = controls; }

    // The configuration opened last; null before the first.
    const MDObTree* Configuration() const { return configuration.get(); }

    void FillKnownConfigurations(Registry& registry);
    void OpenConfiguration(const QString& path);
    void OpenExternalReport(const QString& path);
    // The module of the selected tree node into the preview, and into RichEdit4
    // when its page is shown; the stream is read and inflated on the first
    // click only.
    void ShowSelectedModule();
    // Chooses the tree row of the module at `address` of the open
    // configuration, as a click on it does (ShowSelectedModule); false when
    // there is no such row.
    bool SelectModule(const ModuleAddress& address);
    // Chooses the row of the record numbered `number` (its owner's, not one
    // under a reference entry); false when there is none.
    bool SelectRecord(int32_t number);
    // Empties the metadata tree (before the configuration its rows point at goes).
    void ClearTree();

    // The module texts of the configuration opened last are checked apart
    // from its opening, by the index build (one reading of each module, off
    // the window's thread); meanwhile the status bar says so. Its end:
    // `moduleDamage` is what MDObTree::CheckModules would add to the file's
    // damage, or null when the build could not check (the configuration's
    // own CheckModules runs then). The configuration's damage, the status
    // bar and the notice are brought up to date with the whole list. An end
    // for another file than the one open, or after another file was opened,
    // changes nothing.
    void ModulesChecked(const QString& path, std::shared_ptr<const std::vector<Damage>> moduleDamage);
    bool CheckingModules() const;

private:
    void Tell(const QString& message);
    void SetBusy(bool busy);
    // Status bar (unless `status` is false) and notice for a file with
    // `damage`; hides the notice for an intact one. False when there is
    // nothing to tell.
    bool TellDamage(const QString& path, const std::vector<Damage>& damage, bool status = true);
    CaptionTreeModel& TreeModel();

    BrowserWindow& form;
    ChoiceControls choice;
    std::unique_ptr<MDObTree> configuration; // the open configuration, if any
    DamageNotice* notice = nullptr;          // owned by the main window, made when first needed
    QString checkingPath;                    // the configuration whose modules are being checked; empty: none
    QString checkingStatus;                  // the status bar's text while they are
};

// The path as the storage layer takes it (the file system's encoding).
std::string FileSystemPath(const QString& path);

} // namespace kesta
