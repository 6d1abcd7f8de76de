#include "index/ModuleScan.h"

#include "markup/LineRule.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <span>

namespace kesta {

namespace {

// The code page's word characters, as a table this file can inline.
const std::array<bool, 256> kWordBytes = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<size_t>(c)] = cp1251::IsWordChar(static_cast<unsigned char>(c));
    return t;
}();

bool IsWord(char c) { return kWordBytes[static_cast<unsigned char>(c)]; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\n'; }

// Keywords in code page 1251, lower case.
constexpr std::string_view kProcedure = "\xEF\xF0\xEE\xF6\xE5\xE4\xF3\xF0\xE0"; // процедура
constexpr std::string_view kFunction = "\xF4\xF3\xED\xEA\xF6\xE8\xFF";          // функция
constexpr std::string_view kEndProcedure =
    "\xEA\xEE\xED\xE5\xF6\xEF\xF0\xEE\xF6\xE5\xE4\xF3\xF0\xFB"; // конецпроцедуры
constexpr std::string_view kEndFunction = "\xEA\xEE\xED\xE5\xF6\xF4\xF3\xED\xEA\xF6\xE8\xE8"; // конецфункции
constexpr std::string_view kExport = "\xFD\xEA\xF1\xEF\xEE\xF0\xF2"; // экспорт
constexpr std::string_view kForward = "\xE4\xE0\xEB\xE5\xE5";        // далее

enum class Word { None, Procedure, Function, End };

// The first position in [i, limit) that is not a blank; `limit` when none.
// Lines are indented with runs of tabs: sixteen bytes are looked at a time.
size_t SkipBlanks(const char* p, size_t i, size_t limit) {
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t'), space = _mm_set1_epi8(' ');
    while (i + 16 <= limit) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned blank = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, space))));
        if (blank != 0xFFFF) {
            i += static_cast<size_t>(__builtin_ctz(~blank));
            break;
        }
        i += 16;
    }
#endif
    while (i < limit && IsBlank(p[i])) ++i;
    return i;
}

// Letter-case-blind comparison with a lower-case keyword of the same length.
bool SameWord(const char* p, std::string_view lower) {
    for (size_t k = 0; k < lower.size(); ++k)
        if (cp1251::kLower[static_cast<unsigned char>(p[k])] != static_cast<unsigned char>(lower[k]))
            return false;
    return true;
}

// A quick sieve: whether the four bytes at `p` may begin a keyword. Setting
// bit 5 turns the capitals of both alphabets (and of the main Cyrillic
// block) into small letters; bytes it maps together by mistake are told
// apart by MatchKeyword.
bool MayBeKeyword(const char* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    w |= 0x20202020u;
    auto prefix = [](const char* four) {
        uint32_t v;
        std::memcpy(&v, four, 4);
        return v;
    };
    static const uint32_t kPrefixes[] = {
        prefix("\xEF\xF0\xEE\xF6"), // проц
        prefix("\xF4\xF3\xED\xEA"), // функ
        prefix("\xEA\xEE\xED\xE5"), // коне
        prefix("proc"),
        prefix("func"),
        prefix("endp"),
        prefix("endf"),
    };
    bool any = false;
    for (uint32_t k : kPrefixes) any |= w == k;
    return any;
}

