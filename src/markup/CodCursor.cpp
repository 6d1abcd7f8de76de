#include "CodCursor.h"

#include "markup/BlockObserver.h"
#include "markup/ByteSearch.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>

namespace kesta {

namespace {

// Keywords in code page 1251, lower case.
constexpr std::string_view kIf = "\xE5\xF1\xEB\xE8";                              // если
constexpr std::string_view kLoop = "\xF6\xE8\xEA\xEB";                            // цикл
constexpr std::string_view kElse = "\xE8\xED\xE0\xF7\xE5";                        // иначе
constexpr std::string_view kElseIf = "\xE8\xED\xE0\xF7\xE5\xE5\xF1\xEB\xE8";      // иначеесли
constexpr std::string_view kFunction = "\xF4\xF3\xED\xEA\xF6\xE8\xFF";            // функция
constexpr std::string_view kProcedure = "\xEF\xF0\xEE\xF6\xE5\xE4\xF3\xF0\xE0";   // процедура
constexpr std::string_view kEndLoop = "\xEA\xEE\xED\xE5\xF6\xF6\xE8\xEA\xEB\xE0"; // конеццикла
constexpr std::string_view kEndIf = "\xEA\xEE\xED\xE5\xF6\xE5\xF1\xEB\xE8";       // конецесли

constexpr std::array<bool, 256> kSeparators = [] {
    std::array<bool, 256> t{};
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r', '(', ')'}) t[static_cast<unsigned char>(c)] = true;
    return t;
}();

bool IsSeparator(unsigned char c) { return kSeparators[c]; }

// How the line scan sees a byte. kEndByte is a word byte that may begin a
// block end word (к, К, e, E).
enum : unsigned char { kWordByte, kSeparatorByte, kQuoteByte, kSlashByte, kEndByte };
constexpr std::array<unsigned char, 256> kByteClass = [] {
    std::array<unsigned char, 256> t{};
    for (size_t c = 0; c < 256; ++c)
        if (kSeparators[c]) t[c] = kSeparatorByte;
    t['"'] = kQuoteByte;
    t['/'] = kSlashByte;
    t[0xEA] = t[0xCA] = t['e'] = t['E'] = kEndByte;
    return t;
}();

// Bytes at which the line reader stops to look: the cut, a comment, a line end.
constexpr std::array<bool, 256> kLineStops = [] {
    std::array<bool, 256> t{};
    t[';'] = t['/'] = t['\r'] = true;
    return t;
}();

// Bytes that may begin a block end word, in either letter case.
constexpr std::array<bool, 256> kEndFirstBytes = [] {
    std::array<bool, 256> t{};
    t[0xEA] = t[0xCA] = t['e'] = t['E'] = true;
    return t;
}();

// The same, and the quote that ends a string literal.
constexpr std::array<bool, 256> kStringStops = [] {
    std::array<bool, 256> t = kEndFirstBytes;
    t['"'] = true;
    return t;
}();

// Whether `word` (lower case) stands at `at` in `line`, letter case ignored.
bool WordAt(std::string_view line, size_t at, std::string_view word) {
    if (line.size() - at < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (cp1251::Lower(static_cast<unsigned char>(line[at + k])) != static_cast<unsigned char>(word[k]))
            return false;
    return true;
}

// Counts of CR and ';' bytes in [p, p + n): the module's lines and an upper
// bound of its statements.
void CountLinesAndCuts(const char* p, size_t n, size_t& crs, size_t& cuts) {
    crs = cuts = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), semicolon = _mm_set1_epi8(';');
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        // Byte counters of the compare masks, summed before they can wrap.
        __m128i a = zero, b = zero;
        for (int k = 0; k < 255 && i + 16 <= n; ++k, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            a = _mm_sub_epi8(a, _mm_cmpeq_epi8(v, cr));
            b = _mm_sub_epi8(b, _mm_cmpeq_epi8(v, semicolon));
        }
        const __m128i sa = _mm_sad_epu8(a, zero), sb = _mm_sad_epu8(b, zero);
        crs += static_cast<size_t>(_mm_cvtsi128_si32(sa) + _mm_extract_epi16(sa, 4));
        cuts += static_cast<size_t>(_mm_cvtsi128_si32(sb) + _mm_extract_epi16(sb, 4));
    }
#endif
    for (; i < n; ++i) {
        crs += p[i] == '\r';
        cuts += p[i] == ';';
    }
}

} // namespace

namespace {
std::atomic<size_t> limitForTests{0};
} // namespace

void CodCursor::SetSchemaLimitForTests(size_t limit) { limitForTests = limit; }

size_t CodCursor::SchemaLimit(size_t length) {
    if (length > kMaxSchemaSize / kSchemaLimitFactor) return kMaxSchemaSize;
    return std::clamp(length * kSchemaLimitFactor, kMinSchemaLimit, kMaxSchemaSize);
}

