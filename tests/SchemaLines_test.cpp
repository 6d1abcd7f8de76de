// The Qt-free walkers over a schema's text and lines: the overview's fragment
// search, the condition chain and the clicked block's header, as tables on
// the schema of a procedure with nested blocks.
#include "markup/BlockHeader.h"
#include "markup/ConditionChain.h"
#include "markup/FragmentSearch.h"
#include "platform/Cp1251.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace kesta {
namespace {

std::string B(const char* utf8) { return testing::Cp(utf8); }

// The nested blocks' schema with gap 3, line by line (from 0).
const std::vector<std::string>& Lines() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        for (const char* line : {
                 "   Процедура Пересчет(Сумма) Экспорт", // 0
                 "   Если Сумма > 0 Тогда",              // 1
                 "1i_   Для Н = 1 По 10 Цикл",           // 2
                 "1i_2с_   Сумма = Сумма + Н;",          // 3
                 "1i_2с_   // накопление",               // 4
                 "1i_   КонецЦикла;",                    // 5
                 "   Иначе",                             // 6
                 "1i_   Сумма = 0;",                     // 7
                 "   КонецЕсли;",                        // 8
                 "   КонецПроцедуры",                    // 9
             })
            out.push_back(B(line));
        return out;
    }();
    return lines;
}

std::string LineText(int index) {
    return index >= 0 && static_cast<size_t>(index) < Lines().size() ? Lines()[static_cast<size_t>(index)]
                                                                     : std::string();
}

TEST(SchemaLines, ExampleMatchesTheGolden) {
    std::string text;
    for (const std::string& line : Lines()) text += line + "\r\n";
    EXPECT_EQ(text, testing::ReadBytes(KESTA_TEST_DATA "/nested-blocks.schema"));
}

