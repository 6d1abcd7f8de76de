// The markup engine: schema text, labels, colour runs, procedure index and
// line map.
#include "markup/Schema.h"
#include "platform/Cp1251.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <random>

namespace kesta {

void PrintTo(const ColorPos& run, std::ostream* os) { *os << "(" << run.position << ", " << run.kind << ")"; }

namespace {

using testing::Cp;

// Joins UTF-8 lines into a code page 1251 module text with CR LF breaks.
std::string Module(std::initializer_list<std::string_view> lines) {
    std::string text;
    bool first = true;
    for (auto line : lines) {
        if (!first) text += "\r\n";
        first = false;
        text += Cp(line);
    }
    return text;
}

// Every schema line as "labels|code" (UTF-8), split at the gap of width 3.
std::vector<std::string> Lines(const Schema& schema) {
    std::vector<std::string> out;
    std::string_view text = schema.text;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string_view::npos) << "schema line without CR LF";
        if (end == std::string_view::npos) break;
        std::string_view line = text.substr(at, end - at);
        size_t gap = line.find("   ");
        EXPECT_NE(gap, std::string_view::npos) << "no gap in: " << cp1251::ToUtf8(line);
        if (gap == std::string_view::npos) break;
        out.push_back(cp1251::ToUtf8(line.substr(0, gap)) + "|" + cp1251::ToUtf8(line.substr(gap + 3)));
        at = end + 2;
    }
    return out;
}

