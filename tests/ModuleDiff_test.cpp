// Line diffs of module texts: hunk ranges and merging, the procedure of each
// change on either side, line breaks that do not count, and a huge rewrite.
#include "analysis/ModuleDiff.h"

#include "platform/Cp1251.h"

#include "CompoundWriter.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace kesta {
namespace {

using testing::Cp;
using testing::Cp1251WithCrLf;

// The diff as unified text (UTF-8) for compact expectations.
std::string Unified(const ModuleDiff& d) {
    std::string s;
    for (const DiffHunk& h : d.hunks) {
        s += HunkHeader(h) + "\n";
        for (const DiffLine& l : h.lines) s += l.kind + l.text + "\n";
    }
    return cp1251::ToUtf8(s);
}

const char* const kBase = "Перем А;\n"        // 1
                          "Процедура П1()\n"  // 2
                          "\tА = 1;\n"        // 3
                          "\tА = 2;\n"        // 4
                          "\tА = 3;\n"        // 5
                          "КонецПроцедуры\n"  // 6
                          "\n"                // 7
                          "Функция Ф2()\n"    // 8
                          "\tВозврат 1;\n"    // 9
                          "КонецФункции\n"    // 10
                          "\n"                // 11
                          "Процедура П3()\n"  // 12
                          "\tБ = 1;\n"        // 13
                          "КонецПроцедуры\n"; // 14

std::string Edit(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST(ModuleDiff, HunksNameTheProcedureOfTheirFirstChange) {
    const std::string base = kBase;
    struct {
        const char* title;
        std::string changed;
        const char* unified;
        std::vector<std::string> procedures;
    } cases[] = {
        {"one line in a procedure",
         Edit(base, "\tА = 2;", "\tА = 22;"),
         "@@ -1,7 +1,7 @@ П1\n"
         " Перем А;\n Процедура П1()\n \tА = 1;\n-\tА = 2;\n+\tА = 22;\n \tА = 3;\n КонецПроцедуры\n \n",
         {"П1"}},
        {"changes far apart make two hunks",
         Edit(Edit(base, "\tА = 1;", "\tА = 0;"), "\tБ = 1;", "\tБ = 0;"),
         "@@ -1,6 +1,6 @@ П1\n"
         " Перем А;\n Процедура П1()\n-\tА = 1;\n+\tА = 0;\n \tА = 2;\n \tА = 3;\n КонецПроцедуры\n"
         "@@ -10,6 +10,6 @@ П3\n"
         " КонецФункции\n \n Процедура П3()\n-\tБ = 1;\n+\tБ = 0;\n КонецПроцедуры\n \n",
         {"П1", "П3"}},
        {"changes six lines apart share a hunk",
         Edit(Edit(base, "\tА = 3;", "\tА = 0;"), "\tВозврат 1;", "\tВозврат 0;"),
         "@@ -2,11 +2,11 @@ П1\n"
         " Процедура П1()\n \tА = 1;\n \tА = 2;\n-\tА = 3;\n+\tА = 0;\n КонецПроцедуры\n \n"
         " Функция Ф2()\n-\tВозврат 1;\n+\tВозврат 0;\n КонецФункции\n \n Процедура П3()\n",
         {"П1", "Ф2"}},
        {"lines added at the top",
         "// 1\n// 2\n" + base,
         "@@ -1,3 +1,5 @@\n+// 1\n+// 2\n Перем А;\n Процедура П1()\n \tА = 1;\n",
         {""}},
        {"a procedure removed and one added",
         Edit(base, "Функция Ф2()\n\tВозврат 1;\nКонецФункции\n", "Процедура Новая()\nКонецПроцедуры\n"),
         "@@ -5,9 +5,8 @@ Ф2\n"
         " \tА = 3;\n КонецПроцедуры\n \n-Функция Ф2()\n-\tВозврат 1;\n-КонецФункции\n"
         "+Процедура Новая()\n+КонецПроцедуры\n \n Процедура П3()\n \tБ = 1;\n",
         {"Ф2", "Новая"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const ModuleDiff d = DiffModules(Cp1251WithCrLf(base), Cp1251WithCrLf(c.changed));
        EXPECT_EQ(Unified(d), c.unified);
        std::vector<std::string> procedures;
        for (const std::string& p : d.procedures) procedures.push_back(cp1251::ToUtf8(p));
        EXPECT_EQ(procedures, c.procedures);
    }
}

TEST(ModuleDiff, LineNumbersAndCountsOfEveryLine) {
    const ModuleDiff d = DiffModules(Cp("a\r\nb\r\nc\r\n"), Cp("a\r\nx\r\ny\r\nc\r\n"));
    ASSERT_EQ(d.hunks.size(), 1u);
    EXPECT_EQ(d.added, 2);
    EXPECT_EQ(d.removed, 1);
    EXPECT_EQ(d.hunks[0].lines, (std::vector<DiffLine>{{' ', 1, 1, "a"},
                                                       {'-', 2, 0, "b"},
                                                       {'+', 0, 2, "x"},
                                                       {'+', 0, 3, "y"},
                                                       {' ', 3, 4, "c"},
                                                       {' ', 4, 5, ""}}));
    // An empty text stands for a missing module.
    const ModuleDiff whole = DiffModules(Cp("a\r\nb"), "");
    EXPECT_EQ(Unified(whole), "@@ -1,2 +0,0 @@\n-a\n-b\n");
}

TEST(ModuleDiff, KindsOfLineBreaksAndTextAfterZeroDoNotCount) {
    const std::string crlf = "a\r\nb\r\n";
    for (const std::string& other :
         {std::string("a\nb\n"), std::string("a\rb\r"), std::string("a\r\nb\r\n\0zz", 9)}) {
        EXPECT_TRUE(SameLines(crlf, other));
        EXPECT_TRUE(DiffModules(crlf, other).Equal());
    }
    EXPECT_FALSE(SameLines(crlf, "a\r\nb\r\n\r\n")); // one more (empty) line
    EXPECT_FALSE(SameLines(crlf, "a\r\nb"));         // the final break makes an empty last line
    EXPECT_EQ(SplitLines("a\r\n\r\nb\n\rc"), (std::vector<std::string_view>{"a", "", "b", "", "c"}));
}

TEST(ModuleDiff, AWhollyRewrittenHugeTextStillGivesACompleteDiff) {
    std::string a, b;
    for (int i = 0; i < 30000; ++i) {
        a += "a" + std::to_string(i) + "\r\n";
        b += "b" + std::to_string(i) + "\r\n";
    }
    const ModuleDiff d = DiffModules(a, b);
    EXPECT_EQ(d.removed, 30000);
    EXPECT_EQ(d.added, 30000);
    // Every line of both texts appears once, each side in order.
    int nextA = 1, nextB = 1;
    for (const DiffHunk& h : d.hunks)
        for (const DiffLine& l : h.lines) {
            if (l.lineA) {
                EXPECT_EQ(l.lineA, nextA++);
            }
            if (l.lineB) {
                EXPECT_EQ(l.lineB, nextB++);
            }
        }
    // The empty line after the last break is common context.
    EXPECT_EQ(nextA, 30002);
    EXPECT_EQ(nextB, 30002);
}

} // namespace
} // namespace kesta
