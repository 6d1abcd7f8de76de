// Structure figures of small modules with known answers: nesting, ИначеЕсли
// chains, English keywords, empty procedures, a module without procedures,
// one-line blocks, forward declarations and keywords in strings and comments;
// the cyclomatic and cognitive numbers of small procedures worked out by hand.
#include "analysis/ModuleMetrics.h"

#include "CompoundWriter.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kesta {

void PrintTo(const BlockFigures& f, std::ostream* os) {
    *os << "{lines " << f.lines << ", depth " << f.depth << ", conditions " << f.conditions << ", branches "
        << f.branches << ", loops " << f.loops << ", cyclomatic " << f.cyclomatic << ", cognitive "
        << f.cognitive << "}";
}

namespace {

using testing::Cp;

struct Expected {
    std::string name; // UTF-8
    int line, endLine;
    BlockFigures figures; // lines, depth, conditions, branches, loops, cyclomatic, cognitive
};

struct Case {
    const char* title;
    const char* text; // UTF-8, LF line ends (written as CR LF)
    std::vector<Expected> procedures;
    BlockFigures total;
};

TEST(ModuleMetrics, FiguresOfSmallModules) {
    const Case cases[] = {
        {"loops nested in a condition",
         "Процедура А()\n"
         "\tЕсли Х Тогда\n"
         "\t\tДля Н = 1 По 10 Цикл\n"
         "\t\t\tПока У Цикл\n"
         "\t\t\t\tЗ();\n"
         "\t\t\tКонецЦикла;\n"
         "\t\tКонецЦикла;\n"
         "\tКонецЕсли;\n"
         "КонецПроцедуры\n",
         {{"А", 1, 9, {9, 3, 1, 0, 2, 4, 6}}},
         {10, 3, 1, 0, 2, 4, 6}},
        {"an ИначеЕсли chain",
         "Функция Б(Х) Экспорт\n"
         "\tЕсли Х = 1 Тогда\n"
         "\t\tВозврат 1;\n"
         "\tИначеЕсли Х = 2 Тогда\n"
         "\t\tВозврат 2;\n"
         "\tиначеесли Х = 3 Тогда\n"
         "\t\tВозврат 3;\n"
         "\tИначе\n"
         "\t\tВозврат 0;\n"
         "\tКонецЕсли;\n"
         "КонецФункции\n",
         {{"Б", 1, 11, {11, 1, 1, 3, 0, 4, 3}}},
         {12, 1, 1, 3, 0, 4, 3}},
        {"English keywords",
         "Procedure C()\n"
         "\tIf A Then\n"
         "\t\tWhile B Do\n"
         "\t\tEndDo;\n"
         "\tElsIf D Then\n"
         "\tElse\n"
         "\tEndIf;\n"
         "EndProcedure\n",
         {{"C", 1, 8, {8, 2, 1, 2, 1, 4, 4}}},
         {9, 2, 1, 2, 1, 4, 4}},
        {"empty procedures",
         "Процедура Д()\nКонецПроцедуры\n\nФункция Е()\nКонецФункции",
         {{"Д", 1, 2, {2, 0, 0, 0, 0, 1}}, {"Е", 4, 5, {2, 0, 0, 0, 0, 1}}},
         {5, 0, 0, 0, 0, 2}},
        {"a module without procedures",
         "Перем А;\n"
         "Если Б Тогда\n"
         "\tПока В Цикл\n"
         "\tКонецЦикла;\n"
         "КонецЕсли;\n",
         {},
         {6, 2, 1, 0, 1, 3, 3}},
        {"body code beside procedures adds its decisions",
         "Перем А;\n"
         "Процедура Ж()\n"
         "\tЕсли А Тогда КонецЕсли;\n"
         "КонецПроцедуры\n"
         "Если А Тогда\n"
         "КонецЕсли;\n",
         {{"Ж", 2, 4, {3, 1, 1, 0, 0, 2, 1}}},
         {7, 1, 2, 0, 0, 3, 2}},
        {"blocks opened and closed on one line",
         "Процедура З() Если А Тогда Б(); КонецЕсли; Для В = 1 По 2 Цикл Г() КонецЦикла; КонецПроцедуры",
         {{"З", 1, 1, {1, 1, 1, 0, 1, 3, 2}}},
         {1, 1, 1, 0, 1, 3, 2}},
        {"a forward declaration and a procedure without its end",
         "Процедура Ий() Далее\n"
         "Процедура К(Парам)\n"
         "\tЕсли 1 Тогда\n"
         "\tКонецЕсли;\n"
         "Функция Л() Forward\n"
         "Процедура Ий()\n"
         "КонецПроцедуры\n",
         {{"К", 2, 4, {3, 1, 1, 0, 0, 2, 1}}, {"Ий", 6, 7, {2, 0, 0, 0, 0, 1}}},
         {8, 1, 1, 0, 0, 3, 1}},
        {"keywords in strings and comments",
         "Процедура М()\n"
         "\tА = \"Если Цикл\"; // Если\n"
         "\tБ = \"\n"
         "\t|Иначе Пока Цикл\";\n"
         "КонецПроцедуры\n",
         {{"М", 1, 5, {5, 0, 0, 0, 0, 1}}},
         {6, 0, 0, 0, 0, 1}},
        {"a header right after an end word on its line",
         "Процедура А()\n"
         "\tЕсли 1 Тогда КонецЕсли;\n"
         "КонецПроцедуры Процедура Б()\n"
         "\tПока 1 Цикл\n"
         "\tКонецЦикла;\n"
         "КонецПроцедуры\n",
         {{"А", 1, 3, {3, 1, 1, 0, 0, 2, 1}}, {"Б", 3, 6, {4, 1, 0, 0, 1, 2, 1}}},
         {7, 1, 1, 0, 1, 4, 2}},
        {"the end word after a ';' in mid-line",
         "Процедура А()\n"
         "\tБ = 1; КонецПроцедуры\n"
         "// после\n"
         "Пока 1 Цикл\n"
         "КонецЦикла;\n",
         {{"А", 1, 2, {2, 0, 0, 0, 0, 1}}},
         {6, 1, 0, 0, 1, 2, 1}},
        {"the other kind's end word leaves the procedure open to the next header",
         "Процедура А()\n"
         "\tЕсли 1 Тогда\n"
         "\tКонецЕсли;\n"
         "КонецФункции\n"
         "\n"
         "// к\n"
         "Процедура Б()\n"
         "КонецПроцедуры\n",
         {{"А", 1, 6, {6, 1, 1, 0, 0, 2, 1}}, {"Б", 7, 8, {2, 0, 0, 0, 0, 1}}},
         {9, 1, 1, 0, 0, 3, 1}},
        {"Иначе Если is a branch and a new condition",
         "Процедура Н()\n"
         "\tЕсли А Тогда\n"
         "\tИначе Если Б Тогда\n"
         "\t\tКонецЕсли;\n"
         "\tКонецЕсли;\n"
         "КонецПроцедуры\n",
         {{"Н", 1, 6, {6, 2, 2, 1, 0, 3, 3}}},
         {7, 2, 2, 1, 0, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const ModuleMetrics m = MeasureModule(testing::Cp1251WithCrLf(c.text));
        ASSERT_EQ(m.procedures.size(), c.procedures.size());
        for (size_t i = 0; i < c.procedures.size(); ++i) {
            SCOPED_TRACE(c.procedures[i].name);
            EXPECT_EQ(m.procedures[i].name, Cp(c.procedures[i].name));
            EXPECT_EQ(m.procedures[i].line, c.procedures[i].line);
            EXPECT_EQ(m.procedures[i].endLine, c.procedures[i].endLine);
            EXPECT_EQ(m.procedures[i].figures, c.procedures[i].figures);
        }
        EXPECT_EQ(m.total, c.total);
        EXPECT_TRUE(m.complete);
    }
}

// One procedure each; the comments carry the count by hand, cognitive
// first, then the decisions that the cyclomatic number adds to its 1.
TEST(ModuleMetrics, CyclomaticAndCognitiveByHand) {
    struct ByHand {
        const char* title;
        const char* text; // UTF-8, LF line ends (written as CR LF)
        int cyclomatic, cognitive;
    };
    const ByHand cases[] = {
        {"straight code", "Процедура П()\n\tА = 1;\n\tБ(А);\nКонецПроцедуры\n", 1, 0},
        {"each structure nested one level deeper",
         "Процедура П()\n"
         "\tДля Н = 1 По 10 Цикл\n" // +1; Для
         "\t\tЕсли А Тогда\n"       // +2 (nesting 1); Если
         "\t\t\tПока Б Цикл\n"      // +3 (nesting 2); Пока
         "\t\t\tКонецЦикла;\n"
         "\t\tКонецЕсли;\n"
         "\tКонецЦикла;\n"
         "КонецПроцедуры\n",
         4, 6},
        {"an ИначеЕсли chain: each branch +1, Иначе nothing",
         "Функция Ф(А)\n"
         "\tЕсли А = 1 Тогда Возврат 1;\n"      // +1; Если
         "\tИначеЕсли А = 2 Тогда Возврат 2;\n" // +1; ИначеЕсли
         "\tИначеЕсли А = 3 Тогда Возврат 3;\n" // +1; ИначеЕсли
         "\tИначе Возврат 0;\n"                 // 0
         "\tКонецЕсли;\n"
         "КонецФункции\n",
         4, 3},
        {"what ИначеЕсли and Иначе hold is nested",
         "Процедура П()\n"
         "\tЕсли А Тогда\n"              // +1; Если
         "\tИначеЕсли Б Тогда\n"         // +1; ИначеЕсли
         "\t\tЕсли В Тогда КонецЕсли;\n" // +2; Если
         "\tИначе\n"                     // 0
         "\t\tПока Г Цикл КонецЦикла;\n" // +2; Пока
         "\tКонецЕсли;\n"
         "КонецПроцедуры\n",
         5, 6},
        {"Иначе Если is a condition nested in Иначе",
         "Процедура П()\n"
         "\tЕсли А Тогда\n"       // +1; Если
         "\tИначе Если Б Тогда\n" // +2 (nesting 1); Если
         "\t\tКонецЕсли;\n"
         "\tКонецЕсли;\n"
         "КонецПроцедуры\n",
         3, 3},
        {"a run of И is one",
         "Процедура П()\n"
         "\tЕсли А И Б И В Тогда\n" // +1 Если, +1 the run; Если, И, И
         "\tКонецЕсли;\n"
         "КонецПроцедуры\n",
         4, 2},
        {"mixed И and ИЛИ: each change of operator starts a run",
         "Функция Ф()\n"
         "\tВозврат А ИЛИ Б И В ИЛИ Г;\n" // ИЛИ, И, ИЛИ: +3; three operators
         "КонецФункции\n",
         4, 3},
        {"brackets keep a run, НЕ starts a new expression",
         "Процедура П()\n"
         "\tХ = (А И Б) И НЕ (В И Г);\n" // И И: +1, then НЕ (В И Г): +1; three И
         "КонецПроцедуры\n",
         4, 2},
        {"conditions with operators in ИначеЕсли",
         "Процедура П()\n"
         "\tЕсли А И Б Тогда\n"            // +1 Если, +1 И; Если, И
         "\tИначеЕсли В ИЛИ Г И Д Тогда\n" // +1 ИначеЕсли, +2 ИЛИ И; ИначеЕсли, ИЛИ, И
         "\tКонецЕсли;\n"
         "КонецПроцедуры\n",
         6, 5},
        {"?( nests, and nests what it holds",
         "Процедура П()\n"
         "\tПока А Цикл\n"                // +1; Пока
         "\t\tХ = ?(Б, ?(В, 1, 2), 3);\n" // +2 (nesting 1), +3 (nesting 2); two ?(
         "\tКонецЦикла;\n"
         "КонецПроцедуры\n",
         4, 6},
        {"?( in a condition stands at the condition's level",
         "Процедура П()\n"
         "\tЕсли ?(А, Б, В) Тогда\n" // +1 Если, +1 ?(; Если, ?(
         "\t\tХ = ?(Г, 1, 2);\n"     // +2 (nesting 1); ?(
         "\tКонецЕсли;\n"
         "КонецПроцедуры\n",
         4, 4},
        {"Попытка does not nest, Исключение does",
         "Процедура П()\n"
         "\tПопытка\n"                   // 0
         "\t\tЕсли А Тогда КонецЕсли;\n" // +1; Если
         "\tИсключение\n"                // +1; Исключение
         "\t\tЕсли Б Тогда КонецЕсли;\n" // +2; Если
         "\tКонецПопытки;\n"
         "КонецПроцедуры\n",
         4, 4},
        {"Исключение inside a loop",
         "Процедура П()\n"
         "\tДля Н = 1 По 3 Цикл\n" // +1; Для
         "\t\tПопытка\n"
         "\t\tИсключение\n" // +2 (nesting 1); Исключение
         "\t\tКонецПопытки;\n"
         "\tКонецЦикла;\n"
         "КонецПроцедуры\n",
         3, 3},
        {"Перейти is +1 at any depth and no decision",
         "Процедура П()\n"
         "~Снова:\n"
         "\tЕсли А Тогда\n"        // +1; Если
         "\t\tЕсли Б Тогда\n"      // +2; Если
         "\t\t\tПерейти ~Снова;\n" // +1
         "\t\tКонецЕсли;\n"
         "\tКонецЕсли;\n"
         "КонецПроцедуры\n",
         3, 4},
        {"a recursive call adds nothing",
         "Функция Ф(Н)\n"
         "\tВозврат ?(Н > 1, Н * Ф(Н - 1), 1);\n" // +1; ?(
         "КонецФункции\n",
         2, 1},
        {"English keywords",
         "Procedure P()\n"
         "\tIf A And B Or C Then\n" // +1 If, +2 And Or; If, And, Or
         "\tElsIf D Then\n"         // +1; ElsIf
         "\tElse\n"
         "\t\tWhile E Do EndDo;\n" // +2; While
         "\tEndIf;\n"
         "EndProcedure\n",
         6, 6},
    };
    for (const ByHand& c : cases) {
        SCOPED_TRACE(c.title);
        // With the markup and without it (as the schema's status bar counts).
        for (const ModuleMetrics& m : {MeasureModule(testing::Cp1251WithCrLf(c.text)),
                                       MeasureComplexityOnly(testing::Cp1251WithCrLf(c.text))}) {
            ASSERT_EQ(m.procedures.size(), 1u);
            EXPECT_EQ(m.procedures[0].figures.cyclomatic, c.cyclomatic);
            EXPECT_EQ(m.procedures[0].figures.cognitive, c.cognitive);
        }
    }
}

TEST(ModuleMetrics, EveryKindOfLineBreakCountsOnce) {
    const std::string crlf = Cp("Процедура А()\r\nЕсли Б Тогда\r\nКонецЕсли;\r\nКонецПроцедуры\r\n");
    for (const std::string& text :
         {crlf, Cp("Процедура А()\nЕсли Б Тогда\nКонецЕсли;\nКонецПроцедуры\n"),
          Cp("Процедура А()\rЕсли Б Тогда\rКонецЕсли;\rКонецПроцедуры\r"), crlf + std::string("\0Если", 5)}) {
        const ModuleMetrics m = MeasureModule(text);
        ASSERT_EQ(m.procedures.size(), 1u);
        EXPECT_EQ(m.procedures[0].endLine, 4);
        EXPECT_EQ(m.total, (BlockFigures{5, 1, 1, 0, 0, 2, 1})); // and the empty line after the last break
    }
}

// A forward declaration is no procedure, whatever line its Далее stands
// on and however many lines its parameters take; a header over several
// lines is one procedure at its first line.
TEST(ModuleMetrics, HeadersOverSeveralLines) {
    const std::string text = testing::Cp1251WithCrLf("Процедура А(Б,\n" // 1 forward, Далее on line 2
                                                     "\tВ) Далее;\n"    // 2
                                                     "Функция Г(Д,\n"   // 3 a function over two lines
                                                     "\tЕ) Экспорт // Далее\n" // 4 a comment is no word
                                                     "\tЕсли Д Тогда\n"        // 5
                                                     "\tКонецЕсли;\n"          // 6
                                                     "КонецФункции\n"          // 7
                                                     "Процедура А(Б, В)\n"     // 8
                                                     "КонецПроцедуры");        // 9
    const ModuleMetrics metrics = MeasureModule(text);
    ASSERT_EQ(metrics.procedures.size(), 2u);
    EXPECT_EQ(metrics.procedures[0].name, Cp("Г"));
    EXPECT_TRUE(metrics.procedures[0].function);
    EXPECT_EQ(metrics.procedures[0].line, 3);
    EXPECT_EQ(metrics.procedures[0].endLine, 7);
    EXPECT_EQ(metrics.procedures[0].figures, (BlockFigures{5, 1, 1, 0, 0, 2, 1}));
    EXPECT_EQ(metrics.procedures[1].name, Cp("А"));
    EXPECT_EQ(metrics.procedures[1].line, 8);
    EXPECT_EQ(metrics.procedures[1].endLine, 9);

    // A hundred parameters, one a line, and Далее after them.
    std::string many = "Процедура А(";
    for (int i = 0; i < 100; ++i) many += (i ? ",\n\tП" : "П") + std::to_string(i);
    const ModuleMetrics m = MeasureModule(testing::Cp1251WithCrLf(
        many + ")\nДалее;\nПроцедура Б()\n\tЕсли 1 Тогда\n\tКонецЕсли;\nКонецПроцедуры"));
    ASSERT_EQ(m.procedures.size(), 1u);
    EXPECT_EQ(m.procedures[0].line, 102);
    EXPECT_EQ(m.total, (BlockFigures{105, 1, 1, 0, 0, 2, 1}));
}

TEST(ModuleMetrics, ProcedureAtAndWorstProcedures) {
    const ModuleMetrics m = MeasureModule(testing::Cp1251WithCrLf("Перем А;\n"
                                                                  "Процедура П1()\n"
                                                                  "\tЕсли А Тогда КонецЕсли;\n"
                                                                  "КонецПроцедуры\n"
                                                                  "\n"
                                                                  "Процедура П2()\n"
                                                                  "\tЕсли А Тогда\n"
                                                                  "\t\tПока А Цикл КонецЦикла;\n"
                                                                  "\tКонецЕсли;\n"
                                                                  "КонецПроцедуры\n"
                                                                  "Процедура П3()\n"
                                                                  "\tЕсли А Тогда КонецЕсли;\n"
                                                                  "КонецПроцедуры\n"));
    ASSERT_EQ(m.procedures.size(), 3u);
    for (auto [line, name] : std::vector<std::pair<int, const char*>>{
             {1, nullptr}, {2, "П1"}, {4, "П1"}, {5, nullptr}, {6, "П2"}, {13, "П3"}, {14, nullptr}}) {
        SCOPED_TRACE(line);
        const ProcedureMetrics* p = m.ProcedureAt(line);
        if (!name)
            EXPECT_EQ(p, nullptr);
        else
            EXPECT_EQ(p ? p->name : "-", Cp(name));
    }
    EXPECT_EQ(WorstProcedures(m.procedures, 2), (std::vector<size_t>{1, 0}));
    EXPECT_EQ(WorstProcedures(m.procedures, 10), (std::vector<size_t>{1, 0, 2}));
}

TEST(ModuleMetrics, PathologicalInputsKeepTheirShape) {
    // 3,000 unclosed conditions: the depth is their number.
    std::string deep = Cp("Процедура А()\r\n");
    for (int i = 0; i < 3000; ++i) deep += Cp("Если Б Тогда\r\n");
    const ModuleMetrics d = MeasureModule(deep);
    ASSERT_EQ(d.procedures.size(), 1u);
    EXPECT_EQ(d.procedures[0].figures.conditions, 3000);
    EXPECT_EQ(d.procedures[0].figures.depth, 3000);
    EXPECT_EQ(d.procedures[0].figures.lines, 3002); // to the empty last line

    // A header without a name (no procedure, as for the index), an end
    // without a procedure, a 1 MB line.
    const ModuleMetrics odd =
        MeasureModule(Cp("КонецПроцедуры\r\nПроцедура;\r\n") + std::string(1 << 20, 'x'));
    EXPECT_TRUE(odd.procedures.empty());
    EXPECT_EQ(odd.body.lines, 3);
    EXPECT_EQ(MeasureModule("").total, (BlockFigures{1, 0, 0, 0, 0, 1})); // one empty line

    // 100,000 operators of one expression, И and ИЛИ by turns: each a
    // decision and each a change of operator.
    std::string chain = Cp("Процедура А()\r\nХ = Б");
    for (int i = 0; i < 50000; ++i) chain += Cp(" И Б ИЛИ Б");
    const ModuleMetrics c = MeasureModule(chain + Cp(";\r\nКонецПроцедуры"));
    ASSERT_EQ(c.procedures.size(), 1u);
    EXPECT_EQ(c.procedures[0].figures.cyclomatic, 100001);
    EXPECT_EQ(c.procedures[0].figures.cognitive, 100000);
}

} // namespace
} // namespace kesta
