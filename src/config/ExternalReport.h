// Reading an external report (.ert): its module is the stream
// "MD Programm text" directly in the root storage; nothing else is walked.
#pragma once

#include "platform/CompoundStorage.h"

#include <memory>
#include <optional>
#include <string>

namespace kesta {

// The module's text (code page 1251, inflated, as the extractor leaves it).
// nullopt when the root holds no such stream (or its enumeration fails before
// one turns up) or the text is empty. Throws KestaError when the root does not
// open ("Is not compound file", "fail to open storage", "fail to enumerate
// storage") or the stream does not ("fail to open stream"). The file is
// released before the function returns.
std::optional<std::string> ReadExternalReportModule(const std::string& path);
std::optional<std::string> ReadExternalReportModule(std::unique_ptr<storage::Storage> root,
                                                    const std::string& path);

} // namespace kesta
