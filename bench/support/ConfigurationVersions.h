// Versions of the generated configuration of the configuration benchmarks (5,000
// metadata objects in five categories, about 6,000 modules of generated code)
// and, for comparisons, a second version of it in which every n-th module has
// one line changed and a few objects are renamed.
#pragma once

#include <cstddef>
#include <string>

namespace kesta::bench {

struct ConfigurationVersion {
    int objects = 5000;
    int changeEvery = 0; // when > 0: every changeEvery-th module gets one line changed
    int renameEvery = 0; // when > 0: every renameEvery-th object gets a new name
};

struct VersionFacts {
    size_t modules = 0;
    size_t changedModules = 0;
    size_t textBytes = 0;
};

// Exits the process with a message when the file cannot be written.
VersionFacts WriteConfigurationVersion(const std::string& file, const ConfigurationVersion& how);

} // namespace kesta::bench
