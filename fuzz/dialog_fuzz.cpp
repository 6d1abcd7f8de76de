// The dialog reader on arbitrary stream bytes, stored (packed or plain) and
// as they stand: every control's record must lie in the brace text, every
// parent must come before its column, and nothing may hang.
#include "config/DialogStream.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(std::string_view bytes) {
    const kesta::Dialog dialog = kesta::ReadDialog(bytes);
    if (dialog.textStart > bytes.size()) std::abort();
    const std::string_view text = bytes.substr(dialog.textStart);
    for (size_t i = 0; i < dialog.controls.size(); ++i) {
        const kesta::DialogControl& c = dialog.controls[i];
        if (c.record >= text.size() || text[c.record] != '{') std::abort();
        if (c.parent >= static_cast<int32_t>(i) || c.parent < -1) std::abort();
        if (c.action != (!c.formula.empty() && c.formula.find_first_not_of(" \t\r\n") != std::string::npos &&
                         c.formula[c.formula.find_first_not_of(" \t\r\n")] == '#'))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes);
    const std::string unpacked = kesta::UnpackDialog(bytes);
    if (unpacked.size() > kesta::kMaxDialogSize && unpacked != bytes) std::abort();
    if (unpacked != bytes) Check(unpacked);
    return 0;
}