// A procedure with a loop inside a condition, a comment and a line after it,
// followed by blank lines: its schema, line map and procedure list.
TEST(CodCursor, NestedBlocksGiveTheirSchemaLineMapAndProcedure) {
    const std::string text = testing::ReadBytes(KESTA_TEST_DATA "/nested-blocks.txt");
    const Schema schema = MarkUpModule(text, 3);

    const std::string golden = testing::ReadBytes(KESTA_TEST_DATA "/nested-blocks.schema");
    EXPECT_EQ(testing::GoldenDiff(golden, schema.text), "");
    EXPECT_EQ(schema.lineMap, (std::vector<int>{1, 1, 2, 3, 4, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(schema.procedures.size(), 1u);
    EXPECT_EQ(schema.procedures[0].position, 0);
    EXPECT_EQ(schema.procedures[0].nameLimit, 128);
    EXPECT_EQ(schema.procedures[0].name, Cp("Пересчет(Сумма) Экспорт"));
    const std::vector<ColorPos> runs = {{0, 1},   {0, 0},   {0, 2},   {38, 1},  {38, 0},  {63, 1},
                                        {66, 0},  {91, 1},  {97, 0},  {120, 1}, {126, 0}, {129, 3},
                                        {144, 1}, {147, 0}, {163, 1}, {163, 0}, {173, 1}, {176, 0},
                                        {191, 1}, {191, 0}, {206, 1}, {206, 0}};
    EXPECT_EQ(schema.runs, runs);
    EXPECT_TRUE(schema.complete);
}

TEST(CodCursor, LabelsUseLatinIAndCyrillicEs) {
    const Schema schema = MarkUpModule(Module({"Если А Тогда", "Пока Б Цикл", "В = 1;"}), 3);
    EXPECT_NE(schema.text.find("1i_2\xF1_   "), std::string::npos);
}

struct LinesCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
    std::vector<int> lineMap;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class MarkupLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(MarkupLines, GiveTheseSchemaLines) {
    const LinesCase& c = GetParam();
    const Schema schema = MarkUpModule(c.text, 3);
    EXPECT_EQ(Lines(schema), c.lines);
    if (!c.lineMap.empty()) {
        EXPECT_EQ(schema.lineMap, c.lineMap);
    }
    EXPECT_EQ(schema.lineMap.size(), Lines(schema).size() + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupLines,
    ::testing::Values(
        LinesCase{"EmptyModuleIsTheGapAlone", "", {"|"}, {1, 1}},
        LinesCase{"OpenAndCloseOnOneLine",
                  Module({"Если А Тогда Б = 1 КонецЕсли", "Пока Истина Цикл", "Б = 2", "КонецЦикла"}),
                  {"|Если А Тогда Б = 1 КонецЕсли", "|Пока Истина Цикл", "2с_|Б = 2", "|КонецЦикла"},
                  {}},
        LinesCase{"AnyEndWordClosesTheInnermostBlock",
                  Module({"Если Х Тогда", "Пока Истина Цикл", "КонецЕсли;", "А = 1;", "КонецЦикла;", "Б = 2;",
                          "КонецЦикла;", "В = 3;"}),
                  {"|Если Х Тогда", "1i_|Пока Истина Цикл", "1i_|КонецЕсли;", "1i_|А = 1;", "|КонецЦикла;",
                   "|Б = 2;", "|КонецЦикла;", "|В = 3;"},
                  {}},
        LinesCase{"SemicolonsCutOneSourceLine",
                  Module({"А = 1; Б = 2;", "В = 3;  ", "Г = 4;"}),
                  {"|А = 1;", "|Б = 2;", "|В = 3;", "|", "|Г = 4;"},
                  {1, 1, 1, 2, 2, 3}},
        LinesCase{"SemicolonAfterCommentDoesNotCut",
                  Module({"А = 1 // пояснение; ещё"}),
                  {"|А = 1 // пояснение; ещё"},
                  {}},
        LinesCase{"CommentInStringBeforeSemicolonDoesNotCut",
                  Module({"Адрес = \"http://site\"; Б = 1;"}),
                  {"|Адрес = \"http://site\"; Б = 1;"},
                  {}},
        LinesCase{"KeywordsInStringsAndCommentsOpenNothing",
                  Module({"Сообщить(\"Если Цикл\");", "А = 1; // Если Б Тогда", "|строка Цикл\" Если Х Тогда",
                          "Б = 1;"}),
                  {"|Сообщить(\"Если Цикл\");", "|А = 1;", "|// Если Б Тогда", "||строка Цикл\" Если Х Тогда",
                   "1i_|Б = 1;"},
                  {}},
        LinesCase{"ElseLinesCarryTheEnclosingLabelsOnly",
                  Module({"Если А Тогда", "Если Б Тогда", "Х = 1;", "ИначеЕсли В Тогда", "Х = 2;",
                          "Иначе Если Г Тогда", "Х = 3;", "КонецЕсли;", "Иначе", "Х = 4;", "КонецЕсли;",
                          "КонецЕсли;"}),
                  {"|Если А Тогда", "1i_|Если Б Тогда", "1i_2i_|Х = 1;", "1i_|ИначеЕсли В Тогда",
                   "1i_2i_|Х = 2;", "1i_2i_|Иначе Если Г Тогда", "1i_2i_3i_|Х = 3;", "1i_2i_|КонецЕсли;",
                   "1i_|Иначе", "1i_2i_|Х = 4;", "1i_|КонецЕсли;", "|КонецЕсли;"},
                  {}},
        LinesCase{"GluedWordsAreNoKeywords",
                  Module({"ИначеЕслиБ = 1;", "КонецЦиклаХ = 2;", "Если(А) Тогда", "Х = 1;"}),
                  {"|ИначеЕслиБ = 1;", "|КонецЦиклаХ = 2;", "|Если(А) Тогда", "1i_|Х = 1;"},
                  {}},
        LinesCase{"CapitalsAndEnglishKeywords",
                  Module({"ЕСЛИ А ТОГДА", "while x do", "If y Then", "z = 1;", "ElsIf w Then", "EndIf;",
                          "EndDo;", "КОНЕЦЕСЛИ;", "ё = 1;"}),
                  {"|ЕСЛИ А ТОГДА", "1i_|while x do", "1i_2с_|If y Then", "1i_2с_3i_|z = 1;",
                   "1i_2с_|ElsIf w Then", "1i_2с_|EndIf;", "1i_|EndDo;", "|КОНЕЦЕСЛИ;", "|ё = 1;"},
                  {}},
        LinesCase{"LastLineWithoutBreakIsCutToo",
                  std::string(Cp("А = 1; Б = 2")),
                  {"|А = 1;", "|Б = 2"},
                  {1, 1, 1}},
        LinesCase{"TrailingBreakGivesOneMoreGapLine", Module({"А = 1", ""}), {"|А = 1", "|"}, {1, 1, 2}},
        LinesCase{
            "TextEndsAtItsFirstZeroByte", std::string("A = 1\r\n\0B = 2", 14), {"|A = 1", "|"}, {1, 1, 2}},
        // The markup takes a lone LF for white space; the line map still
        // numbers the lines by the line rule.
        LinesCase{"ALoneLineFeedIsWhiteSpaceButEndsAModuleLine",
                  std::string("\n\t A = 1;\r\nB"),
                  {"|A = 1;", "|B"},
                  {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

struct HeaderCase {
    const char* name;
    const char* line;
    const char* procedure; // expected name, UTF-8
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class Headers : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(Headers, NameTheProcedure) {
    const Schema schema = MarkUpModule(Cp(GetParam().line), 3);
    ASSERT_EQ(schema.procedures.size(), 1u);
    EXPECT_EQ(cp1251::ToUtf8(schema.procedures[0].name), GetParam().procedure);
    EXPECT_EQ(schema.procedures[0].position, 0);
    ASSERT_GE(schema.runs.size(), 3u);
    EXPECT_EQ(std::vector<ColorPos>(schema.runs.begin(), schema.runs.begin() + 3),
              (std::vector<ColorPos>{{0, 1}, {0, 0}, {0, 2}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Headers,
    ::testing::Values(HeaderCase{"Function", "Функция Сумма(А, Б) Экспорт", "Сумма(А, Б) Экспорт"},
                      HeaderCase{"TwoBlanks", "Процедура  Два()", "Два()"},
                      HeaderCase{"KeywordAlone", "Функция", ""},
                      HeaderCase{"EnglishProcedure", "Procedure Recalc(x)", "Recalc(x)"},
                      HeaderCase{"EnglishFunction", "FUNCTION Sum()", "Sum()"},
                      HeaderCase{"TrailingCommentKept", "Процедура П() // вход", "П() // вход"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodCursor, ProcedureNameKeepsAtMost128Bytes) {
    const std::string name(300, 'x');
    const Schema schema = MarkUpModule("Procedure " + name, 3);
    ASSERT_EQ(schema.procedures.size(), 1u);
    EXPECT_EQ(schema.procedures[0].name, name.substr(0, 128));
}

TEST(CodCursor, CommentRunStartsAtTheSlashesInTheSchema) {
    const Schema schema = MarkUpModule(Module({"Если А Тогда", "Б = \"a//b\"; // x"}), 3);
    // Second line: labels "1i_" at 17, code at 20, "//" of the string at 20 + 3 + 6.
    const std::vector<ColorPos> expected = {{0, 1}, {0, 0}, {17, 1}, {20, 0}, {29, 3}};
    EXPECT_EQ(schema.runs, expected);
    EXPECT_EQ(schema.text.substr(29, 2), "//");
}

// The schema always covers the whole module, however wide the gap.
TEST(CodCursor, WideGapKeepsEveryLine) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "a\r\n";
    text += "last";
    const Schema schema = MarkUpModule(text, 32);
    EXPECT_TRUE(schema.complete);
    EXPECT_EQ(schema.lineMap.size(), 502u);
    EXPECT_EQ(schema.text.substr(schema.text.size() - 6), "last\r\n");
}

TEST(CodCursor, GapIsClampedAndHonoured) {
    EXPECT_EQ(MarkUpModule("a", 1).text, std::string(3, ' ') + "a\r\n");
    EXPECT_EQ(MarkUpModule("a", 99).text, std::string(32, ' ') + "a\r\n");
    EXPECT_EQ(MarkUpModule("a", 15).text, std::string(15, ' ') + "a\r\n");
}

TEST(CodCursor, LongLinesReachTheSchemaWhole) {
    // A line of several kilobytes: a keyword past its first thousand bytes still counts.
    const std::string filler(5000, 'x');
    const std::string text = "y = \"" + filler + "\" + z if\r\nw = 1;";
    const Schema schema = MarkUpModule(text, 3);
    const auto lines = Lines(schema);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "|y = \"" + filler + "\" + z if");
    EXPECT_EQ(lines[1], "1i_|w = 1;");
}

TEST(CodCursor, HugeLineWithManySemicolonsIsCutEverywhere) {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "a;";
    const Schema schema = MarkUpModule(text, 3);
    EXPECT_EQ(schema.lineMap.size(), 200001u);
    EXPECT_EQ(schema.text.size(), 200000u * (3 + 2 + 2));
}

TEST(CodCursor, DeepNestingKeepsEveryLabel) {
    std::string text;
    const int depth = 300;
    for (int i = 0; i < depth; ++i) text += "If x Then\r\n";
    text += "y = 1;";
    const Schema schema = MarkUpModule(text, 3);
    std::string prefix;
    for (int i = 1; i <= depth; ++i) prefix += std::to_string(i) + "i_";
    EXPECT_GT(prefix.size(), 255u);
    const std::string last = prefix + "   y = 1;\r\n";
    ASSERT_GE(schema.text.size(), last.size());
    EXPECT_EQ(schema.text.substr(schema.text.size() - last.size()), last);
}

TEST(CodCursor, SchemaLimitFollowsTheModuleSize) {
    constexpr size_t MiB = size_t{1} << 20;
    const struct {
        size_t text, limit;
    } cases[] = {
        {0, 256 * MiB},         {2600000, 256 * MiB},    {4 * MiB, 256 * MiB},         {5 * MiB, 320 * MiB},
        {16 * MiB, 1024 * MiB}, {800 * MiB, 1024 * MiB}, {~size_t{0} / 2, 1024 * MiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CodCursor::SchemaLimit(c.text), c.limit);
    }
}

// The labels of the first `count` blocks of a run of conditions.
std::string Labels(int count) {
    std::string labels;
    for (int i = 1; i <= count; ++i) labels += std::to_string(i) + "i_";
    return labels;
}

// Nesting makes the schema grow with the square of the depth: past its limit
// the markup stops before the line that would pass it, and every figure
// stays consistent with the text written.
TEST(CodCursor, SchemaStopsAtItsLimitOnALineBoundary) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "If x Then\r\n";
    CodCursor engine(text, 3);
    engine.schemaLimit = 100000;
    const std::string& schema = engine.MarkUp();

    std::string expected;
    int lines = 0;
    for (;; ++lines) {
        const std::string line = Labels(lines) + "   If x Then\r\n";
        if (expected.size() + line.size() > 100000) break;
        expected += line;
    }
    EXPECT_FALSE(engine.complete);
    EXPECT_EQ(schema, expected);
    EXPECT_EQ(engine.lineMap.size(), static_cast<size_t>(lines) + 1);
    EXPECT_EQ(engine.lineMap.back(), lines);
    EXPECT_EQ(engine.stoppedAtLine, lines + 1);
    EXPECT_EQ(engine.moduleLines, 2001);
    ASSERT_EQ(engine.colourRuns.size(), 2u * static_cast<size_t>(lines));
    EXPECT_LT(engine.colourRuns.back().position, static_cast<int>(schema.size()));
    EXPECT_NE(IncompleteSchemaMessage(engine).find("на строке " + std::to_string(lines + 1) + " из 2001"),
              std::string::npos);
    EXPECT_EQ(IncompleteSchemaMessage(MarkUpModule("x", 3)), "");
}

// 100,000 nested conditions (2.6 MB): the schema stops at the limit of its
// module's size instead of growing towards gigabytes.
TEST(CodCursor, HostileNestingStopsAtTheLimitOfItsModule) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += Cp("Если Флаг = Истина Тогда\r\n");
    ASSERT_EQ(text.size(), 2600000u);
    const Schema schema = MarkUpModule(text, 15);

    EXPECT_FALSE(schema.complete);
    EXPECT_EQ(schema.limit, size_t{256} << 20);
    const int lines = static_cast<int>(schema.lineMap.size()) - 1;
    EXPECT_EQ(schema.stoppedAtLine, lines + 1);
    EXPECT_EQ(schema.moduleLines, 100001);
    const std::string tail = Labels(lines - 1) + std::string(15, ' ') + Cp("Если Флаг = Истина Тогда\r\n");
    ASSERT_GE(schema.text.size(), tail.size());
    EXPECT_EQ(schema.text.compare(schema.text.size() - tail.size(), tail.size(), tail), 0);
    const size_t next = Labels(lines).size() + 15 + 26;
    EXPECT_LE(schema.text.size(), schema.limit);
    EXPECT_GT(schema.text.size() + next, schema.limit);
}

TEST(CodCursor, KeywordTestNeedsSeparatorsAndStopsAtComments) {
    struct {
        const char* line;
        const char* word;
        int at;
    } cases[] = {
        {"if", "if", 0},       {"x if", "if", 2},      {"x(if)", "if", 2},  {"x;if", "if", -1},
        {"xif", "if", -1},     {"\"if\" if", "if", 5}, {"// if", "if", -1}, {"a // if", "if", -1},
        {"|if\" if", "if", 5}, {"if,", "if", -1},      {"", "if", -1},      {"i", "if", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(CodCursor::IsKeyword(c.line, c.word), c.at);
    }
}

TEST(CodCursor, BlockEndIsAPlainSubstringBeforeAnyComment) {
    EXPECT_TRUE(CodCursor::IsBlockEnd(Cp("конецесли;")));
    EXPECT_TRUE(CodCursor::IsBlockEnd(Cp("сообщить(\"конеццикла\")")));
    EXPECT_TRUE(CodCursor::IsBlockEnd("x = 1; enddo"));
    EXPECT_FALSE(CodCursor::IsBlockEnd(Cp("// конецесли")));
    EXPECT_FALSE(CodCursor::IsBlockEnd("x // endif"));
    // The first occurrence decides, even when a later one stands before "//".
    EXPECT_FALSE(CodCursor::IsBlockEnd(Cp("а // конецесли")));
}

TEST(Cp1251, LowerCaseFollowsTheRussianTable) {
    EXPECT_EQ(cp1251::Lower(0xC0), 0xE0); // А
    EXPECT_EQ(cp1251::Lower(0xDF), 0xFF); // Я
    EXPECT_EQ(cp1251::Lower(0xA8), 0xB8); // Ё
    EXPECT_EQ(cp1251::Lower(0xB2), 0xB3); // І
    EXPECT_EQ(cp1251::Lower('Q'), 'q');
    EXPECT_EQ(cp1251::Lower(0xE0), 0xE0);
    EXPECT_EQ(cp1251::Lower(0x98), 0x98);
}

TEST(Cp1251, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(cp1251::FromUtf8(cp1251::ToUtf8(all)), all);
    EXPECT_EQ(*cp1251::FromUtf16(cp1251::ToUtf16(all)), all);
    EXPECT_EQ(cp1251::FromUtf8("\xEF\xBB\xBFok"), "ok");
    EXPECT_EQ(cp1251::FromUtf8("\xE2\x82"), "??");    // cut sequence
    EXPECT_EQ(cp1251::FromUtf8("\xE4\xB8\xAD"), "?"); // not in the code page
    EXPECT_FALSE(cp1251::FromUtf16(u"\u4E2D").has_value());
}

TEST(ToViewText, EveryBreakBecomesCrLfAndZeroEndsTheText) {
    struct {
        std::string in, out;
    } cases[] = {
        {"a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd"},
        {std::string("a\r\n\0b\n", 6), "a\r\n"},
        {"\r\r\n", "\r\n\r\n"},
        {"\n\r", "\r\n\r\n"},
        {"\n\n\r\r", "\r\n\r\n\r\n\r\n"},
        {"x\r", "x\r\n"},
        {"", ""},
        {std::string(40, 'y') + "\n" + std::string(40, 'z') + "\r\n",
         std::string(40, 'y') + "\r\n" + std::string(40, 'z') + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        EXPECT_EQ(ToViewText(c.in), c.out);
        std::string inPlace = c.in;
        MakeViewText(inPlace);
        EXPECT_EQ(inPlace, c.out);
    }
}

// A text that already has CR LF breaks is taken as it is, not copied.
TEST(ToViewText, CrLfTextStaysWhereItIs) {
    std::string text = std::string(100000, 'a') + "\r\n" + std::string(100000, 'b') + '\0' + "c\n";
    const char* before = text.data();
    MakeViewText(text);
    EXPECT_EQ(text.data(), before);
    EXPECT_EQ(text.size(), 200002u);
}

} // namespace
} // namespace kesta

namespace kesta {
namespace {

// The one-pass line scan must agree with the word-by-word keyword test and
// with the block end test on any line.
TEST(CodCursor, LineScanAgreesWithTheWordAndBlockEndTests) {
    const std::string words[] = {Cp("если"),      "if",       Cp("цикл"), "do",          Cp("иначе"),
                                 Cp("иначеесли"), "else",     "elsif",    Cp("функция"), "function",
                                 Cp("процедура"), "procedure"};
    const std::string ends[] = {Cp("КонецЦикла"), Cp("конецесли"), "EndDo", "endif",
                                Cp("Конец"),      "end",           Cp("к"), "E"};
    const char pieces[][8] = {" ", "(", ")", "\"", "//", "/", "|", "\t", "x", ";", "a b"};
    std::mt19937 rng(7);
    for (int n = 0; n < 40000; ++n) {
        std::string line;
        const int parts = 1 + static_cast<int>(rng() % 10);
        for (int k = 0; k < parts; ++k) {
            switch (rng() % 5) {
            case 0:
            case 1: line += words[rng() % 12]; break;
            case 2: line += ends[rng() % 8]; break;
            default: line += pieces[rng() % 11];
            }
        }
        unsigned expected = 0;
        for (unsigned w = 0; w < 12; ++w)
            if (CodCursor::IsKeyword(line, words[w]) >= 0) expected |= 1u << w;
        if (CodCursor::IsBlockEnd(line)) expected |= 1u << CodCursor::kBlockEnd;
        ASSERT_EQ(CodCursor::ScanLine(line, line.find("//")), expected) << cp1251::ToUtf8(line);
    }
}

} // namespace
} // namespace kesta

namespace kesta {
namespace {

TEST(CodCursor, SampleGlobalModuleMatchesItsGolden) {
    const std::string text = testing::ReadBytes(KESTA_SAMPLES "/global-module.txt");
    const Schema schema = MarkUpModule(text, CodCursor::kDefaultGap);
    const std::string golden = testing::ReadBytes(KESTA_TEST_DATA "/global-module.schema");
    EXPECT_EQ(testing::GoldenDiff(golden, schema.text), "")
        << "if the change is intended, run scripts/update-goldens.sh";
}

} // namespace
} // namespace kesta
