// The schema of one module: the marked-up text with its colour runs, procedure
// index and line map, as the markup engine leaves them. Views, the terminal,
// JSON and the rich-text export all consume this one structure.
#pragma once

#include "markup/CodCursor.h"

#include <string>
#include <string_view>
#include <vector>

namespace kesta {

struct Schema {
    std::string text;              // code page 1251, CR LF line ends
    std::vector<ColorPos> runs;
    std::vector<BkMk> procedures;
    std::vector<int> lineMap;
    bool complete = true;
};

Schema MarkUpModule(std::string_view moduleText, int gapWidth);

// The text as a module view holds it: cut at the first zero byte, with every
// line break (CR LF, lone LF, lone CR) written as CR LF.
std::string ToViewText(std::string_view bytes);

} // namespace kesta
