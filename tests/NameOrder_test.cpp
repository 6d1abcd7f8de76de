// The program's one order of names: Ё with Е, letter case ignored, Latin
// before Cyrillic, equal names in the order they came in.
#include "platform/Cp1251.h"
#include "platform/NameOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kesta {
namespace {

std::vector<std::string> Cp(const std::vector<std::string>& utf8) {
    std::vector<std::string> out;
    for (const std::string& s : utf8) out.push_back(cp1251::FromUtf8(s));
    return out;
}

TEST(NameOrder, SortsAsARussianReaderExpects) {
    const struct {
        const char* name;
        std::vector<std::string> in, out;
    } cases[] = {
        {"Ё is Е", {"Ель", "Ёлка", "Еж", "Я"}, {"Еж", "Ёлка", "Ель", "Я"}},
        {"case ignored", {"бета", "Альфа", "БЕТА2", "АЛЬФА0"}, {"Альфа", "АЛЬФА0", "бета", "БЕТА2"}},
        {"Latin before Cyrillic", {"Яблоко", "apple", "абв", "Zebra"}, {"apple", "Zebra", "абв", "Яблоко"}},
        {"equal names keep their order", {"ёж", "ЕЖ", "Еж", "еж"}, {"ёж", "ЕЖ", "Еж", "еж"}},
        {"prefix first", {"Абв", "Аб", "А"}, {"А", "Аб", "Абв"}},
        {"digits and underscore before letters", {"b", "_a", "10", "9", "Б"}, {"10", "9", "_a", "b", "Б"}},
        {"other Cyrillic letters beside their neighbours",
         {"Д", "Ґ", "Г", "Ї", "Й", "І", "И", "Ў", "Ф", "У"},
         {"Г", "Ґ", "Д", "И", "І", "Ї", "Й", "У", "Ў", "Ф"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> bytes = Cp(c.in);
        std::stable_sort(bytes.begin(), bytes.end(), NameBefore);
        EXPECT_EQ(bytes, Cp(c.out));

        std::vector<std::u16string> units;
        for (const std::string& s : Cp(c.in)) units.push_back(cp1251::ToUtf16(s));
        std::stable_sort(units.begin(), units.end(), [](const std::u16string& a, const std::u16string& b) {
            return CompareNames(a, b) < 0;
        });
        std::vector<std::u16string> expected;
        for (const std::string& s : Cp(c.out)) expected.push_back(cp1251::ToUtf16(s));
        EXPECT_EQ(units, expected);
    }
}

// Every pair of bytes: the order is a total preorder, the same over UTF-16,
// and the Russian alphabet comes out in its order.
TEST(NameOrder, EveryByteHasOneConsistentPlace) {
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const std::string x(1, static_cast<char>(a)), y(1, static_cast<char>(b));
            const int bytes = CompareNames(x, y);
            ASSERT_EQ(bytes, -CompareNames(y, x)) << a << " " << b;
            ASSERT_EQ(bytes, CompareNames(cp1251::ToUtf16(x), cp1251::ToUtf16(y))) << a << " " << b;
            if (bytes == 0 && a != b) {
                // Only a letter and its capital, or Ё and Е, weigh the same.
                unsigned char la = cp1251::Lower(static_cast<unsigned char>(a));
                unsigned char lb = cp1251::Lower(static_cast<unsigned char>(b));
                if (la == 0xB8) la = 0xE5; // ё as е
                if (lb == 0xB8) lb = 0xE5;
                ASSERT_EQ(la, lb) << a << " " << b;
            }
        }
    }
    const std::string alphabet = cp1251::FromUtf8("абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
    for (size_t i = 0; i + 1 < alphabet.size(); ++i) {
        const int order = CompareNames(alphabet.substr(i, 1), alphabet.substr(i + 1, 1));
        EXPECT_EQ(order, alphabet[i + 1] == alphabet[6] ? 0 : -1) << i;
    }
    // A unit the code page lacks sorts after every byte.
    EXPECT_LT(CompareNames(u"я", u"\u4e00"), 0);
}

} // namespace
} // namespace kesta
