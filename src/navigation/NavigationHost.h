// What navigation needs from the window that holds the two schema views: the
// views, the overview panel, the static bookmark lists and a few operations.
// The main window implements it and hands itself to the navigation classes
// and to the overview panel when it builds them; navigation never reaches
// the window otherwise, so nothing in navigation/ depends on shell/.
//
// Positions count characters of a view's text, a line break (CR LF) counting
// as two.
#pragma once

#include <cstdint>

class QWidget;

namespace kesta {

class BookM;
class BookmarkComboBox;
class TOKBottomDlg;
class TextView;

class NavigationHost {
public:
    virtual ~NavigationHost() = default;

    // The window messages and questions belong to; the overview panel opens
    // at its bottom the first time.
    virtual QWidget* HostWindow() = 0;
    // The global module's schema view and the selected module's.
    virtual TextView* GlobalSchemaView() = 0;
    virtual TextView* SelectedSchemaView() = 0;
    // Whether the global schema view holds the schema of the current global module.
    virtual bool GlobalSchemaCurrent() const = 0;
    virtual void AnalyseGlobalModule() = 0;
    // The colour (0x00BBGGRR) the overview panel's list takes when it is shown.
    virtual int32_t OverviewPanelColour() const = 0;
    // The overview panel, null while there is none. The panel attaches itself
    // when it is created and detaches when it is destroyed.
    virtual TOKBottomDlg* OverviewPanel() = 0;
    virtual void AttachOverviewPanel(TOKBottomDlg* panel) = 0;
    // The static bookmark list of a schema view; null for any other view.
    virtual BookmarkComboBox* StaticBookmarkList(const TextView* view) = 0;
    // Selects `length` characters from `start` in `view` and shows them.
    virtual void GoToPosition(TextView* view, int start, int length) = 0;
    // The selections of both schema views hidden while they lack the focus.
    virtual void HideSchemaSelections() = 0;
    // A copy of `bookmark` into the static bookmarks of its view.
    virtual void AddStaticBookmark(const BookM& bookmark) = 0;

protected:
    NavigationHost() = default;
    NavigationHost(const NavigationHost&) = default;
    NavigationHost& operator=(const NavigationHost&) = default;
};

} // namespace kesta
