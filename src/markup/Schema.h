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
    std::string text; // code page 1251, CR LF line ends
    std::vector<ColorPos> runs;
    std::vector<BkMk> procedures;
    // lineMap[k + 1] is the module line (1-based, by the line rule of
    // markup/LineRule.h) of schema line k; lineMap[0] is 1.
    std::vector<int> lineMap;
    // The module offset of each schema line's code (after its leading blanks).
    std::vector<uint32_t> pieceOffsets;
    bool complete = true;
    // When not complete: the first module line left out, the module's line
    // count and the limit the schema would have passed (CodCursor).
    int stoppedAtLine = 0;
    int moduleLines = 0;
    size_t limit = 0;
};

// `moduleText` is read in place while the call lasts. The markup engine reads
// the text its own way (only a CR ends its lines); the line map and the line
// numbers of a cut schema are given by the line rule all the same.
Schema MarkUpModule(std::string_view moduleText, int gapWidth);

// What every front end tells the user about a schema cut at its limit, in
// Russian (UTF-8, beginning with a small letter); empty for a complete one.
std::string IncompleteSchemaMessage(const Schema& schema);
std::string IncompleteSchemaMessage(const CodCursor& engine);

// The text as a module view holds it: cut at the first zero byte, with every
// line break (CR LF, lone LF, lone CR) written as CR LF.
std::string ToViewText(std::string_view bytes);
// The same, in place and in one pass over a text whose breaks are all CR LF
// (the text is then only cut); other breaks are widened from the back.
void MakeViewText(std::string& bytes);

} // namespace kesta
