// The header of the block whose label was clicked in a schema: worked out on
// the schema's lines alone, by comparing the leading characters of
// neighbouring lines. Lines inside a block begin with that block's label; the
// block's opening line, its ИНАЧЕ / ИНАЧЕЕСЛИ lines and its end begin with
// the enclosing labels only.
//
// Lines and columns count from 0, as in ConditionChain.h: the caret stands on
// line `caretLine` with `column` characters before it. The block key is the
// caret's line up to the caret and the character right behind it; the lines
// that begin with the key are the block's run around the caret.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace kesta {

struct BlockHeaderLines {
    // False when the caret stands further right than directly behind the
    // first blank of its line (in the gap or in the code): the memo shows the
    // instruction instead; so for a negative line or column.
    bool onLabels = false;
    // The line above the opening line, the opening line (or the branch's
    // ИНАЧЕ line) and the run's topmost line: the two lines above the run and
    // its first; empty above the text's start.
    std::array<std::string, 3> lines;
};

// `lineText` gives a line's text (line index from 0) without its break,
// empty past the end.
BlockHeaderLines FindBlockHeader(const std::function<std::string(int)>& lineText, int caretLine, int column);

} // namespace kesta
