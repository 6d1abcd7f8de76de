// The reading of one module text that the configuration index keeps: its
// procedures and functions, and whether a place is code, a string literal
// or a comment.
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
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

struct ProcedureInfo {
    std::string name;     // code page 1251, as written
    uint32_t line = 0;    // the line of the Процедура / Функция word
    uint32_t endLine = 0; // see ReadProcedures
    uint32_t offset = 0;  // where the name stands in the text
    bool function = false;
    bool exported = false; // "Экспорт" / "Export" in its own header
};

// The procedures and functions a module defines, in text order, as its
// syntax tree's symbols give them (language/ModuleSymbols.h): a header with
// Далее / Forward only declares and is no entry; a header without a name is
// none either. `lineCount` is the module's number of lines (LineStarts' size).
//
// A procedure ends on the line of its КонецПроцедуры / КонецФункции (a
// КонецФункции closes no Процедура, nor the reverse). One whose end word is
// missing runs, as the parser reads it, up to the next
// Процедура / Функция word or the text's end; its lines then go on to the
// line before the next header (a definition or a Далее one), or to the
// module's last line, so that blank and comment lines after its last
// statement still lie in it; never before the line of its last token.
//
// The tree is made and dropped inside: the text is parsed once, not copied.
std::vector<ProcedureInfo> ReadProcedures(std::string_view text, uint32_t lineCount);

namespace language {
struct ModuleSymbols;
}
// The same from symbols already read from `text`.
std::vector<ProcedureInfo> ProceduresFromSymbols(const language::ModuleSymbols& symbols,
                                                 std::string_view text, uint32_t lineCount);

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
