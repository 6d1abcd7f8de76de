#include "index/ModuleScan.h"

#include "language/ModuleSymbols.h"
#include "markup/LineRule.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <array>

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

// The end words of a definition in code page 1251, lower case, Ё as Е.
constexpr std::string_view kEndWords[] = {
    "\xEA\xEE\xED\xE5\xF6\xEF\xF0\xEE\xF6\xE5\xE4\xF3\xF0\xFB", // конецпроцедуры
    "\xEA\xEE\xED\xE5\xF6\xF4\xF3\xED\xEA\xF6\xE8\xE8",         // конецфункции
    "endprocedure",
    "endfunction",
};

// Whether the word that ends at `end` is КонецПроцедуры / КонецФункции (or
// the English words), letter case and Ё aside.
bool EndWordBefore(std::string_view text, size_t end) {
    size_t start = end;
    while (start > 0 && IsWord(text[start - 1])) --start;
    const std::string_view word = text.substr(start, end - start);
    for (std::string_view endWord : kEndWords) {
        if (word.size() != endWord.size()) continue;
        bool same = true;
        for (size_t k = 0; k < word.size() && same; ++k) {
            unsigned char c = cp1251::Lower(static_cast<unsigned char>(word[k]));
            if (c == 0xB8) c = 0xE5; // ё
            same = c == static_cast<unsigned char>(endWord[k]);
        }
        if (same) return true;
    }
    return false;
}

} // namespace

std::vector<ProcedureInfo> ReadProcedures(std::string_view text, uint32_t lineCount) {
    return ProceduresFromSymbols(language::ReadDefinitions(language::SyntaxTree::Parse(text)), text,
                                 lineCount);
}

std::vector<ProcedureInfo> ProceduresFromSymbols(const language::ModuleSymbols& symbols,
                                                 std::string_view text, uint32_t lineCount) {
    // Where headers stand, definitions and Далее ones alike, in text order.
    std::vector<std::pair<uint32_t, uint32_t>> headers; // offset, line
    headers.reserve(symbols.procedures.size() + symbols.forwards.size());
    for (const language::ProcedureSymbol& p : symbols.procedures) headers.emplace_back(p.begin, p.line);
    if (!symbols.forwards.empty()) {
        for (const language::ForwardSymbol& f : symbols.forwards) headers.emplace_back(f.nameOffset, f.line);
        std::sort(headers.begin(), headers.end());
    }
    std::vector<ProcedureInfo> procedures;
    procedures.reserve(symbols.procedures.size());
    for (const language::ProcedureSymbol& p : symbols.procedures) {
        ProcedureInfo info;
        info.name = p.name;
        info.line = p.line;
        info.endLine = p.endLine;
        info.offset = p.nameOffset;
        info.function = p.function;
        info.exported = p.exported;
        if (p.broken && !EndWordBefore(text, p.end)) {
            const auto next =
                std::upper_bound(headers.begin(), headers.end(), std::make_pair(p.begin, UINT32_MAX));
            const uint32_t last = next == headers.end() ? lineCount : next->second - 1;
            info.endLine = std::max(info.endLine, last);
        }
        procedures.push_back(std::move(info));
    }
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
