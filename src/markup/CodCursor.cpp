#include "CodCursor.h"

#include "markup/BlockObserver.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <array>
#include <charconv>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

// How the keyword scan sees a byte.
enum : unsigned char { kWordByte, kSeparatorByte, kQuoteByte, kSlashByte };
constexpr std::array<unsigned char, 256> kByteClass = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c)
        if (kSeparators[c]) t[c] = kSeparatorByte;
    t['"'] = kQuoteByte;
    t['/'] = kSlashByte;
    return t;
}();

// Bytes at which the line reader stops to look: the cut, a comment, a line end.
constexpr std::array<bool, 256> kLineStops = [] {
    std::array<bool, 256> t{};
    t[';'] = t['/'] = t['\r'] = true;
    return t;
}();

// The first position at or after `i` whose byte is one of the (up to four)
// bytes of `set`, which `table` marks too; `end` when none.
template <size_t N>
size_t FindAny(const char* p, size_t i, size_t end, const char (&set)[N],
               const std::array<bool, 256>& table) {
    static_assert(N >= 2 && N <= 5);
#if defined(__SSE2__)
    __m128i wanted[N - 1];
    for (size_t k = 0; k + 1 < N; ++k) wanted[k] = _mm_set1_epi8(set[k]);
    for (; i + 16 <= end; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i hit = _mm_cmpeq_epi8(v, wanted[0]);
        for (size_t k = 1; k + 1 < N; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, wanted[k]));
        if (const int mask = _mm_movemask_epi8(hit)) return i + static_cast<size_t>(__builtin_ctz(mask));
    }
#else
    (void)set;
#endif
    while (i < end && !table[static_cast<unsigned char>(p[i])]) ++i;
    return i;
}

// Bytes that may begin a block end word, in either letter case.
constexpr std::array<bool, 256> kEndFirstBytes = [] {
    std::array<bool, 256> t{};
    t[0xEA] = t[0xCA] = t['e'] = t['E'] = true;
    return t;
}();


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

    // One scan from the line's start to whichever comes first: a ';' (the cut
    // point), a "//" (no cut: the piece runs to the line end), a CR or the end
    // of the text. Each piece of a line is scanned once, however many ';' the
    // line holds.
    const char* const p = textCopy.data();
    const size_t end = textCopy.size();
    size_t i = lineStart;
    size_t comment = kNone;
    while ((i = FindAny(p, i, end, ";/\r", kLineStops)) < end) {
        if (p[i] != '/') break;
        if (i + 1 < end && p[i + 1] == '/') {
            comment = i;
            break;
        }
        ++i;
    }

    size_t cutAt; // end of the piece in textCopy
    if (i < end && p[i] == ';') {
        cutAt = i + 1;
        if (cutAt == end) {
            nextLine = kNone;
        } else if (p[cutAt] == '\r') {
            nextLine = cutAt + 2;
            ++sourceLine;
        } else {
            nextLine = cutAt;
        }
    } else {
        if (comment != kNone) {
            const void* cr = std::memchr(p + comment, '\r', end - comment);
            i = cr ? static_cast<size_t>(static_cast<const char*>(cr) - p) : end;
        }
        cutAt = i;
        if (i < end) { // a CR
            nextLine = i + 2;
            ++sourceLine;
        } else {
            nextLine = kNone;
        }
    }

    size_t first = lineStart;
    while (first < cutAt && IsWhite(static_cast<unsigned char>(p[first]))) ++first;
    trimmedLine = std::string_view(p + first, cutAt - first);
    trimmedComment = comment != kNone ? comment - first : kNone;
    return true;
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
    unsigned found = 0;
    const size_t a = line.size();
    const char* p = line.data();
    auto cls = [p](size_t at) { return kByteClass[static_cast<unsigned char>(p[at])]; };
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
        switch (cls(i)) {
        case kSeparatorByte: ++i; continue;
        case kQuoteByte: inString = true; ++i; continue;
        case kSlashByte:
            if (i + 1 < a && p[i + 1] == '/') return found;
            break;
        default: break;
        }
        // A token: bytes up to the next separator, quote or "//".
        const bool wordStart = i == 0 || cls(i - 1) == kSeparatorByte;
        size_t end = i + 1;
        for (;;) {
            while (end < a && cls(end) == kWordByte) ++end;
            if (end < a && cls(end) == kSlashByte && !(end + 1 < a && p[end + 1] == '/')) {
                ++end;
                continue;
            }
            break;
        }
        const size_t length = end - i;
        if (wordStart && length >= 2 && length <= 9 &&
            kFirstBytes[cp1251::Lower(static_cast<unsigned char>(p[i]))] &&
            (end == a || cls(end) == kSeparatorByte)) {
            char lower[9];
            for (size_t k = 0; k < length; ++k)
                lower[k] = static_cast<char>(cp1251::Lower(static_cast<unsigned char>(p[i + k])));
            const std::string_view token(lower, length);
            for (unsigned w = 0; w < kKeywordCount; ++w)
                if (kWords[w] == token) found |= 1u << w;
        }
        i = end;
    }
    return found;
}

