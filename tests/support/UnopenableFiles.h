// Files that do not open as a configuration or an external report, one for
// each cause the core tells apart, for the tests of every front end.
#pragma once

#include "config/KestaError.h"

#include <string>
#include <vector>

namespace kesta::testing {

struct UnopenableFile {
    std::string name; // the case, for traces
    std::string path;
    ErrorCode code;   // what the core says when opening it
    std::string text; // the core's internal text
};

// Makes the files in `dir`: a missing file, a folder, a pipe, a symbolic link
// to itself, a file without read permission (left out when the process can
// read it anyway, as root can), empty .md and .ert files, a text file named
// .md and a compound file cut inside its header.
std::vector<UnopenableFile> MakeUnopenableFiles(const std::string& dir);

} // namespace kesta::testing
