// Every module stream of a configuration file as it is stored, with the
// length of its text: the input of the inflate floors.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kesta::bench {

struct PackedModules {
    std::vector<std::string> modules; // in the walk's order
    std::vector<size_t> textLengths;  // of each module's inflated text
    size_t textBytes = 0;
    size_t largestText = 0;
};

PackedModules ReadPackedModules(const std::string& file);

} // namespace kesta::bench