bool CodCursor::IsBlockEnd(std::string_view line) { return IsBlockEnd(line, line.find("//")); }

bool CodCursor::IsBlockEnd(std::string_view line, size_t comment) {
    // Plain substring searches, letter case ignored. For each kind of end the
    // Russian word decides when it occurs anywhere in the line; only without
    // it does the English one count. The chosen occurrence must precede "//".
    auto matches = [&](size_t at, std::string_view word) {
        if (line.size() - at < word.size()) return false;
        for (size_t k = 0; k < word.size(); ++k)
            if (cp1251::Lower(static_cast<unsigned char>(line[at + k])) !=
                static_cast<unsigned char>(word[k]))
                return false;
        return true;
    };
    size_t endLoop = kNone, endDo = kNone, endIf = kNone, endIfEn = kNone;
    for (size_t i = 0; (i = FindAny(line.data(), i, line.size(), "\xEA\xCA" "eE", kEndFirstBytes)) <
                       line.size();
         ++i) {
        const unsigned char c = cp1251::Lower(static_cast<unsigned char>(line[i]));
        if (c == 0xEA) { // к
            if (endLoop == kNone && matches(i, kEndLoop)) {
                if (i < comment) return true;
                endLoop = i;
            } else if (endIf == kNone && matches(i, kEndIf)) {
                if (i < comment) return true;
                endIf = i;
            }
        } else if (c == 'e') {
            if (endDo == kNone && matches(i, "enddo"))
                endDo = i;
            else if (endIfEn == kNone && matches(i, "endif"))
                endIfEn = i;
        }
    }
    return (endLoop == kNone && endDo < comment) || (endIf == kNone && endIfEn < comment);
}

const std::string& CodCursor::FormatLabel(blokkk& block) {
    char text[16];
    char* end = std::to_chars(text, text + 13, block.number).ptr;
    *end++ = block.symbol;
    *end++ = '_';
    block.label.assign(text, end);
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
        const std::string_view work = trimmedLine;
        const unsigned words = ScanKeywords(work);
        auto has = [words](unsigned a, unsigned b) { return (words & ((1u << a) | (1u << b))) != 0; };

        bool opening = false;
        char opened = 0;
        if (has(kWordIf, kWordIfEn)) {
            PushBlock(opened = kConditionSymbol);
            opening = true;
        } else if (has(kWordLoop, kWordDo)) {
            PushBlock(opened = kLoopSymbol);
            opening = true;
        }
        bool closed = false;
        if (!blocks.empty() && IsBlockEnd(work, trimmedComment)) {
            PopBlock();
            opening = false;
            closed = true;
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

        if (trimmedComment != kNone)
            colourRuns.push_back(
                {outputLength + gapWidth + static_cast<int>(trimmedComment), kComment});

        output += gap;
        output += trimmedLine;
        output += "\r\n";
        outputLength += gapWidth + static_cast<int>(trimmedLine.size()) + 2;
        if (observer)
            observer->Line({lineMap.back(), static_cast<int>(blocks.size()), opened, closed,
                            has(kWordElse, kWordElseIf) || has(kWordElseEn, kWordElsIf), k != 0,
                            trimmedLine});
    }
    return output;
}

} // namespace kesta
