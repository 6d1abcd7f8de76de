// What the markup engine tells an observer about each schema line: the blocks
// it opened and closed, whether it is a branch or a procedure header. Set
// CodCursor::observer before MarkUp to count blocks without reading the
// schema again (the structure metrics do).
#pragma once

#include <string_view>

namespace kesta {

// What one schema line did to the block stack, as MarkUp reports it to a
// BlockObserver once the line is in the schema.
struct LineBlocks {
    int sourceLine = 1;    // the module line the schema line starts on, from 1
    int depth = 0;         // blocks open after the line
    char opened = 0;       // 'i' or '\xF1' when the line opened a block, else 0
    bool closed = false;   // the line closed a block (one line may open and close one)
    bool branch = false;   // the line holds Иначе, ИначеЕсли, Else or ElsIf
    bool header = false;   // a procedure or function header (an entry of `procedures`)
    std::string_view code; // the line's trimmed code; valid during the call only
};

class BlockObserver {
public:
    virtual ~BlockObserver() = default;
    virtual void Line(const LineBlocks& line) = 0;
};

} // namespace kesta
