#include "CodCursor.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace kesta {

namespace {

// Keywords in code page 1251, lower case.
constexpr std::string_view kIf = "\xE5\xF1\xEB\xE8";                                   // если
constexpr std::string_view kLoop = "\xF6\xE8\xEA\xEB";                                 // цикл
constexpr std::string_view kElse = "\xE8\xED\xE0\xF7\xE5";                             // иначе
constexpr std::string_view kElseIf = "\xE8\xED\xE0\xF7\xE5\xE5\xF1\xEB\xE8";           // иначеесли
constexpr std::string_view kFunction = "\xF4\xF3\xED\xEA\xF6\xE8\xFF";                 // функция
constexpr std::string_view kProcedure = "\xEF\xF0\xEE\xF6\xE5\xE4\xF3\xF0\xE0";        // процедура
constexpr std::string_view kEndLoop = "\xEA\xEE\xED\xE5\xF6\xF6\xE8\xEA\xEB\xE0";      // конеццикла
constexpr std::string_view kEndIf = "\xEA\xEE\xED\xE5\xF6\xE5\xF1\xEB\xE8";            // конецесли

constexpr std::array<bool, 256> kSeparators = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r', '(', ')'}) t[c] = true;
    return t;
}();

bool IsSeparator(unsigned char c) { return kSeparators[c]; }

size_t Find(std::string_view hay, std::string_view needle) { return hay.find(needle); }

} // namespace

CodCursor::CodCursor(const char* text, int length, int gap)
    : gapWidth(std::clamp(gap, kMinGap, kMaxGap)) {
    length = std::max(length, 0);
    const char* end = text ? static_cast<const char*>(std::memchr(text, 0, length)) : nullptr;
    textLength = text ? (end ? static_cast<int>(end - text) : length) : 0;
    textCopy.assign(text ? text : "", static_cast<size_t>(textLength));
    lineMap.push_back(sourceLine);
    // The schema is about the text plus a gap and labels per line; reserve
    // what the common case needs so that appending rarely reallocates.
    output.reserve(2 * (static_cast<size_t>(gapWidth) + textLength) + 6);
}

bool CodCursor::NextLine() {
    if (nextLine == kNone) {
        trimmedLine = {};
        return false;
    }
    lineStart = std::min(nextLine, textCopy.size());
    lineMap.push_back(sourceLine);

    const std::string_view text = textCopy;
    if (crFrom == kNone || lineStart < crFrom || (crAt != kNone && lineStart > crAt)) {
        crFrom = lineStart;
        crAt = text.find('\r', lineStart);
        commentFrom = kNone;
    }
    const bool crFound = crAt != kNone;
    const size_t lineEnd = crFound ? crAt : text.size();
    if (commentFrom == kNone || lineStart < commentFrom ||
        (commentAt != kNone && lineStart > commentAt)) {
        commentFrom = lineStart;
        commentAt = text.substr(0, lineEnd).find("//", lineStart);
    }
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);

    // Cut after the first ';' unless a "//" comes before it.
    const size_t semi = line.find(';');
    const size_t comment = commentAt == kNone ? kNone : commentAt - lineStart;
    size_t cut = line.size();
    if (semi != kNone && (comment == kNone || semi < comment)) cut = semi + 1;

    if (crFound) {
        nextLine = lineStart + cut;
        if (nextLine < textCopy.size() && textCopy[nextLine] == '\r') {
            nextLine += 2;
            ++sourceLine;
        }
    } else {
        nextLine = cut < line.size() ? lineStart + cut : kNone;
    }

    size_t first = 0;
    while (first < cut && IsWhite(static_cast<unsigned char>(line[first]))) ++first;
    trimmedLine = line.substr(first, cut - first);
    return true;
}

void CodCursor::LowerLine() {
    workCopy.resize(trimmedLine.size());
    for (size_t i = 0; i < trimmedLine.size(); ++i)
        workCopy[i] = static_cast<char>(cp1251::Lower(static_cast<unsigned char>(trimmedLine[i])));
}

int CodCursor::IsKeyword(std::string_view line, std::string_view word) {
    const long a = static_cast<long>(line.size());
    const long b = static_cast<long>(word.size());
    long i = 0;
    bool inString = false;
    if (!line.empty() && line[0] == '|') {
        i = 1;
        inString = true;
    }
    for (; i <= a - b; ++i) {
        const char c = line[i];
        if (c == '"') {
            inString = !inString;
            continue;
        }
        if (inString) continue;
        if (c == '/' && i + 1 < a && line[i + 1] == '/') return -1;
        if (i > 0 && !IsSeparator(static_cast<unsigned char>(line[i - 1]))) continue;
        if (i != a - b && !IsSeparator(static_cast<unsigned char>(line[i + b]))) continue;
        if (line.compare(i, b, word) == 0) return static_cast<int>(i);
    }
    return -1;
}

