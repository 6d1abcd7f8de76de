// A module's text as a page of the window shows it, and the way between the
// view's lines and places of the module's own text.
//
// A view holds the text with every line break written as CR LF, and a module
// that was not read whole is headed by a marker line that says so (see
// MarkedModuleText); the module's own text has neither. A place of the module
// (ModulePlace) names a line and column of its own text, which stand in the
// view at the same column of the line below the marker: the breaks differ,
// the bytes of a line do not. A place is found by its offset; its line and
// column are counted here under the one line rule (markup/LineRule.h).
#pragma once

#include "config/ModuleAddress.h"
#include "index/ModulePlace.h"
#include "markup/LineRule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kesta {

// A module's text to show, as the window reads it from the open file.
struct ModuleText {
    // The module's identity; none for a text that is no module of the open file.
    std::optional<ModuleAddress> address;
    std::string text;         // code page 1251, the marker line first when there is one
    uint32_t markerBytes = 0; // bytes of the marker line with its break; 0 for none
};

class ShownModule {
public:
    ShownModule() = default;
    // Of `module`'s text as given (its breaks as they stand, up to its first zero byte).
    explicit ShownModule(const ModuleText& module);

    const std::optional<ModuleAddress>& Address() const { return address; }
    // The text no longer is the module's (the user has edited it).
    void Forget() { address.reset(); }
    // Lines of the view taken by the marker line (0 or 1).
    uint32_t MarkerLines() const { return markerLines; }

    // The view's line (1-based) and column that show `place`'s offset;
    // nullopt when the place is of another module, past its text, or none
    // is shown.
    std::optional<LineColumn> InView(const ModulePlace& place) const;
    // The module place shown at `line` (1-based) and `column` of the view,
    // selecting `length` bytes; nullopt on the marker line, past the text,
    // or with no module shown.
    std::optional<ModulePlace> AtView(LineColumn view, uint32_t length = 0) const;

private:
    std::optional<ModuleAddress> address;
    uint32_t markerLines = 0;
    std::vector<uint32_t> lineStarts{0}; // of the module's own text
    uint32_t size = 0;                   // of the module's own text
};

} // namespace kesta