// The keyword at `p` (at most `avail` bytes) standing as a whole word, and
// its length. Dispatched on the first letter, each candidate compared byte by
// byte, so that the common lines (КонецЕсли, Пока, Перем ...) are turned
// away after a byte or two.
Word MatchKeyword(const char* p, size_t avail, size_t& length) {
    struct Candidate {
        std::string_view word;
        Word kind;
    };
    static constexpr Candidate kProcedureFirst[] = {{kProcedure, Word::Procedure}};
    static constexpr Candidate kFunctionFirst[] = {{kFunction, Word::Function}};
    static constexpr Candidate kEndFirst[] = {{kEndProcedure, Word::End}, {kEndFunction, Word::End}};
    static constexpr Candidate kLatinP[] = {{"procedure", Word::Procedure}};
    static constexpr Candidate kLatinF[] = {{"function", Word::Function}};
    static constexpr Candidate kLatinE[] = {{"endprocedure", Word::End}, {"endfunction", Word::End}};
    std::span<const Candidate> candidates;
    switch (cp1251::kLower[static_cast<unsigned char>(p[0])]) {
    case 0xEF: candidates = kProcedureFirst; break; // п
    case 0xF4: candidates = kFunctionFirst; break;  // ф
    case 0xEA: candidates = kEndFirst; break;       // к
    case 'p': candidates = kLatinP; break;
    case 'f': candidates = kLatinF; break;
    case 'e': candidates = kLatinE; break;
    default: return Word::None;
    }
    for (const Candidate& c : candidates) {
        const size_t n = c.word.size();
        if (n > avail || !SameWord(p, c.word)) continue;
        if (n < avail && IsWord(p[n])) continue;
        length = n;
        return c.kind;
    }
    return Word::None;
}

// After a header's line that closed its parameter list: the start of the
// next line when the header's words go on there (Экспорт or Далее first on
// it, blank and comment lines between), else npos. `n` counts the lines read.
size_t HeaderGoesOnAt(std::string_view text, size_t lineEnd, size_t& n) {
    const char* p = text.data();
    while (lineEnd < text.size() && ++n < kMaxHeaderLines) {
        const size_t start = NextLineStart(text, lineEnd);
        lineEnd = LineEnd(text, start);
        const size_t i = SkipBlanks(p, start, lineEnd);
        if (i == lineEnd || (i + 1 < lineEnd && p[i] == '/' && p[i + 1] == '/')) continue;
        size_t end = i;
        while (end < lineEnd && IsWord(p[end])) ++end;
        const std::string lower = LowerCp1251(text.substr(i, end - i));
        const bool goesOn = lower == kExport || lower == "export" || lower == kForward || lower == "forward";
        return goesOn ? start : std::string_view::npos;
    }
    return std::string_view::npos;
}

// Reads the header after the name, from `from`: the parameter list (over
// several lines if need be) and the words after it, which may stand on the
// lines that follow. Returns false for a forward declaration.
bool ReadHeaderTail(std::string_view text, size_t from, bool& exported) {
    int depth = 0;
    bool inString = false;
    for (size_t n = 0; n < kMaxHeaderLines; ++n) {
        const size_t lineEnd = LineEnd(text, from);
        const std::string_view line = text.substr(from, lineEnd - from);
        size_t i = 0;
        if (n > 0) {
            while (i < line.size() && IsBlank(line[i])) ++i;
            if (inString && i < line.size() && line[i] == '|') ++i;
        }
        while (i < line.size()) {
            const char c = line[i];
            if (inString) {
                inString = c != '"';
                ++i;
                continue;
            }
            if (c == '"') {
                inString = true;
            } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
                break;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (depth > 0) --depth;
            } else if (c == ';' && depth == 0) {
                return true;
            } else if (depth == 0 && IsWord(c)) {
                size_t end = i;
                while (end < line.size() && IsWord(line[end])) ++end;
                const std::string lower = LowerCp1251(line.substr(i, end - i));
                if (lower == kExport || lower == "export") exported = true;
                if (lower == kForward || lower == "forward") return false;
                i = end;
                continue;
            }
            ++i;
        }
        if (depth == 0 && !inString) {
            from = HeaderGoesOnAt(text, lineEnd, n);
            if (from == std::string_view::npos) return true;
            continue;
        }
        if (lineEnd >= text.size()) return true;
        from = NextLineStart(text, lineEnd);
    }
    return true;
}

} // namespace