CodCursor::CodCursor(const char* module, int length, int gap) : gapWidth(std::clamp(gap, kMinGap, kMaxGap)) {
    length = std::max(length, 0);
    const char* end =
        module ? static_cast<const char*>(std::memchr(module, 0, static_cast<size_t>(length))) : nullptr;
    textLength = module ? (end ? static_cast<int>(end - module) : length) : 0;
    text = module ? module : "";
    const size_t testLimit = limitForTests;
    schemaLimit = testLimit != 0 ? testLimit : SchemaLimit(static_cast<size_t>(textLength));
    lineMap.push_back(sourceLine);
}

void CodCursor::Reserve() {
    size_t crs = 0, cuts = 0;
    CountLinesAndCuts(text, static_cast<size_t>(textLength), crs, cuts);
    moduleLines = static_cast<int>(crs) + 1;
    // A schema line ends at a CR or a ';' (or the text's end). Room reserved
    // and never written costs address space, not memory, so the arrays take
    // what the most lines could need: two colour runs per line, a header and
    // a comment at most.
    const size_t lines = crs + cuts + 2;
    lineMap.reserve(lines + 1);
    pieceOffsets.reserve(lines);
    colourRuns.reserve(4 * lines);
    // The text grows by a gap, a CR LF and its labels per line; real modules
    // stay well below 32 bytes of labels. Past half the limit the limit
    // itself is reserved, so that growing never holds two large copies.
    size_t expected = static_cast<size_t>(textLength) + lines * (static_cast<size_t>(gapWidth) + 2 + 32);
    if (expected > schemaLimit / 2) expected = schemaLimit;
    output.reserve(expected);
}

char* CodCursor::Room(size_t bytes) {
    const size_t at = static_cast<size_t>(outputLength);
    if (at + bytes > output.size()) {
        if (at + bytes > output.capacity()) {
            size_t grown = std::max(output.capacity() * 4, at + bytes);
            if (grown > schemaLimit / 2) grown = std::max(schemaLimit, at + bytes);
            output.reserve(grown);
        }
        // The size runs a step ahead of the text written, so that a line is
        // copied in without a check per piece; the bytes between are
        // overwritten before they are read.
        constexpr size_t kStep = size_t{256} << 10;
        output.resize(std::min(output.capacity(), std::max(at + bytes, at + kStep)));
    }
    return output.data() + at;
}

bool CodCursor::NextLine() {
    if (nextLine == kNone) {
        trimmedLine = {};
        return false;
    }
    const size_t end = static_cast<size_t>(textLength);
    lineStart = std::min(nextLine, end);
    lineMap.push_back(sourceLine);

    // One scan from the line's start to whichever comes first: a ';' (the cut
    // point), a "//" (no cut: the piece runs to the line end), a CR or the end
    // of the text. Each piece of a line is scanned once, however many ';' the
    // line holds.
    const char* const p = text;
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

    size_t cutAt; // end of the piece in the text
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
    pieceOffsets.push_back(static_cast<uint32_t>(first));
    trimmedComment = comment != kNone ? comment - first : kNone;
    return true;
}

