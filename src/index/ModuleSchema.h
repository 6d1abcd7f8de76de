// The schema of an indexed module, with the way between places of the module
// text and places of the schema text: where a hit stands in the schema, and
// the labels ("1i_2с_") of the conditions and loops around it.
//
// A source line may give several schema lines (the markup cuts after every
// ';'); each holds the line's next piece, its leading blanks trimmed, behind
// the labels and the gap. Positions are bytes of the schema text (CR LF
// counts two); schema lines are 0-based.
#pragma once

#include "index/IndexedModule.h"
#include "markup/Schema.h"

#include <optional>
#include <string_view>
#include <vector>

namespace kesta {

class ModuleSchema {
public:
    // Marks the module's text up with the given gap. Every place is then
    // found by binary search, however many pieces a line was cut into.
    ModuleSchema(const IndexedModule& module, int gapWidth);

    const Schema& Get() const { return schema_; }
    int GapWidth() const { return gapWidth_; }

    struct Place {
        int line = -1;           // schema line; -1 when the schema does not reach the offset
        int position = -1;       // position of the offset's byte in the schema text
        std::string_view labels; // the line's labels, into the schema text
    };
    // `module` must be the one this schema was made of.
    Place PlaceOf(const IndexedModule& module, uint32_t offset) const;
    // The module offset shown at a schema position: a position in the labels
    // or the gap gives the piece's first byte; nullopt outside the text.
    std::optional<uint32_t> OffsetOf(const IndexedModule& module, int position) const;

    size_t MemoryBytes() const;

private:
    // The schema lines of source line `line`: [first, last).
    std::pair<int, int> LinesOf(uint32_t line) const;
    std::string_view LineText(int line) const;
    size_t CodeStart(std::string_view schemaLine) const;

    Schema schema_;
    int gapWidth_;
    std::vector<int> lineStarts_;       // of schema lines
    std::vector<uint32_t> pieceStarts_; // module offset of each schema line's code
};

} // namespace kesta
