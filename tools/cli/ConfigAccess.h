// Opening configurations and external reports for the command line, with the
// Russian messages its users see.
#pragma once

#include "config/CaptionTree.h"
#include "config/KestaError.h"
#include "config/MDObTree.h"

#include <memory>
#include <string>

namespace kesta::cli {

// The cause of a failure in the user's words, by the error's code: the tail
// of "не удалось открыть \"FILE\": ...".
const char* CauseText(ErrorCode code);

// True when the file starts with the compound file signature.
bool LooksLikeCompoundFile(const std::string& path);

// Opens the configuration `path` (read-only), its tree filled into `captions`
// when given. Null with a message in `error` when the file does not open or
// holds no main metadata stream.
std::unique_ptr<MDObTree> OpenConfiguration(const std::string& path, CaptionTree* captions,
                                            std::string& error);

// The text (code page 1251) of the module at `address` of a configuration,
// or, with an empty `address`, of the external report `path`. Returns an exit
// code; on failure `error` holds the message.
int LoadModule(const std::string& path, const std::string& address, std::string& text,
               std::string& error);

} // namespace kesta::cli
