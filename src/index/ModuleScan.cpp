#include "index/ModuleScan.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kesta {

namespace {

// The code page's word characters, as a table this file can inline.
const std::array<bool, 256> kWordBytes = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = cp1251::IsWordChar(static_cast<unsigned char>(c));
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
constexpr std::string_view kExport = "\xFD\xEA\xF1\xEF\xEE\xF0\xF2";                         // экспорт
constexpr std::string_view kForward = "\xE4\xE0\xEB\xE5\xE5";                                // далее

enum class Word { None, Procedure, Function, End };

// Bytes that may begin one of the words above, in either letter case.
constexpr auto kFirstBytes = [] {
    std::array<bool, 256> t{};
    for (int c : {0xEF, 0xCF, 0xF4, 0xD4, 0xEA, 0xCA, int{'p'}, int{'P'}, int{'f'}, int{'F'}, int{'e'}, int{'E'}})
        t[static_cast<size_t>(c)] = true;
    return t;
}();

Word Classify(std::string_view word) {
    // функция 7, function 8, процедура and procedure 9, endfunction 11,
    // конецфункции and endprocedure 12, конецпроцедуры 14.
    constexpr unsigned kLengths = (1u << 7) | (1u << 8) | (1u << 9) | (1u << 11) | (1u << 12) | (1u << 14);
    if (word.size() > 14 || !(kLengths & (1u << word.size()))) return Word::None;
    char lower[14];
    for (size_t k = 0; k < word.size(); ++k)
        lower[k] = static_cast<char>(cp1251::Lower(static_cast<unsigned char>(word[k])));
    const std::string_view w(lower, word.size());
    if (w == kProcedure || w == "procedure") return Word::Procedure;
    if (w == kFunction || w == "function") return Word::Function;
    if (w == kEndProcedure || w == kEndFunction || w == "endprocedure" || w == "endfunction")
        return Word::End;
    return Word::None;
}

struct Lines {
    std::string_view text;
    const std::vector<uint32_t>& starts;

    size_t Count() const { return starts.size(); }
    // Line `index` (0-based) without its CR.
    std::string_view Get(size_t index) const {
        const size_t begin = starts[index];
        const size_t limit = index + 1 < starts.size() ? starts[index + 1] : text.size();
        const void* cr = std::memchr(text.data() + begin, '\r', limit - begin);
        const size_t end = cr ? static_cast<size_t>(static_cast<const char*>(cr) - text.data()) : limit;
        return text.substr(begin, end - begin);
    }
};

// Reads the header after the name: the parameter list (over several lines if
// need be) and the words after it. Returns false for a forward declaration.
bool ReadHeaderTail(const Lines& lines, size_t lineIndex, size_t column, bool& exported) {
    int depth = 0;
    bool inString = false;
    for (size_t n = 0; lineIndex < lines.Count() && n < kMaxHeaderLines; ++n, ++lineIndex, column = 0) {
        const std::string_view line = lines.Get(lineIndex);
        size_t i = column;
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
        if (depth == 0 && !inString) return true;
    }
    return true;
}

} // namespace

std::vector<uint32_t> ScanLineStarts(std::string_view text) {
    std::vector<uint32_t> starts;
    starts.reserve(text.size() / 32 + 1);
    starts.push_back(0);
    const char* p = text.data();
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const void* cr = std::memchr(p + i, '\r', size - i);
        if (!cr) break;
        const size_t at = static_cast<size_t>(static_cast<const char*>(cr) - p);
        i = std::min(at + 2, size);
        starts.push_back(static_cast<uint32_t>(i));
    }
    return starts;
}

std::vector<ProcedureInfo> ScanProcedures(std::string_view text,
                                          const std::vector<uint32_t>& lineStarts) {
    std::vector<ProcedureInfo> procedures;
    const Lines lines{text, lineStarts};
    const size_t count = lines.Count();
    const char* p = text.data();
    bool open = false; // the last procedure has not met its end word
    for (size_t index = 0; index < count; ++index) {
        size_t i = lineStarts[index];
        const size_t limit = index + 1 < count ? lineStarts[index + 1] : text.size();
        while (i < limit && IsBlank(p[i])) ++i;
        if (i >= limit || !kFirstBytes[static_cast<unsigned char>(p[i])]) continue;
        size_t end = i;
        const size_t wordLimit = std::min(limit, i + 15);
        while (end < wordLimit && IsWord(p[end])) ++end;
        if (end == wordLimit && end < limit && IsWord(p[end])) continue;
        const Word word = Classify(text.substr(i, end - i));
        if (word == Word::None) continue;
        const uint32_t lineNumber = static_cast<uint32_t>(index + 1);
        if (word == Word::End) {
            if (open) procedures.back().endLine = lineNumber;
            open = false;
            continue;
        }
        size_t name = end;
        while (name < limit && IsBlank(p[name])) ++name;
        if (name == end) continue; // "ПроцедураX" or a keyword alone
        size_t nameEnd = name;
        while (nameEnd < limit && IsWord(p[nameEnd])) ++nameEnd;
        if (nameEnd == name) continue;
        ProcedureInfo info;
        if (!ReadHeaderTail(lines, index, nameEnd - lineStarts[index], info.exported)) continue;
        if (open) procedures.back().endLine = lineNumber - 1;
        info.name.assign(p + name, nameEnd - name);
        info.line = lineNumber;
        info.offset = static_cast<uint32_t>(name);
        info.function = word == Word::Function;
        procedures.push_back(std::move(info));
        open = true;
    }
    if (open) procedures.back().endLine = static_cast<uint32_t>(count);
    return procedures;
}

TextPlace PlaceInLine(std::string_view line, size_t column) {
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (column < i) return TextPlace::Code;
    bool inString = false;
    if (i < line.size() && line[i] == '|') {
        if (column == i) return TextPlace::String;
        inString = true;
        ++i;
    }
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (inString) {
            if (i == column) return TextPlace::String;
            inString = c != '"';
            continue;
        }
        if (c == '"') {
            if (i == column) return TextPlace::String;
            inString = true;
            continue;
        }
        if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') return TextPlace::Comment;
        if (i == column) return TextPlace::Code;
    }
    return inString ? TextPlace::String : TextPlace::Code;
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
        if (cp1251::Lower(static_cast<unsigned char>(a[i])) != cp1251::Lower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace kesta
