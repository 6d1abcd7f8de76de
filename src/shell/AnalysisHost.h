// What the metrics and comparison pages need from the main window: the file
// of the open configuration (they read it again on a thread of their own,
// through a handle of their own) and the window's way to open a place.
#pragma once

#include "shell/PlaceOpener.h"

#include <string>

namespace kesta {

class AnalysisHost : public PlaceOpener {
public:
    // The path of the open configuration as the storage layer takes it;
    // empty when none is open (nothing, or an external report).
    virtual std::string OpenConfigurationFile() const = 0;
};

} // namespace kesta
