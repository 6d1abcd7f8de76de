// How each colour kind of a schema is shown: the one mapping from a run's kind
// to its colour and weight, read by the window's views, printing, rich text
// and the terminal's ANSI colours alike.
//
// Kind kCode (and any kind outside 1..3) is not styled: it keeps the
// surrounding text's own colour and weight.
#pragma once

#include "markup/SchemaTypes.h"

#include <cstdint>

namespace kesta {

// A colour as the platform stores it: 0x00BBGGRR.
constexpr int32_t Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

struct RunStyle {
    int32_t colour = 0; // 0x00BBGGRR
    bool bold = false;
};

struct SchemaPalette {
    int32_t labels = Rgb(255, 0, 0);
    int32_t header = Rgb(0, 0, 255);
    int32_t comment = Rgb(0, 127, 127);

    static constexpr bool Styled(int kind) { return kind >= kLabels && kind <= kComment; }
    // The style of a styled kind; labels and headers are bold, comments not.
    constexpr RunStyle Style(int kind) const {
        switch (kind) {
        case kLabels: return {labels, true};
        case kHeader: return {header, true};
        case kComment: return {comment, false};
        default: return {};
        }
    }
    // The terminal's escape that opens a styled kind (bold red labels, bold
    // blue headers, cyan comments); nullptr for the others. "\x1b[0m" closes.
    static constexpr const char* Ansi(int kind) {
        switch (kind) {
        case kLabels: return "\x1b[1;31m";
        case kHeader: return "\x1b[1;34m";
        case kComment: return "\x1b[36m";
        default: return nullptr;
        }
    }
};

} // namespace kesta
