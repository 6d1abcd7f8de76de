// What the search page needs of the window: where the user is, and showing
// a module's schema at a place. The window implements it over its own pages
// (ShellNavigator); the search page, the definitions and the history of
// visited places speak only to this.
//
// Places are given in schema coordinates: a 0-based line of the module's
// schema and a 0-based byte column in that line. Modules are named by their
// configuration index addresses ("global", "35/form", "report").
#pragma once

#include <functional>
#include <string>

namespace kesta {

class TextView;

// A place in a module: its schema line and column and a selection there.
struct SchemaPlace {
    std::string address;
    int line0 = 0;
    int column0 = 0;
    int length = 0;
    bool operator==(const SchemaPlace&) const = default;
};

// Where the caret stands, in the view that has it.
struct ViewPlace {
    std::string address;  // empty when the view shows no module the index knows
    bool schema = false;  // a schema view; else the module's own text
    int line0 = 0;        // of the view's text
    int column0 = 0;      // bytes of that line
    int length = 0;       // the selection's length
    std::string lineText; // the caret's line, code page 1251
    std::string selected; // the selected text, code page 1251
};

class ModuleNavigator {
public:
    virtual ~ModuleNavigator() = default;
    // Shows the schema of the module (the global module in its own schema
    // page, any other in the selected module's schema page), marking it up
    // first when it is not shown yet, and selects `length` bytes at the place.
    // False when the open configuration has no such module.
    virtual bool OpenModuleSchemaAt(const SchemaPlace& place) = 0;
    // The caret in the module text or schema the user works in (the focused
    // one, else the current page's); no address when there is none.
    virtual ViewPlace CurrentPlace() const = 0;
    // The gap between labels and code in the window's schemas.
    virtual int SchemaGap() const = 0;
    // Calls `handler` after every Ctrl+click in a module text or schema, the
    // caret already standing where the user clicked.
    virtual void OnCtrlClick(std::function<void()> handler) = 0;
};

} // namespace kesta
