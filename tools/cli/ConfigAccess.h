// Opening configurations and external reports for the command line, with the
// Russian messages its users see.
#pragma once

#include "config/CaptionTree.h"
#include "config/KestaError.h"
#include "config/MDObTree.h"

#include <memory>
#include <optional>
#include <vector>
#include <string>

namespace kesta::cli {

// The cause of a failure in the user's words, by the error's code: the tail
// of "не удалось открыть \"FILE\": ...".
const char* CauseText(ErrorCode code);

// The message for an address that is none ("адрес модуля ... не понят").
std::string AddressNotUnderstood(const std::string& address);

// True when the file starts with the compound file signature.
bool LooksLikeCompoundFile(const std::string& path);

// Opens the configuration `path` (read-only), its tree filled into `captions`
// when given. Null with a message in `error` when the file does not open or
// is no configuration (no metadata, no modules, nothing damaged). What could
// not be read is in the tree's `damage`.
std::unique_ptr<MDObTree> OpenConfiguration(const std::string& path, CaptionTree* captions,
                                            std::string& error);

// True when the compound file's root holds a module stream of its own: an
// external report, not a configuration.
bool IsExternalReport(const MDObTree& tree);

// A compound file opened for the commands that read its modules: a
// configuration (its tree and captions) or an external report (the text of
// its one module, empty when there is none), and what could not be read.
struct OpenedFile {
    std::unique_ptr<MDObTree> tree;
    CaptionTree captions;
    std::optional<std::string> reportText;
    std::optional<std::string> reportDialog; // the report's dialog stream, unpacked
    std::vector<Damage> damage;
};

// Opens `path` as a configuration or, when its root holds a module, an
// external report. A file whose damage lost everything, the metadata
// included, stays a configuration with its damage listed. Returns kOk or
// kError with the message in `error`.
int OpenFile(const std::string& path, OpenedFile& opened, std::string& error);

// The text (code page 1251) of the module at `address` of a configuration,
// or, with an empty `address`, of the external report `path`. Returns an exit
// code; on failure `error` holds the message. `damage` receives what kept the
// module from being read whole (the text is then what could be read, maybe
// nothing) or, when the module is not found, what the file lost; the code is
// then kPartial.
int LoadModule(const std::string& path, const std::string& address, std::string& text, std::string& error,
               std::vector<Damage>& damage);

} // namespace kesta::cli
