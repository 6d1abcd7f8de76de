// Writing every module of an open configuration as UTF-8 text files, in a
// folder tree named after the metadata tree: category/object/module caption
// ".txt", and the global module as "Глобальный модуль.txt" at the top. Each
// module is written once, under the object that owns it (ConfigurationModule.h),
// never again under another object's reference entry.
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
#include "config/Damage.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

class MDObTree;

struct ExportReport {
    size_t files = 0;                // modules written
    size_t failedModules = 0;        // modules whose file could not be written
    std::vector<std::string> errors; // UTF-8 lines: each module and folder that failed
    // Modules that could not be read (not written) or were read in part
    // (written as far as they go), sorted by place.
    std::vector<Damage> damage;
};

// `captions` must have been filled from `tree`. `threads` 0 picks a number
// from the machine; 1 writes everything on the calling thread. The global
// module is written whenever the configuration has one, empty or not.
ExportReport ExportModules(const MDObTree& tree, const CaptionTree& captions,
                           const std::filesystem::path& dir, unsigned threads = 0);

// Writes one module's text (code page 1251) as `dir`/`utf8Name` ".txt", with
// the same care as ExportModules: an external report's module.
ExportReport ExportText(std::string_view cp1251Text, const std::filesystem::path& dir,
                        std::string_view utf8Name);

// Writes the module of the external report `path` as `dir`/"Модуль внешнего
// отчета.txt": as far as it could be read, though other elements of the
// report are damaged; an empty module as an empty file; nothing when no text
// could be had. What could not be read is in the report's `damage`. Throws
// KestaError as ReadExternalReportModule does.
ExportReport ExportExternalReport(const std::string& path, const std::filesystem::path& dir);

// One path component from a UTF-8 caption: control characters, '/', '\' and
// the other characters that file systems refuse become '_', as do leading
// dots (so no ".", ".." or hidden name) and, unless an extension will follow,
// trailing dots and blanks; a name that Windows takes for a device ("CON",
// "nul.txt", "COM1") gets '_' after the device name; an empty name becomes
// "_"; at most 200 bytes are kept, cut at a character boundary. The rules are
// the same on every system, so that an export copied between them stays whole.
std::string SafeFileName(std::string_view utf8, bool extensionFollows = false);

} // namespace kesta
