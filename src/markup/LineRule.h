// What ends a line of a module text, in one place: CR LF, a lone CR and a
// lone LF each end one line (as editors and the language server protocol
// count them). A text of N breaks has N + 1 lines: "a\r\nb\r\n" has three,
// the last one empty. The text ends at its first zero byte for those who cut
// it there; these functions take the bytes they are given.
//
// Line numbers are 1-based, columns are 0-based byte offsets within the line,
// offsets are bytes of the text (code page 1251). Every part of the program
// that numbers module lines - the index, metrics, the diff, search, the
// views' mapping - counts through these functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kesta {

// The length of the line break at `at`: 2 for CR LF, 1 for a lone CR or LF,
// 0 when the byte at `at` ends no line (or `at` is past the end).
inline size_t LineBreakAt(std::string_view text, size_t at) {
    if (at >= text.size()) return 0;
    if (text[at] == '\n') return 1;
    if (text[at] != '\r') return 0;
    return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

// The end of the line that begins at or before `from`: the offset of its
// break, or the text's size for the last line.
size_t LineEnd(std::string_view text, size_t from);

// The offset after the break that ends the line holding `from`; the text's
// size when that line is the last.
size_t NextLineStart(std::string_view text, size_t from);

// Offsets of the starts of lines 1, 2, ...: always at least one entry (0).
std::vector<uint32_t> LineStarts(std::string_view text);
// The same into `starts` (cleared first), keeping its memory.
void LineStartsInto(std::string_view text, std::vector<uint32_t>& starts);

// The number of lines: breaks plus one.
size_t LineCount(std::string_view text);

// Line `line` (1-based) without its break; empty past the last line.
std::string_view LineText(std::string_view text, const std::vector<uint32_t>& starts, size_t line);

// A place in a text by line and column.
struct LineColumn {
    uint32_t line = 1;   // 1-based
    uint32_t column = 0; // bytes from the line's start
    bool operator==(const LineColumn&) const = default;
};

// The line and column of `offset` (clamped to the text); an offset inside a
// CR LF belongs to the line that the break ends.
LineColumn LineColumnOf(const std::vector<uint32_t>& starts, size_t offset);

// The offset of a line and column, clamped to that line's own bytes and to
// the text.
size_t OffsetOf(std::string_view text, const std::vector<uint32_t>& starts, LineColumn place);

} // namespace kesta
