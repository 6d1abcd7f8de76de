// The quick reading of one module text that the configuration index keeps:
// where its lines start, its procedures and functions, and whether a place
// is code, a string literal or a comment.
//
// Lines are counted as the markup engine counts them (CodCursor): only a CR
// ends a line, the byte after it is taken for its LF, and a trailing CR LF
// leaves an empty last line. Line numbers are 1-based; offsets are bytes of
// the module text (code page 1251), which ends at its first zero byte.
//
// A line whose first non-blank byte is '|' continues a string literal (the
// engine's rule), so the state of a place is decided by its own line alone:
// an unbalanced quote never spreads past its line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

struct ProcedureInfo {
    std::string name;     // code page 1251, as written
    uint32_t line = 0;    // the header's line
    uint32_t endLine = 0; // the line of its end word; else the line before the next header, or the last line
    uint32_t offset = 0;  // where the name stands in the text
    bool function = false;
    bool exported = false; // "Экспорт" / "Export" after the parameter list
};

// Offsets of the starts of lines 1, 2, ...: always at least one entry.
std::vector<uint32_t> ScanLineStarts(std::string_view text);

// Procedure and function definitions in text order: lines that begin with
// Процедура, Функция, Procedure or Function (any letter case) followed by a
// name. Forward declarations ("Далее" / "Forward") are left out. A parameter
// list may run over several lines (at most kMaxHeaderLines).
std::vector<ProcedureInfo> ScanProcedures(std::string_view text, const std::vector<uint32_t>& lineStarts);

constexpr uint32_t kMaxHeaderLines = 64;

enum class TextPlace { Code, String, Comment };

// What the byte at `column` of `line` (one line, without its CR) belongs to.
// The quotes of a literal count as String; "//" and what follows as Comment.
TextPlace PlaceInLine(std::string_view line, size_t column);

// The same for rising columns of one line, each byte read once: many places
// of a very long line cost one walk over it.
class LineWalker {
public:
    explicit LineWalker(std::string_view line);
    // Columns must not fall from one call to the next.
    TextPlace At(size_t column);

private:
    std::string_view line_;
    size_t first_ = 0; // the first non-blank byte
    size_t next_ = 0;  // the next byte to read
    bool pipe_ = false, inString_ = false, comment_ = false;
};

// The word (Latin and Cyrillic letters, digits, '_') that contains `offset`
// or ends right before it; empty when there is none.
std::string_view WordAt(std::string_view text, size_t offset, size_t* start = nullptr);

// Lower-cased copy through the code page's own table.
std::string LowerCp1251(std::string_view text);

// Letter-case-blind equality of two code page 1251 strings.
bool EqualNoCase(std::string_view a, std::string_view b);

} // namespace kesta
