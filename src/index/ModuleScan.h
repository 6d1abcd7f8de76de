// The quick reading of one module text that the configuration index keeps:
// where its lines start, its procedures and functions, and whether a place
// is code, a string literal or a comment.
//
// Lines are counted by the line rule (markup/LineRule.h): CR LF, a lone CR
// and a lone LF each end one line, and a trailing break leaves an empty last
// line. Line numbers are 1-based; offsets are bytes of the module text (code
// page 1251), which ends at its first zero byte.
//
// A line whose first non-blank byte is '|' continues a string literal (the
// engine's rule), so the state of a place is decided by its own line alone:
// an unbalanced quote never spreads past its line.
#pragma once

#include <cstdint>
#include <optional>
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

// Procedure and function definitions in text order (see ReadProcedureHeader),
// each ending at its end word's line, else at the line before the next
// header, or at the last line. `lineStarts` as LineStarts gives them.
std::vector<ProcedureInfo> ScanProcedures(std::string_view text, const std::vector<uint32_t>& lineStarts);

constexpr uint32_t kMaxHeaderLines = 64;

// What a header says of the procedure it defines.
struct ProcedureHeader {
    size_t name = 0, nameEnd = 0; // offsets of the name in the text
    bool function = false;
    bool exported = false;
};

// The one rule for a header, shared by the index and the metrics: at `at`
// (the first non-blank byte of a line) stands Процедура, Функция, Procedure
// or Function (any letter case), blanks and a name. The parameter list and
// the words after it may run over the following lines (at most
// kMaxHeaderLines in all); a header whose words hold Далее / Forward, on
// whatever line, only declares and defines nothing. nullopt when the line
// defines no procedure.
std::optional<ProcedureHeader> ReadProcedureHeader(std::string_view text, size_t at);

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
