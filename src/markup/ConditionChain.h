// The boundary lines of the block whose markup label the caret stands on: for
// a condition its ЕСЛИ line, every ИНАЧЕЕСЛИ and ИНАЧЕ line and its
// КОНЕЦЕСЛИ line; for a loop its header and its КОНЕЦЦИКЛА line.
//
// Worked out on the schema's lines alone. The block key is the caret's line
// up to the caret and the character right behind it; a line belongs to the
// block when it begins with exactly that key (compared as plain text, so a
// key ending inside a label's number also takes in labels that begin with the
// same digits). The first lines above and below the caret's run that do not
// belong are tested for the keywords (Russian only, letter case ignored, as
// substrings of the whole line); an ИНАЧЕ line lets the walk go on into the
// next branch when the line after it belongs to the block.
//
// Any number of branches is held; the walks stop at the first and the last
// line of the text.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kesta {

struct ConditionChain {
    // False when the caret lies further right than directly behind the first
    // blank of its line: then nothing is to be shown.
    bool onLabels = false;
    // Characters selected at every entry: the place of the first blank of
    // the caret's line plus 2 (1 when the line has none).
    int width = 1;
    std::vector<int> above; // boundary lines above the caret's line, topmost first
    std::vector<int> below; // boundary lines below it, in text order
};

// Lines and columns count from 0, as in BlockHeader.h: `lineText` gives a
// line's text (line index from 0) without its break; `lineCount` is the
// number of lines; the caret stands on line `caretLine` with `column`
// characters before it. A negative line or column is never on labels.
ConditionChain WalkConditionChain(const std::function<std::string(int)>& lineText, int lineCount,
                                  int caretLine, int column);

} // namespace kesta
