// Rich text (RTF 1.x) of a schema: its code page 1251 text with its colour
// runs, in the schema view's font. Every byte above 0x7F is written as an
// \'xx escape under \ansicpg1251, so the file itself is plain ASCII and a
// reader shows the Cyrillic letters of the code page.
#pragma once

#include "platform/qt/TextView.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

class RtfWriter {
public:
    struct Font {
        QString family;
        int halfPoints = 20; // \fs: the size in half points
        bool bold = false;
        int32_t colour = 0; // 0x00BBGGRR of the text outside the runs
    };

    // `text` has CR LF line breaks; the spans are positions of it, in order,
    // not overlapping.
    static std::string Write(std::string_view text, const std::vector<TextView::ColourSpan>& spans,
                             const Font& font);
};

} // namespace kesta
