#include "markup/BlockHeader.h"

#include <string_view>

namespace kesta {

BlockHeaderLines FindBlockHeader(const std::function<std::string(int)>& lineText, int caretLine, int column) {
    BlockHeaderLines result;
    if (caretLine < 0 || column < 0) return result;
    const std::string text = lineText(caretLine);
    const size_t blank = text.find(' ');
    const int firstBlank = blank == std::string::npos ? -1 : static_cast<int>(blank);
    if (column > firstBlank + 1) return result;
    result.onLabels = true;

    // The block key: the characters before the caret and the one after it.
    const auto keyLength = static_cast<size_t>(column) + 1;
    const std::string key = text.substr(0, keyLength);
    int top = caretLine; // the run's topmost line
    while (top > 0 && std::string_view(lineText(top - 1)).substr(0, keyLength) == key) --top;

    for (int i = 0; i < 3; ++i) {
        const int line = top - 2 + i;
        if (line >= 0) result.lines[static_cast<size_t>(i)] = lineText(line);
    }
    return result;
}

} // namespace kesta
