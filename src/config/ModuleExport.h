// Writing every module of an open configuration as UTF-8 text files, in a
// folder tree named after the metadata tree: category/object/module caption
// ".txt", and the global module as "Глобальный модуль.txt" at the top.
//
// Names come from the configuration file and are made safe before they touch
// the file system (SafeFileName); every file and folder lies inside `dir`,
// and a symbolic link met on the way is refused, never followed. An existing
// `dir` is written into: files of the same name are replaced (each written as
// a new file and renamed over the name, so a hard link is replaced, never
// written through), nothing else is removed. The configuration file itself is
// only read.
#pragma once

#include "config/CaptionTree.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

class MDObTree;

struct ExportReport {
    size_t files = 0;                // modules written
    size_t failedModules = 0;        // modules not written
    std::vector<std::string> errors; // UTF-8 lines: each module and folder that failed
};

// `captions` must have been filled from `tree`. `threads` 0 picks a number
// from the machine; 1 writes everything on the calling thread.
ExportReport ExportModules(const MDObTree& tree, const CaptionTree& captions,
                           const std::filesystem::path& dir, unsigned threads = 0);

// One path component from a UTF-8 caption: control characters, '/', '\' and
// the other characters that file systems refuse become '_', as do leading
// dots (so no ".", ".." or hidden name) and, unless an extension will follow,
// trailing dots and blanks; a name that Windows takes for a device ("CON",
// "nul.txt", "COM1") gets '_' after the device name; an empty name becomes
// "_"; at most 200 bytes are kept, cut at a character boundary. The rules are
// the same on every system, so that an export copied between them stays whole.
std::string SafeFileName(std::string_view utf8, bool extensionFollows = false);

} // namespace kesta
