// The one way of the window to open a place of a module: search, definitions,
// usages, the visited places, the metrics and whatever page names a place
// call it. The place is a module place (address and position in the module's
// text); the schema pane that shows it converts it to its own schema's
// coordinates.
#pragma once

#include "index/ModulePlace.h"

namespace kesta {

class PlaceOpener {
public:
    virtual ~PlaceOpener() = default;
    // Shows the module's schema (the global module in its own schema page,
    // any other in the selected module's), marking it up first when it does
    // not show it yet, and selects the place there. False when the open file
    // has no such module or the schema does not reach the place.
    virtual bool OpenModuleAt(const ModulePlace& place) = 0;

protected:
    PlaceOpener() = default;
    PlaceOpener(const PlaceOpener&) = default;
    PlaceOpener& operator=(const PlaceOpener&) = default;
};

} // namespace kesta