std::optional<ProcedureHeader> ReadProcedureHeader(std::string_view text, size_t at) {
    const size_t limit = LineEnd(text, at);
    const char* p = text.data();
    if (at + 4 > limit || !MayBeKeyword(p + at)) return std::nullopt;
    size_t length = 0;
    const Word word = MatchKeyword(p + at, limit - at, length);
    if (word != Word::Procedure && word != Word::Function) return std::nullopt;
    const size_t end = at + length;
    size_t name = end;
    while (name < limit && IsBlank(p[name])) ++name;
    if (name == end) return std::nullopt; // "ПроцедураX" or a keyword alone
    size_t nameEnd = name;
    while (nameEnd < limit && IsWord(p[nameEnd])) ++nameEnd;
    if (nameEnd == name) return std::nullopt;
    ProcedureHeader header;
    header.name = name;
    header.nameEnd = nameEnd;
    header.function = word == Word::Function;
    if (!ReadHeaderTail(text, nameEnd, header.exported)) return std::nullopt;
    return header;
}

std::vector<ProcedureInfo> ScanProcedures(std::string_view text, const std::vector<uint32_t>& lineStarts) {
    std::vector<ProcedureInfo> procedures;
    const size_t count = lineStarts.size();
    const char* p = text.data();
    bool open = false; // the last procedure has not met its end word
    for (size_t index = 0; index < count; ++index) {
        const size_t limit = LineEnd(text, lineStarts[index]);
        const size_t i = SkipBlanks(p, lineStarts[index], limit);
        if (i + 4 > limit || !MayBeKeyword(p + i)) continue;
        const uint32_t lineNumber = static_cast<uint32_t>(index + 1);
        size_t length = 0;
        if (MatchKeyword(p + i, limit - i, length) == Word::End) {
            if (open) procedures.back().endLine = lineNumber;
            open = false;
            continue;
        }
        const std::optional<ProcedureHeader> header = ReadProcedureHeader(text, i);
        if (!header) continue;
        if (open) procedures.back().endLine = lineNumber - 1;
        ProcedureInfo info;
        info.name.assign(p + header->name, header->nameEnd - header->name);
        info.line = lineNumber;
        info.offset = static_cast<uint32_t>(header->name);
        info.function = header->function;
        info.exported = header->exported;
        procedures.push_back(std::move(info));
        open = true;
    }
    if (open) procedures.back().endLine = static_cast<uint32_t>(count);
    return procedures;
}

TextPlace PlaceInLine(std::string_view line, size_t column) { return LineWalker(line).At(column); }

LineWalker::LineWalker(std::string_view line) : line_(line) {
    while (first_ < line_.size() && IsBlank(line_[first_])) ++first_;
    pipe_ = first_ < line_.size() && line_[first_] == '|';
    inString_ = pipe_;
    next_ = pipe_ ? first_ + 1 : first_;
}

TextPlace LineWalker::At(size_t column) {
    if (column < first_) return TextPlace::Code;
    if (pipe_ && column == first_) return TextPlace::String;
    if (comment_) return TextPlace::Comment;
    for (; next_ < column && next_ < line_.size(); ++next_) {
        const char c = line_[next_];
        if (inString_) {
            inString_ = c != '"';
        } else if (c == '"') {
            inString_ = true;
        } else if (c == '/' && next_ + 1 < line_.size() && line_[next_ + 1] == '/') {
            comment_ = true;
            return TextPlace::Comment;
        }
    }
    if (column >= line_.size()) return inString_ ? TextPlace::String : TextPlace::Code;
    const char c = line_[column];
    if (inString_ || c == '"') return TextPlace::String;
    if (c == '/' && column + 1 < line_.size() && line_[column + 1] == '/') return TextPlace::Comment;
    return TextPlace::Code;
}

std::string_view WordAt(std::string_view text, size_t offset, size_t* start) {
    if (offset > text.size()) offset = text.size();
    size_t end = offset;
    if (end < text.size() && IsWord(text[end])) {
        while (end < text.size() && IsWord(text[end])) ++end;
    } else if (end == 0 || !IsWord(text[end - 1])) {
        if (start) *start = offset;
        return {};
    }
    size_t begin = std::min(offset, end);
    while (begin > 0 && IsWord(text[begin - 1])) --begin;
    if (start) *start = begin;
    return text.substr(begin, end - begin);
}

std::string LowerCp1251(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(cp1251::Lower(static_cast<unsigned char>(c)));
    return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (cp1251::Lower(static_cast<unsigned char>(a[i])) !=
            cp1251::Lower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace kesta
