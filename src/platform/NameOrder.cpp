#include "platform/NameOrder.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kesta {
namespace {

// Upper and lower case of every Cyrillic letter of the code page, in
// alphabetical order; Ё shares the weight of Е.
struct LetterPair {
    unsigned char upper, lower;
};
constexpr LetterPair kCyrillic[] = {
    {0xC0, 0xE0}, {0xC1, 0xE1}, {0xC2, 0xE2}, {0xC3, 0xE3}, // а б в г
    {0xA5, 0xB4}, {0x81, 0x83},                             // ґ ѓ
    {0xC4, 0xE4}, {0x80, 0x90},                             // д ђ
    {0xC5, 0xE5},                                           // е (ё below)
    {0xAA, 0xBA},                                           // є
    {0xC6, 0xE6}, {0xC7, 0xE7}, {0xBD, 0xBE},               // ж з ѕ
    {0xC8, 0xE8}, {0xB2, 0xB3}, {0xAF, 0xBF},               // и і ї
    {0xC9, 0xE9}, {0xA3, 0xBC},                             // й ј
    {0xCA, 0xEA}, {0x8D, 0x9D},                             // к ќ
    {0xCB, 0xEB}, {0x8A, 0x9A},                             // л љ
    {0xCC, 0xEC}, {0xCD, 0xED}, {0x8C, 0x9C},               // м н њ
    {0xCE, 0xEE}, {0xCF, 0xEF}, {0xD0, 0xF0}, {0xD1, 0xF1}, // о п р с
    {0xD2, 0xF2}, {0x8E, 0x9E},                             // т ћ
    {0xD3, 0xF3}, {0xA1, 0xA2},                             // у ў
    {0xD4, 0xF4}, {0xD5, 0xF5}, {0xD6, 0xF6}, {0xD7, 0xF7}, // ф х ц ч
    {0x8F, 0x9F},                                           // џ
    {0xD8, 0xF8}, {0xD9, 0xF9}, {0xDA, 0xFA}, {0xDB, 0xFB}, // ш щ ъ ы
    {0xDC, 0xFC}, {0xDD, 0xFD}, {0xDE, 0xFE}, {0xDF, 0xFF}, // ь э ю я
};
constexpr unsigned char kYoUpper = 0xA8, kYoLower = 0xB8, kYeLower = 0xE5;

constexpr std::array<uint16_t, 256> MakeWeights() {
    std::array<uint16_t, 256> w{};
    std::array<bool, 256> cyrillic{};
    for (const LetterPair& p : kCyrillic) cyrillic[p.upper] = cyrillic[p.lower] = true;
    cyrillic[kYoUpper] = cyrillic[kYoLower] = true;
    uint16_t next = 0;
    for (size_t b = 0; b < 256; ++b) {
        if (cyrillic[b] || (b >= 'A' && b <= 'Z')) continue;
        w[b] = next++;
        if (b >= 'a' && b <= 'z') w[b - 'a' + 'A'] = w[b];
    }
    for (const LetterPair& p : kCyrillic) {
        w[p.upper] = w[p.lower] = next++;
        if (p.lower == kYeLower) w[kYoUpper] = w[kYoLower] = w[p.lower];
    }
    return w;
}

constexpr std::array<uint16_t, 256> kWeight = MakeWeights();
static_assert(kWeight['_'] < kWeight['a'] && kWeight['A'] == kWeight['a'] && kWeight['z'] < kWeight[0xE0]);
static_assert(kWeight[kYoUpper] == kWeight[kYeLower] && kWeight[0xE5] < kWeight[0xE6]);

uint32_t WeightOf(char16_t unit) {
    if (unit < 0x80) return kWeight[unit];
    if (unit >= 0x0410 && unit <= 0x044F) return kWeight[unit - 0x0410 + 0xC0];
    if (const auto byte = cp1251::FromCodePoint(unit)) return kWeight[*byte];
    return 0x100u + unit;
}

template <class Text, class Weigh> int Compare(Text a, Text b, Weigh weigh) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const uint32_t wa = weigh(a[i]), wb = weigh(b[i]);
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

int CompareNames(std::string_view a, std::string_view b) {
    return Compare(a, b, [](char c) -> uint32_t { return kWeight[static_cast<unsigned char>(c)]; });
}

int CompareNames(std::u16string_view a, std::u16string_view b) { return Compare(a, b, WeightOf); }

} // namespace kesta
