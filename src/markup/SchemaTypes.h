// The parts of a schema besides its text: colour runs and procedure index
// entries. Positions count bytes of the schema text, a CR LF counting as two.
#pragma once

#include <string>

namespace kesta {

enum ColourKind : int { kCode = 0, kLabels = 1, kHeader = 2, kComment = 3 };

// Start of one colour run; the run lasts until the next entry's position.
struct ColorPos {
    int position = 0;
    int kind = 0; // a ColourKind
    bool operator==(const ColorPos&) const = default;
};

// One procedure index entry.
struct BkMk {
    int position = 0;    // right after the labels of the header line
    int nameLimit = 128; // the most bytes taken for name
    std::string name;    // the header from the name to the end of the line
};

} // namespace kesta
