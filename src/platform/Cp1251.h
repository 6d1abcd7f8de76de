// Code page 1251: the one boundary between the byte strings of module texts
// and the Unicode text of the terminal, JSON and the window.
//
// The mapping is one byte to one UTF-16 unit in both directions. The one byte
// that code page 1251 leaves unassigned (0x98) maps to U+0098 and back, so a
// round trip never changes a byte and positions survive conversion.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kesta::cp1251 {

// UTF-16 unit of every byte.
extern const std::array<char16_t, 256> kToUnicode;

// Lower-casing of the Russian locale for code page 1251: A-Z, А-Я, Ё and the
// other Cyrillic capitals of the code page; every other byte maps to itself.
extern const std::array<unsigned char, 256> kLower;

inline unsigned char Lower(unsigned char c) { return kLower[c]; }

// Letters (Latin and Cyrillic), digits and the underscore.
bool IsWordChar(unsigned char c);

// The byte for a Unicode code point, if the code page has one.
std::optional<unsigned char> FromCodePoint(char32_t cp);

std::string ToUtf8(std::string_view bytes);
void AppendUtf8(std::string& out, std::string_view bytes);
// Writes the UTF-8 of `bytes` into `out`, which must hold 3 * bytes.size() + 3
// bytes (room for the four-byte copies it makes); returns the length written.
size_t Utf8Into(std::string_view bytes, char* out);

// Decodes UTF-8 (a leading byte-order mark is skipped). A code point the code
// page lacks, or a malformed sequence, becomes '?'.
std::string FromUtf8(std::string_view utf8);

// Converts a UTF-16 name; nullopt when a unit has no byte in the code page.
std::optional<std::string> FromUtf16(std::u16string_view name);

std::u16string ToUtf16(std::string_view bytes);

} // namespace kesta::cp1251