unsigned CodCursor::ScanKeywords(std::string_view line) {
    // A word matches where it stands as a whole token (between separators or
    // the line's ends), outside string literals and before the first "//"
    // outside them: the same matches as IsKeyword gives word by word.
    static constexpr std::string_view kWords[kKeywordCount] = {
        kIf, "if", kLoop, "do", kElse, kElseIf, "else", "elsif", kFunction, "function",
        kProcedure, "procedure"};
    static constexpr auto kFirstBytes = [] {
        std::array<bool, 256> t{};
        for (std::string_view w : kWords) t[static_cast<unsigned char>(w[0])] = true;
        return t;
    }();
    const auto sep = [](char c) { return kSeparators[static_cast<unsigned char>(c)]; };

    unsigned found = 0;
    const size_t a = line.size();
    const char* p = line.data();
    size_t i = 0;
    bool inString = false;
    if (a != 0 && p[0] == '|') {
        i = 1;
        inString = true;
    }
    while (i < a) {
        if (inString) {
            const void* quote = std::memchr(p + i, '"', a - i);
            if (!quote) break;
            i = static_cast<size_t>(static_cast<const char*>(quote) - p) + 1;
            inString = false;
            continue;
        }
        const char c = p[i];
        if (c == '"') {
            inString = true;
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < a && p[i + 1] == '/') break;
        if (sep(c)) {
            ++i;
            continue;
        }
        const bool wordStart = i == 0 || sep(p[i - 1]);
        size_t end = i + 1;
        while (end < a && !sep(p[end]) && p[end] != '"' && !(p[end] == '/' && end + 1 < a && p[end + 1] == '/'))
            ++end;
        const size_t length = end - i;
        if (wordStart && (end == a || sep(p[end])) && length >= 2 && length <= 9 &&
            kFirstBytes[static_cast<unsigned char>(c)]) {
            const std::string_view token(p + i, length);
            for (unsigned w = 0; w < kKeywordCount; ++w)
                if (kWords[w] == token) found |= 1u << w;
        }
        i = end;
    }
    return found;
}

bool CodCursor::IsBlockEnd(std::string_view line) {
    const size_t comment = Find(line, "//");
    auto before = [&](size_t at) {
        return at != std::string_view::npos && (comment == std::string_view::npos || at < comment);
    };
    size_t at = Find(line, kEndLoop);
    if (at == std::string_view::npos) at = Find(line, "enddo");
    if (before(at)) return true;
    at = Find(line, kEndIf);
    if (at == std::string_view::npos) at = Find(line, "endif");
    return before(at);
}

const std::string& CodCursor::FormatLabel(blokkk& block) {
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d%c_", block.number, block.symbol);
    block.label.assign(text, static_cast<size_t>(n));
    return block.label;
}

// A block's label never changes once it is open, so the prefix of all open
// blocks is kept as a stack of labels rather than rebuilt for every line.
void CodCursor::PushBlock(char symbol) {
    blokkk block{symbol, {}, ++labelCounter};
    fullPrefix += FormatLabel(block);
    blocks.push_back(std::move(block));
}

void CodCursor::PopBlock() {
    fullPrefix.resize(fullPrefix.size() - blocks.back().label.size());
    blocks.pop_back();
}

std::string_view CodCursor::ShortPrefix() const {
    if (blocks.size() < 2) return {};
    return std::string_view(fullPrefix).substr(0, fullPrefix.size() - blocks.back().label.size());
}

const std::string& CodCursor::MarkUp() {
    if (markedUp) return output;
    markedUp = true;
    const std::string gap(static_cast<size_t>(gapWidth), ' ');

    while (NextLine()) {
        LowerLine();
        const std::string_view work = workCopy;
        const unsigned words = ScanKeywords(work);
        auto has = [words](unsigned a, unsigned b) { return (words & ((1u << a) | (1u << b))) != 0; };

        bool opening = false;
        if (has(kWordIf, kWordIfEn)) {
            PushBlock(kConditionSymbol);
            opening = true;
        } else if (has(kWordLoop, kWordDo)) {
            PushBlock(kLoopSymbol);
            opening = true;
        }
        if (!blocks.empty() && IsBlockEnd(work)) {
            PopBlock();
            opening = false;
        }

        const bool shortOne = opening || has(kWordElse, kWordElseIf) || has(kWordElseEn, kWordElsIf);
        const std::string_view prefix = shortOne ? ShortPrefix() : std::string_view(fullPrefix);
        if (output.size() + prefix.size() + gap.size() + trimmedLine.size() + 2 > kMaxSchemaSize) {
            complete = false;
            lineMap.pop_back();
            break;
        }
        colourRuns.push_back({outputLength, kLabels});
        output += prefix;
        outputLength += static_cast<int>(prefix.size());
        colourRuns.push_back({outputLength, kCode});

        size_t k = 0;
        if (has(kWordFunction, kWordFunctionEn))
            k = 8;
        else if (has(kWordProcedure, kWordProcedureEn))
            k = 10;
        if (k != 0) {
            colourRuns.push_back({outputLength, kHeader});
            while (k < work.size() && IsWhite(static_cast<unsigned char>(work[k]))) ++k;
            BkMk entry;
            entry.position = outputLength;
            if (k < trimmedLine.size())
                entry.name.assign(trimmedLine.substr(k, static_cast<size_t>(entry.nameLimit)));
            procedures.push_back(std::move(entry));
        }

        const size_t comment = Find(work, "//");
        if (comment != std::string_view::npos)
            colourRuns.push_back({outputLength + gapWidth + static_cast<int>(comment), kComment});

        output += gap;
        output += trimmedLine;
        output += "\r\n";
        outputLength += gapWidth + static_cast<int>(trimmedLine.size()) + 2;
    }
    return output;
}

} // namespace kesta