TEST(BlockHeaderTest, KeyRunAndTheLinesAboveIt) {
    const struct {
        const char* name;
        int line, column;
        bool onLabels;
        std::vector<int> lines; // the three lines shown; -1 for an empty one
    } cases[] = {
        {"outer label: run starts at the loop line", 3, 0, true, {0, 1, 2}},
        {"inner label: run is the loop's body", 3, 3, true, {1, 2, 3}},
        {"directly behind the first blank", 3, 7, true, {1, 2, 3}},
        {"in the gap", 3, 8, false, {-1, -1, -1}},
        {"in the code", 3, 12, false, {-1, -1, -1}},
        {"the else branch", 7, 1, true, {5, 6, 7}},
        {"top-level line: the run reaches the text's start", 1, 0, true, {-1, -1, 0}},
        {"negative line", -1, 0, false, {-1, -1, -1}},
        {"negative column", 3, -1, false, {-1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BlockHeaderLines header = FindBlockHeader(LineText, c.line, c.column);
        EXPECT_EQ(header.onLabels, c.onLabels);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(header.lines[i], c.lines[i] < 0 ? std::string() : LineText(c.lines[i])) << i;
    }
}

TEST(ConditionChainTest, BoundaryLinesOfTheClickedBlock) {
    const struct {
        const char* name;
        int line, column;
        bool onLabels;
        int width;
        std::vector<int> above, below;
    } cases[] = {
        {"condition from inside the loop", 3, 0, true, 8, {1}, {6, 8}},
        {"the loop itself", 3, 3, true, 8, {2}, {5}},
        {"condition from its else branch", 7, 0, true, 5, {1, 6}, {8}},
        {"in the gap", 3, 8, false, 8, {}, {}},
        {"negative line", -1, 0, false, 1, {}, {}},
    };
    const int count = static_cast<int>(Lines().size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ConditionChain chain = WalkConditionChain(LineText, count, c.line, c.column);
        EXPECT_EQ(chain.onLabels, c.onLabels);
        EXPECT_EQ(chain.width, c.width);
        EXPECT_EQ(chain.above, c.above);
        EXPECT_EQ(chain.below, c.below);
    }
}

TEST(ConditionChainTest, WalksStopAtTheTextsEnds) {
    // A key that every line carries: nothing bounds the block.
    const std::vector<std::string> lines(5, "1i_   x");
    const auto text = [&](int i) { return lines[static_cast<size_t>(i)]; };
    const ConditionChain chain = WalkConditionChain(text, 5, 2, 0);
    EXPECT_TRUE(chain.onLabels);
    EXPECT_TRUE(chain.above.empty());
    EXPECT_TRUE(chain.below.empty());
}

TEST(FragmentSearchTest, WholeWordsLetterCaseIgnored) {
    const struct {
        const char* name;
        const char* text;
        const char* fragment;
        std::vector<int> hits;
    } cases[] = {
        {"at the very start", "Сумма = 1", "сумма", {0}},
        {"at the very end", "А = Сумма", "СУММА", {4}},
        {"Cyrillic and Latin case folded", "СУММА сумма СуМмА Ёж ёж", "сумма", {0, 6, 12}},
        {"Ё folds to ё", "Ёж ёж ЁЖ", "ёж", {0, 3, 6}},
        {"inside longer words", "СуммаДок ДокСумма Сумма1 _Сумма Сумма_", "Сумма", {}},
        {"signs and blanks separate", "(Сумма)+Сумма;Сумма.Х", "сумма", {1, 8, 14}},
        {"fragment edged by signs", "а=б;а = б;а=б", "=", {1, 6, 11}},
        {"fragment with a blank inside", "Если А Тогда ЕслиА Тогда", "если а", {0}},
        {"inside a run of the same letters", "аааа аа аа", "аа", {5, 8}},
        {"fragment across a line break", "а\r\nб а\r\nб", "а\r\nб", {0, 5}},
        {"Latin word", "Form form FORM formula", "form", {0, 5, 10}},
        {"no hit", "abc", "x", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = B(c.text);
        const FragmentSearch search(B(c.fragment));
        EXPECT_EQ(search.FindAll(text, 0, static_cast<int>(text.size())), c.hits);
    }
}

TEST(FragmentSearchTest, RangesAreClampedAndEdgesLookOutside) {
    const std::string text = B("Сумма Сумма Сумма");
    const FragmentSearch search(B("сумма"));
    EXPECT_EQ(search.FindAll(text, -50, 1 << 30), (std::vector<int>{0, 6, 12}));
    EXPECT_EQ(search.FindAll(text, 6, 11), (std::vector<int>{6})); // wholly inside only
    EXPECT_EQ(search.FindAll(text, 6, 10), (std::vector<int>{}));
    EXPECT_EQ(search.FindAll(text, 20, 5), (std::vector<int>{}));
    // A range that starts inside a word does not make the word's tail whole.
    EXPECT_EQ(FragmentSearch(B("мма")).FindAll(text, 2, 20), (std::vector<int>{}));
    EXPECT_EQ(FragmentSearch("").FindAll(text, 0, 20), (std::vector<int>{}));
}

// Long texts, where the search looks sixteen bytes at a time: the same hits
// as a plain comparison at every place, wherever a range starts and ends.
TEST(FragmentSearchTest, LongTextsGiveTheHitsOfAPlainComparison) {
    const std::string pieces[] = {B("Сумма"), B("сУММА"), B("ссумма"), B("С"), B("м"), " ",
                                  "_",        "\r\n",     B("Сумма1"), "(",    B("ё")};
    const std::string fragment = B("сумма");
    const FragmentSearch search(fragment);
    std::mt19937 rng(11);
    for (int n = 0; n < 2000; ++n) {
        std::string text;
        while (text.size() < static_cast<size_t>(40 + n % 300)) text += pieces[rng() % std::size(pieces)];
        const int size = static_cast<int>(text.size());
        const int from = static_cast<int>(rng() % 20), to = size - static_cast<int>(rng() % 20);
        std::vector<int> expected;
        for (int i = from; i + 5 <= to; ++i) {
            bool same = true;
            for (int k = 0; k < 5; ++k)
                same = same && cp1251::Lower(static_cast<unsigned char>(text[i + k])) ==
                                   static_cast<unsigned char>(fragment[k]);
            if (!same || (i > 0 && cp1251::IsWordChar(static_cast<unsigned char>(text[i - 1]))) ||
                (i + 5 < size && cp1251::IsWordChar(static_cast<unsigned char>(text[i + 5]))))
                continue;
            expected.push_back(i);
            i += 4;
        }
        ASSERT_EQ(search.FindAll(text, from, to), expected) << cp1251::ToUtf8(text);
    }
}

} // namespace
} // namespace kesta