int CodCursor::IsKeyword(std::string_view line, std::string_view word) {
    const size_t a = line.size();
    const size_t b = word.size();
    if (b > a) return -1;
    size_t i = 0;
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

unsigned CodCursor::ScanLine(std::string_view line, size_t comment) {
    // A word matches where it stands as a whole token (between separators or
    // the line's ends), outside string literals and before the first "//"
    // outside them: the same matches as IsKeyword gives word by word.
    //
    // A block end word is a plain substring, in a token or in a string
    // literal alike: its letters always lie within one of them, so the scan
    // meets every occurrence before its own stop. The Russian word of a kind
    // decides wherever it stands; only without it does the English one count
    // (IsBlockEnd).
    static constexpr std::string_view kWords[kKeywordCount] = {
        kIf,    "if",    kLoop,     "do",       kElse,      kElseIf,
        "else", "elsif", kFunction, "function", kProcedure, "procedure"};
    static constexpr auto kFirstBytes = [] {
        std::array<bool, 256> t{};
        for (std::string_view w : kWords) t[static_cast<unsigned char>(w[0])] = true;
        return t;
    }();
    enum : unsigned {
        kLoopBefore = 1,
        kLoopAnywhere = 2,
        kDoBefore = 4,
        kIfBefore = 8,
        kIfAnywhere = 16,
        kIfEnBefore = 32
    };
    unsigned ends = 0;
    auto endWordAt = [&ends, line, comment](size_t at) {
        // Most к and e begin no end word: their next letter tells at once.
        if (at + 5 > line.size()) return;
        const unsigned char c = cp1251::Lower(static_cast<unsigned char>(line[at]));
        const unsigned char next = cp1251::Lower(static_cast<unsigned char>(line[at + 1]));
        if (next != (c == 0xEA ? 0xEE : 'n')) return; // о, n
        const unsigned before = at < comment ? 1u : 0u;
        if (c == 0xEA) { // к
            if (WordAt(line, at, kEndLoop))
                ends |= kLoopAnywhere | before * kLoopBefore;
            else if (WordAt(line, at, kEndIf))
                ends |= kIfAnywhere | before * kIfBefore;
        } else if (before) {
            if (WordAt(line, at, "enddo"))
                ends |= kDoBefore;
            else if (WordAt(line, at, "endif"))
                ends |= kIfEnBefore;
        }
    };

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
            while ((i = FindAny(p, i, a,
                                "\"\xEA\xCA"
                                "eE",
                                kStringStops)) < a &&
                   p[i] != '"')
                endWordAt(i++);
            if (i < a) ++i;
            inString = false;
            continue;
        }
        const unsigned char kind = cls(i);
        if (kind == kSeparatorByte) {
            ++i;
            continue;
        }
        if (kind == kQuoteByte) {
            inString = true;
            ++i;
            continue;
        }
        if (kind == kSlashByte && i + 1 < a && p[i + 1] == '/') break;
        // A token: bytes up to the next separator, quote or "//".
        const bool wordStart = i == 0 || cls(i - 1) == kSeparatorByte;
        size_t end = i;
        for (;;) {
            unsigned char c;
            while (end < a && ((c = cls(end)) == kWordByte || c == kEndByte)) {
                if (c == kEndByte) endWordAt(end);
                ++end;
            }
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

    // Behind the scan's stop (a "//" outside strings) an English end word
    // before `comment` still counts unless its Russian word stands there.
    if (((ends & kDoBefore) && !(ends & kLoopAnywhere)) || ((ends & kIfEnBefore) && !(ends & kIfAnywhere))) {
        for (; (i = FindAny(p, i, a, "\xEA\xCA", kEndFirstBytes)) < a; ++i)
            if (cp1251::Lower(static_cast<unsigned char>(p[i])) == 0xEA) endWordAt(i);
    }
    const bool blockEnd = (ends & kLoopBefore) || (ends & kIfBefore) ||
                          ((ends & kDoBefore) && !(ends & kLoopAnywhere)) ||
                          ((ends & kIfEnBefore) && !(ends & kIfAnywhere));
    return found | (blockEnd ? 1u << kBlockEnd : 0u);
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
    for (size_t i = 0; (i = FindAny(line.data(), i, line.size(),
                                    "\xEA\xCA"
                                    "eE",
                                    kEndFirstBytes)) < line.size();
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
    char buffer[16];
    char* end = std::to_chars(buffer, buffer + 13, block.number).ptr;
    *end++ = block.symbol;
    *end++ = '_';
    block.label.assign(buffer, end);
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
    Reserve();
    const size_t gap = static_cast<size_t>(gapWidth);

    while (NextLine()) {
        const std::string_view work = trimmedLine;
        const unsigned words = ScanLine(work, trimmedComment);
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
        if (!blocks.empty() && (words & (1u << kBlockEnd))) {
            PopBlock();
            opening = false;
            closed = true;
        }

        const bool shortOne = opening || has(kWordElse, kWordElseIf) || has(kWordElseEn, kWordElsIf);
        const std::string_view prefix = shortOne ? ShortPrefix() : std::string_view(fullPrefix);
        const size_t bytes = prefix.size() + gap + work.size() + 2;
        if (static_cast<size_t>(outputLength) + bytes > schemaLimit) {
            complete = false;
            stoppedAtLine = lineMap.back();
            stoppedAtOffset = pieceOffsets.back();
            lineMap.pop_back();
            pieceOffsets.pop_back();
            break;
        }
        colourRuns.push_back({outputLength, kLabels});
        const int codeStart = outputLength + static_cast<int>(prefix.size());
        colourRuns.push_back({codeStart, kCode});

        size_t k = 0;
        if (has(kWordFunction, kWordFunctionEn))
            k = 8;
        else if (has(kWordProcedure, kWordProcedureEn))
            k = 10;
        if (k != 0) {
            colourRuns.push_back({codeStart, kHeader});
            while (k < work.size() && IsWhite(static_cast<unsigned char>(work[k]))) ++k;
            BkMk entry;
            entry.position = codeStart;
            if (k < work.size()) entry.name.assign(work.substr(k, static_cast<size_t>(entry.nameLimit)));
            procedures.push_back(std::move(entry));
        }

        if (trimmedComment != kNone)
            colourRuns.push_back({codeStart + gapWidth + static_cast<int>(trimmedComment), kComment});

        char* out = Room(bytes);
        if (!prefix.empty()) std::memcpy(out, prefix.data(), prefix.size());
        out += prefix.size();
        std::memset(out, ' ', gap);
        out += gap;
        std::memcpy(out, work.data(), work.size());
        out += work.size();
        out[0] = '\r';
        out[1] = '\n';
        outputLength += static_cast<int>(bytes);
        if (observer)
            observer->Line({lineMap.back(), static_cast<int>(blocks.size()), opened, closed,
                            has(kWordElse, kWordElseIf) || has(kWordElseEn, kWordElsIf), k != 0, work});
    }
    output.resize(static_cast<size_t>(outputLength));
    return output;
}

} // namespace kesta
