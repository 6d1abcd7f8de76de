/*
 * Converts strings between single-byte Cyrillic text and UTF-8 or UTF-16, and classifies and
 * lower-cases its bytes. Everything rests on one table of the upper 128 bytes, from which the
 * Unicode and UTF-8 tables are built at compile time; the case and word tables are built from byte
 * ranges and lists. Going out, text is one table lookup per byte, with a shortcut for runs of
 * ASCII. Coming in, each code point goes through FromCodePoint, and the callers differ in how they
 * treat one without a byte.
 */
#include "Cp1251.h"

#include <cstdint>
#include <cstring>

namespace kesta::cp1251 {

namespace {

// Indexed by the byte minus 128. It serves both directions, MakeToUnicode by index and
// FromCodePoint by search, so one changed entry changes both alike.
constexpr std::array<char16_t, 128> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};

constexpr std::array<char16_t, 256> MakeToUnicode() {
    std::array<char16_t, 256> t{};
    for (size_t i = 0; i < 128; ++i) t[i] = static_cast<char16_t>(i);
    for (size_t i = 0; i < 128; ++i) t[128 + i] = kHigh[i];
    return t;
}

constexpr std::array<unsigned char, 256> MakeLower() {
    std::array<unsigned char, 256> t{};
    // Identity first: the steps below overwrite only the capitals, so every other byte maps to
    // itself.
    for (size_t i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
    for (size_t c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<unsigned char>(c + 32);
    for (size_t c = 0xC0; c <= 0xDF; ++c) t[c] = static_cast<unsigned char>(c + 32);
    // The Cyrillic capitals outside the main block, each with its small letter.
    constexpr unsigned char pairs[][2] = {
        {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
        {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
        {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE},
    };
    // These pairs have no common distance, so adding 32 would not do: 0x80 goes to 0x90, but 0xB2
    // to 0xB3.
    for (const auto& p : pairs) t[p[0]] = p[1];
    return t;
}

constexpr std::array<bool, 256> MakeWordChars() {
    std::array<bool, 256> t{};
    for (size_t c = '0'; c <= '9'; ++c) t[c] = true;
    for (size_t c = 'A'; c <= 'Z'; ++c) t[c] = t[c + 32] = true;
    t['_'] = true;
    for (size_t c = 0xC0; c <= 0xFF; ++c) t[c] = true;
    // The same 30 bytes as both columns of the pairs in MakeLower; a change to one list belongs in
    // the other too.
    constexpr unsigned char letters[] = {0x80, 0x81, 0x83, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x9A,
                                         0x9C, 0x9D, 0x9E, 0x9F, 0xA1, 0xA2, 0xA3, 0xA5, 0xA8, 0xAA,
                                         0xAF, 0xB2, 0xB3, 0xB4, 0xB8, 0xBA, 0xBC, 0xBD, 0xBE, 0xBF};
    for (unsigned char c : letters) t[c] = true;
    return t;
}

constexpr auto kWordChars = MakeWordChars();

// The UTF-8 of every byte: its length, then up to three bytes.
struct Utf8Code {
    // Four bytes although three are the most used, so that Utf8Into can copy the whole array with
    // one fixed-size copy.
    char bytes[4] = {};
    size_t length = 0;
};

constexpr std::array<Utf8Code, 256> MakeUtf8Codes() {
    std::array<Utf8Code, 256> t{};
    // Built again here because kToUnicode, a plain const array defined further down, cannot be
    // read at compile time.
    const auto unicode = MakeToUnicode();
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = unicode[static_cast<size_t>(b)];
        Utf8Code& code = t[static_cast<size_t>(b)];
        if (cp < 0x80) {
            code.bytes[0] = static_cast<char>(cp);
            code.length = 1;
        } else if (cp < 0x800) {
            code.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
            code.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
            code.length = 2;
        } else {
            // The longest form needed, since a char16_t table holds nothing above 0xFFFF. For
            // example 0x2116 gives E2, 84, 96.
            code.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
            code.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            code.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
            code.length = 3;
        }
    }
    return t;
}

constexpr auto kUtf8Codes = MakeUtf8Codes();

} // namespace

const std::array<char16_t, 256> kToUnicode = MakeToUnicode();
const std::array<unsigned char, 256> kLower = MakeLower();

bool IsWordChar(unsigned char c) { return kWordChars[c]; }

std::optional<unsigned char> FromCodePoint(char32_t cp) {
    if (cp < 0x80) return static_cast<unsigned char>(cp);
    // This block is contiguous in both codings, so arithmetic replaces the search: 0x0430 - 0x0410
    // + 0xC0 = 0xE0.
    if (cp >= 0x0410 && cp <= 0x044F) return static_cast<unsigned char>(cp - 0x0410 + 0xC0);
    for (size_t i = 0; i < 128; ++i)
        if (kHigh[i] == cp) return static_cast<unsigned char>(128 + i);
    return std::nullopt;
}

size_t Utf8Into(std::string_view bytes, char* out) {
    char* p = out;
    const char* in = bytes.data();
    const char* const end = in + bytes.size();
    while (in != end) {
        // Eight bytes below 0x80 (labels, blanks, Latin code) go over as they are.
        if (end - in >= 8) {
            // Copied rather than read through a cast pointer, as `in` may have any alignment. The
            // mask tests the top bit of all eight bytes at once, so byte order does not matter.
            uint64_t word;
            std::memcpy(&word, in, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                std::memcpy(p, in, 8);
                p += 8;
                in += 8;
                continue;
            }
        }
        const Utf8Code& code = kUtf8Codes[static_cast<unsigned char>(*in++)];
        // Always writes four bytes but advances by one to three; the next write covers the
        // surplus. After a last one-byte code, three surplus bytes remain past the end, which is
        // the slack `out` must have.
        std::memcpy(p, code.bytes, 4);
        p += code.length;
    }
    return static_cast<size_t>(p - out);
}

// `bytes` must not point into `out`: the resize may move the buffer before Utf8Into reads it.
void AppendUtf8(std::string& out, std::string_view bytes) {
    // The exact length first, so that the result is allocated once; three
    // bytes more for the slack of the four-byte copies, cut off at the end.
    size_t length = 0;
    for (const char byte : bytes) length += kUtf8Codes[static_cast<unsigned char>(byte)].length;
    const size_t start = out.size();
    out.resize(start + length + 3);
    Utf8Into(bytes, out.data() + start);
    out.resize(start + length);
}

std::string ToUtf8(std::string_view bytes) {
    std::string out;
    AppendUtf8(out, bytes);
    return out;
}

std::string FromUtf8(std::string_view s) {
    std::string out;
    // Enough for any input, since each output byte uses up at least one input byte.
    out.reserve(s.size());
    size_t i = 0;
    if (s.size() >= 3 && static_cast<unsigned char>(s[0]) == 0xEF &&
        static_cast<unsigned char>(s[1]) == 0xBB && static_cast<unsigned char>(s[2]) == 0xBF)
        i = 3;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        int extra = c >= 0xF8 ? -1 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
        // A stray continuation byte, a lead byte from 0xF8 up, or a sequence cut off by the end of
        // the text. Only one byte is skipped, so a cut-off E2 84 gives two question marks.
        if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
            out += '?';
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte: five, four or three for one, two or three
        // continuation bytes. D0 90 gives 0x10, then 0x10 << 6 | 0x10 = 0x0410.
        char32_t cp = c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((d & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok) {
            out += '?';
            // Steps over the lead byte alone, so that the byte that broke the sequence is decoded
            // afresh and an ASCII character there is kept.
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        auto b = FromCodePoint(cp);
        out += b ? static_cast<char>(*b) : '?';
    }
    return out;
}

std::optional<std::string> FromUtf16(std::u16string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char16_t u : name) {
        auto b = FromCodePoint(u);
        // One unit without a byte refuses the whole name, where FromUtf8 would put a question
        // mark: two different names can thus never become the same bytes. Surrogates are refused
        // here as well.
        if (!b) return std::nullopt;
        out += static_cast<char>(*b);
    }
    return out;
}

std::u16string ToUtf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char c : bytes) out += kToUnicode[static_cast<unsigned char>(c)];
    return out;
}

} // namespace kesta::cp1251
