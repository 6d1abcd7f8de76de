// The header of the block whose label was clicked in a schema: worked out on
// the schema's lines alone, by comparing the leading characters of
// neighbouring lines. Lines inside a block begin with that block's label; the
// block's opening line, its ИНАЧЕ / ИНАЧЕЕСЛИ lines and its end begin with
// the enclosing labels only.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace kesta {

struct BlockHeaderLines {
    // False when the caret stands past the first two blanks after the labels
    // (in the gap or in the code): the memo shows the instruction instead.
    bool onLabels = false;
    // The line above the opening line, the opening line (or the branch's
    // ИНАЧЕ line), the first line inside; empty above the text's start.
    std::array<std::string, 3> lines;
};

// `caretLine` counts from 1 and `column` from 1 (the caret stands before
// that character of the line). `lineText` gives a line's text (line index
// from 0) without its break, empty past the end.
BlockHeaderLines FindBlockHeader(const std::function<std::string(int)>& lineText, int caretLine,
                                 int column);

} // namespace kesta
