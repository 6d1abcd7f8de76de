// What the search page needs of the window: where the user is, and showing
// a module at a place. The window implements it over its own pages
// (ShellNavigator); the search page, the definitions and the history of
// visited places speak only to this.
#pragma once

#include "index/ModulePlace.h"
#include "shell/PlaceOpener.h"

#include <functional>
#include <optional>
#include <string>

namespace kesta {

// Where the caret stands, in the view that has it.
struct ViewPlace {
    std::optional<ModulePlace> place; // none when the view shows no module of the open file
    bool schema = false;              // a schema view; else a module's own text
    int column0 = 0;                  // of the caret in the view's line, bytes
    std::string lineText;             // the caret's line in the view, code page 1251
    std::string selected;             // the selected text, code page 1251
};

class ModuleNavigator : public PlaceOpener {
public:
    // The caret in the module text or schema the user works in (the focused
    // one, else the current page's).
    virtual ViewPlace CurrentPlace() const = 0;
    // Calls `handler` after every Ctrl+click in a module text or schema, the
    // caret already standing where the user clicked.
    virtual void OnCtrlClick(std::function<void()> handler) = 0;
    // Shows the metadata tree's row of the record numbered `number` (an
    // object or an attribute); false when there is none to show.
    virtual bool ShowMetadataRecord(int32_t /*number*/) { return false; }
};

} // namespace kesta
