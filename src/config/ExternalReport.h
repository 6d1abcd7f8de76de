// Reading an external report (.ert): its module is the stream
// "MD Programm text" directly in the root storage; nothing else is walked.
#pragma once

#include "config/Damage.h"
#include "platform/CompoundStorage.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kesta {

// The module's text (code page 1251, inflated, as the extractor leaves it).
// nullopt when the root holds no such stream (or its enumeration fails before
// one turns up), the text is empty, or the stream cannot be read at all. A
// text read in part is returned as far as it goes. `damage`, when given,
// receives what could not be read: elements of the root cut off from it, a
// failing list, the module's own damage (these two name the module by its
// address, "report"). `present`, when given, is set when the root lists the
// module's stream (an empty text is then an empty module). Throws KestaError
// when the root does not open ("Is not compound file", "fail to open
// storage", "fail to enumerate storage") or the stream does not ("fail to
// open stream"). The file is released before the function returns.
//
// `dialog`, when given, receives the bytes of the root's stream "Dialog
// Stream" (unpacked: UnpackDialog); nullopt when the root lists none or it
// does not open or read. Its failures are no damage.
std::optional<std::string> ReadExternalReportModule(const std::string& path,
                                                    std::vector<Damage>* damage = nullptr,
                                                    bool* present = nullptr,
                                                    std::optional<std::string>* dialog = nullptr);
std::optional<std::string> ReadExternalReportModule(std::unique_ptr<storage::Storage> root,
                                                    const std::string& path,
                                                    std::vector<Damage>* damage = nullptr,
                                                    std::optional<std::string>* dialog = nullptr);

} // namespace kesta
