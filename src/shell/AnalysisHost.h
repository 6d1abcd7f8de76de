// What the metrics and comparison pages need from the main window: the file
// of the open configuration (they read it again on a thread of their own,
// through a handle of their own) and a way to open a place of a module in
// its schema.
#pragma once

#include <string>

namespace kesta {

class AnalysisHost {
public:
    virtual ~AnalysisHost() = default;

    // The path of the open configuration as the storage layer takes it;
    // empty when none is open (nothing, or an external report).
    virtual std::string OpenConfigurationFile() const = 0;

    // Opens the module at `address` (a ModuleAddress text: "global",
    // "35/form", ...) in its schema page and selects `length` characters at
    // line `line0`, column `column0` of the module's text (both from 0); a
    // length of 0 selects the whole schema line. Does nothing for an address
    // the open configuration has no module at.
    virtual void OpenModuleSchemaAt(const std::string& address, int line0, int column0, int length) = 0;
};

} // namespace kesta
