// The configuration index through the library: module texts, lines and
// procedures; fragments and regular expressions with Cyrillic letter case and
// word edges; hits in every kind of module, their lines, procedures and
// labels; unreadable modules; definitions and usages; progress and stopping.
#include "config/CaptionTree.h"
#include "config/ExternalReport.h"
#include "config/MDObTree.h"
#include "config/mdextract.h"
#include "index/CodeModel.h"
#include "index/ConfigIndex.h"
#include "index/IndexSearch.h"
#include "index/ModuleReader.h"
#include "index/ModuleScan.h"
#include "index/SearchPattern.h"
#include "markup/LineRule.h"
#include "platform/Cp1251.h"

#include "CompoundWriter.h"
#include "DamagedFiles.h"
#include "FakeStorage.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>

namespace kesta {
namespace {

using testing::AddFakeStream;
using testing::Cp;
using testing::FakeElement;

std::string CrLf(const std::string& utf8) { return testing::Cp1251WithCrLf(utf8); }

// ---------------------------------------------------------------- lines, procedures

// Each procedure as "name line-endLine kind [e] @column of its name".
std::vector<std::string> Shown(const std::string& text) {
    const auto starts = LineStarts(text);
    std::vector<std::string> shown;
    for (const ProcedureInfo& p : ReadProcedures(text, static_cast<uint32_t>(starts.size())))
        shown.push_back(cp1251::ToUtf8(p.name) + " " + std::to_string(p.line) + "-" +
                        std::to_string(p.endLine) + (p.function ? " f" : " p") + (p.exported ? " e" : "") +
                        " @" + std::to_string(p.offset - starts[p.line - 1]));
    return shown;
}

TEST(ModuleScan, ProceduresAndFunctions) {
    const std::string text = CrLf("Перем Глоб Экспорт;\n"      // 1
                                  "Процедура Первая() Далее\n" // 2 forward declaration
                                  "ПРОЦЕДУРА Первая(А = \")Экспорт\", Б) // Экспорт\n" // 3 not exported
                                  "КонецПроцедуры\n"                                   // 4
                                  "  функция Вторая(А,\n"                              // 5
                                  "                 Б) экспорт\n"                      // 6
                                  "\tТекст = \"\n"                                     // 7
                                  "\t|Процедура Ложная()\";\n"                         // 8 inside a string
                                  "// Процедура ВКомментарии()\n"                      // 9
                                  "КонецФункции\n"                                     // 10
                                  "Procedure Third(x) Export\n"                        // 11 no end word
                                  "Function Fourth()\n"                                // 12
                                  "EndFunction\n"                                      // 13
                                  "Процедура (А)\n"                                    // 14 no name
                                  "ПроцедураБезПробела()\n");                          // 15
    EXPECT_EQ(Shown(text), (std::vector<std::string>{"Первая 3-4 p @10", "Вторая 5-10 f e @10",
                                                     "Third 11-11 p e @10", "Fourth 12-13 f @9"}));
}

// Where a procedure ends, above all one that lacks its end word: at the
// line before the next header (a Далее one too), or at the module's last line.
TEST(ModuleScan, WhereAProcedureEnds) {
    const struct {
        const char* title;
        const char* text; // UTF-8, LF line ends (written as CR LF)
        std::vector<std::string> shown;
    } cases[] = {
        {"the end word after a ';' in mid-line",
         "Процедура А()\n\tБ = 1; КонецПроцедуры\n// после\nВ = 2;\n",
         {"А 1-2 p @10"}},
        {"one-line definitions, the next header after an end word",
         "Процедура А() Б = 1; КонецПроцедуры Процедура В()\nКонецПроцедуры\n",
         {"А 1-1 p @10", "В 1-2 p @46"}},
        {"no end word: up to the line before the next header, comments included",
         "Функция А()\n\tВозврат 1;\n\n// конец А\nФункция Б()\nКонецФункции\n",
         {"А 1-4 f @8", "Б 5-6 f @8"}},
        {"no end word before a Далее header",
         "Процедура А()\n\tБ();\n\nПроцедура В() Далее\n",
         {"А 1-3 p @10"}},
        {"no end word: up to the module's last line", "Процедура А()\n\tБ();\n\n", {"А 1-4 p @10"}},
        {"the other kind's end word is none of its own",
         "Процедура А()\nКонецФункции\n\nФункция Б()\nКонецфункции\n",
         {"А 1-3 p @10", "Б 4-5 f @8"}},
        {"the name on the line after the keyword",
         "Процедура\n\tИмя() Экспорт\nКонецПроцедуры\n",
         {"Имя 1-3 p e @12"}},
        {"Ё in the end word",
         "Функция А()\nКонЁцФункции\n// б\nФункция Б()\nКонецФункции",
         {"А 1-2 f @8", "Б 4-5 f @8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Shown(CrLf(c.text)), c.shown);
    }
    // A forward header of many lines declares and defines nothing.
    std::string many = "Процедура А(";
    for (int i = 0; i < 100; ++i) many += (i ? ",\n\tП" : "П") + std::to_string(i);
    EXPECT_EQ(Shown(CrLf(many + ")\nДалее;\nПроцедура А()\nКонецПроцедуры")),
              (std::vector<std::string>{"А 102-103 p @10"}));
}

TEST(ModuleScan, PlaceOfAByteInItsLine) {
    const std::string line = Cp("А = \"x // y\" + Б; // В");
    const std::string continued = Cp("\t|текст\" + Г // Д");
    struct {
        const std::string* line;
        size_t column;
        TextPlace place;
    } cases[] = {
        {&line, 0, TextPlace::Code},          {&line, 4, TextPlace::String},
        {&line, 7, TextPlace::String},        {&line, 11, TextPlace::String},
        {&line, 13, TextPlace::Code},         {&line, 18, TextPlace::Comment},
        {&line, 21, TextPlace::Comment},      {&continued, 1, TextPlace::String},
        {&continued, 3, TextPlace::String},   {&continued, 11, TextPlace::Code},
        {&continued, 15, TextPlace::Comment},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(cp1251::ToUtf8(*c.line) + " @" + std::to_string(c.column));
        EXPECT_EQ(PlaceInLine(*c.line, c.column), c.place);
    }
}

// The index reads modules its own faster way; the views read them through
// the extractor. Both must give the same text and tell the same damage.
TEST(ModuleReader, GivesTheExtractorsTextAndTheLineStarts) {
    const std::string text =
        Cp("А\r\r\rБ\r\nВ\r") + std::string(40, 'x') + "\r\n\r\n" + std::string("y\0z\r\n", 5);
    std::string packed = testing::DeflateRaw(text);
    std::string big;
    for (int i = 0; i < 2000; ++i) big += Cp("Строка ") + std::to_string(i) + (i % 3 ? "\r\n" : "\r\r\n");
    const std::string repetitive(200000, 'a'); // inflates past 128 times its packed size
    struct {
        const char* name;
        std::string bytes;
        bool takeRaw;
        bool failRead;
        uint64_t declared; // 0: the bytes' size
    } cases[] = {
        {"module", packed, false, false, 0},
        {"large module", testing::DeflateRaw(big), false, false, 0},
        {"cut at the last factor", testing::DeflateRaw(repetitive, 9), false, false, 0},
        {"truncated deflate data", packed.substr(0, packed.size() / 2), false, false, 0},
        {"deflate data that fails midway", testing::DeflateWithoutEnd(text, true), false, false, 0},
        {"binary from the first byte", std::string("\x07\x01\x02\x03\x00\x1f\x80\x90", 8), false, false, 0},
        {"not deflate data", text, false, false, 0},
        {"raw stream", text, true, false, 0},
        {"empty", "", false, false, 0},
        {"read fails", packed, false, true, 0},
        {"shorter than declared", packed, false, false, packed.size() + 100},
    };
    ModuleReader reader; // one reader for all: its buffers carry over
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t declared = c.declared ? c.declared : c.bytes.size();
        testing::MemoryStream forExtractor(c.bytes, c.failRead), forReader(c.bytes, c.failRead);
        const mdextract extracted(&forExtractor, static_cast<uint32_t>(declared), c.takeRaw);
        std::string expected(extracted.text.get(), extracted.length);
        expected = expected.substr(0, expected.find('\0'));
        std::string actual;
        std::vector<uint32_t> lines;
        const ModuleReader::Result r = reader.Read(forReader, declared, c.takeRaw, actual, lines);
        EXPECT_EQ(actual, expected);
        EXPECT_EQ(lines, LineStarts(expected));
        EXPECT_EQ(r.bytesRead, extracted.bytesRead);
        EXPECT_EQ(r.readFailed, c.failRead);
        // What the extractor would tell of it, for the check of the modules.
        EXPECT_EQ(r.damage, extracted.damage);
        EXPECT_EQ(r.textBytes, extracted.length);
    }
}

// ---------------------------------------------------------------- patterns

std::vector<std::string> Found(const std::string& utf8Pattern, SearchOptions options,
                               const std::string& utf8Text) {
    const SearchPattern pattern(Cp(utf8Pattern), options);
    EXPECT_TRUE(pattern.Valid()) << pattern.Error();
    const std::string text = Cp(utf8Text);
    std::vector<TextMatch> matches;
    EXPECT_TRUE(pattern.FindAll(text, matches));
    std::vector<std::string> out;
    for (const TextMatch& m : matches)
        out.push_back(std::to_string(m.offset) + ":" + cp1251::ToUtf8(text.substr(m.offset, m.length)));
    return out;
}

using Hits = std::vector<std::string>;

TEST(SearchPattern, FragmentsFoldCyrillicCaseAndKeepWordEdges) {
    const SearchOptions plain{}, word{true, false, false}, exact{false, true, false};
    const std::string text = "Сумма СУММА сумма_1 СуммаДок ДокСумма 1сумма сумма.";
    EXPECT_EQ(Found("сУмМа", plain, text),
              (Hits{"0:Сумма", "6:СУММА", "12:сумма", "20:Сумма", "32:Сумма", "39:сумма", "45:сумма"}));
    EXPECT_EQ(Found("сумма", word, text), (Hits{"0:Сумма", "6:СУММА", "45:сумма"}));
    EXPECT_EQ(Found("Сумма", exact, text), (Hits{"0:Сумма", "20:Сумма", "32:Сумма"}));
    EXPECT_EQ(Found("ёлка", word, "Ёлка ЁЛКА елка ёлками"), (Hits{"0:Ёлка", "5:ЁЛКА"}));
    // An edge that is not a word character joins nothing.
    EXPECT_EQ(Found(" = ", word, "А = Б; В=Г; Д = Е"), (Hits{"1: = ", "13: = "}));
    EXPECT_EQ(Found("(1", word, "Ф(1) Ф(12)"), (Hits{"1:(1"}));
    // Each search starts behind the previous hit.
    EXPECT_EQ(Found("аа", plain, "ааааа"), (Hits{"0:аа", "2:аа"}));
    EXPECT_EQ(Found("", plain, "что угодно"), Hits{});
    EXPECT_EQ(Found("длиннее текста", plain, "текст"), Hits{});
}

// The vector scan against a byte-by-byte reading of the same rules, on random
// texts made of few letters, so that hits and near misses are dense and fall
// on every place of the 16-byte blocks.
TEST(SearchPattern, VectorScanAgreesWithAPlainReading) {
    std::mt19937 rng(7);
    const std::string alphabet = Cp("аАбБ_ ё1Ё");
    for (int round = 0; round < 300; ++round) {
        std::string text(static_cast<size_t>(rng() % 200), ' ');
        for (char& c : text) c = alphabet[rng() % alphabet.size()];
        std::string fragment(1 + rng() % 4, ' ');
        for (char& c : fragment) c = alphabet[rng() % alphabet.size()];
        const SearchOptions options{rng() % 2 == 0, rng() % 2 == 0, false};
        const SearchPattern pattern(fragment, options);
        std::vector<TextMatch> matches;
        pattern.FindAll(text, matches);

        std::vector<TextMatch> expected;
        auto fold = [&](char c) {
            const auto b = static_cast<unsigned char>(c);
            return options.matchCase ? b : cp1251::Lower(b);
        };
        auto word = [](char c) { return cp1251::IsWordChar(static_cast<unsigned char>(c)); };
        for (size_t i = 0; i + fragment.size() <= text.size();) {
            bool same = true;
            for (size_t k = 0; k < fragment.size(); ++k)
                same = same && fold(text[i + k]) == fold(fragment[k]);
            const size_t end = i + fragment.size();
            if (same && options.wholeWord) {
                if (word(fragment.front()) && i > 0 && word(text[i - 1])) same = false;
                if (word(fragment.back()) && end < text.size() && word(text[end])) same = false;
            }
            if (same) {
                expected.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(fragment.size())});
                i = end;
            } else {
                ++i;
            }
        }
        ASSERT_EQ(matches.size(), expected.size()) << round;
        for (size_t k = 0; k < matches.size(); ++k) ASSERT_EQ(matches[k].offset, expected[k].offset) << round;
    }
}

TEST(SearchPattern, RegularExpressionsSeeCyrillicLettersAndLines) {
    const SearchOptions regex{false, false, true}, exact{false, true, true}, word{true, false, true};
    EXPECT_EQ(Found("сумм[аы]", regex, "СУММА Суммы сумм"), (Hits{"0:СУММА", "6:Суммы"}));
    EXPECT_EQ(Found("сумм[аы]", exact, "СУММА Суммы суммы"), (Hits{"12:суммы"}));
    EXPECT_EQ(Found("\\bСумма\\b", regex, "СуммаДок Сумма_1 сумма, Ёсумма"), (Hits{"17:сумма"}));
    EXPECT_EQ(Found("\\w+", regex, "Док_1 №2 ёж"), (Hits{"0:Док_1", "7:2", "9:ёж"}));
    EXPECT_EQ(Found("ё", regex, "ЕЁеё"), (Hits{"1:Ё", "3:ё"}));
    // Offsets stay bytes of the code page after three-byte characters (№, €).
    EXPECT_EQ(Found("б+", regex, "№€аб ббб"), (Hits{"3:б", "5:ббб"}));
    EXPECT_EQ(Found("^Если.*$", regex, "Если А Тогда\r\n  Если Б\r\nЕсли В"),
              (Hits{"0:Если А Тогда", "24:Если В"}));
    // A match stays within one line: \s and a negated class take no break,
    // and every kind of break bounds "^" and "$".
    EXPECT_EQ(Found("^\\s*Процедура\\s+\\w+", regex, "А;\r\n\r\n Процедура П()"), (Hits{"6: Процедура П"}));
    EXPECT_EQ(Found("^\\s*КонецЕсли\\s*;\\s*$", regex, "\tКонецЕсли;\r\n\tКонецЕсли;\r\n"),
              (Hits{"0:\tКонецЕсли;", "13:\tКонецЕсли;"}));
    EXPECT_EQ(Found("[^;]+", regex, "а;\r\nб"), (Hits{"0:а", "4:б"}));
    EXPECT_EQ(Found("а$", regex, "а\nа\rа\r\n"), (Hits{"0:а", "2:а", "4:а"}));
    EXPECT_EQ(Found("сумма|итог", word, "Сумма СуммаИтог итог,итоги"), (Hits{"0:Сумма", "16:итог"}));
    // A match is never empty.
    EXPECT_EQ(Found("x*", regex, "axxb"), (Hits{"1:xx"}));
}

TEST(SearchPattern, ABadExpressionSaysWhereItIsWrong) {
    struct {
        const char* pattern;
        int position; // 0-based character
    } cases[] = {
        {"Сумма(", 6},
        {"[ая", 3},
        {"а{2,1}", 5},
        {"(?<имя", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const SearchPattern pattern(Cp(c.pattern), {false, false, true});
        EXPECT_FALSE(pattern.Valid());
        EXPECT_EQ(pattern.ErrorPosition(), c.position);
        EXPECT_NE(pattern.Error().find("позиции " + std::to_string(c.position + 1)), std::string::npos)
            << pattern.Error();
        std::vector<TextMatch> matches;
        EXPECT_FALSE(pattern.FindAll(Cp("Сумма("), matches));
        EXPECT_TRUE(matches.empty());
    }
}

// A hostile expression stops the whole search, which says where; so does a
// spent budget of time (none here, so that the outcome is certain).
TEST(SearchPattern, ARunawayExpressionStopsTheSearchAndSaysWhere) {
    const std::string text = "ac\r\n" + std::string(1 << 20, 'a') + "\r\nac\r\n";
    const std::unique_ptr<ConfigIndex> index = ConfigIndex::FromReport("r.ert", text);
    struct {
        const char* name;
        const char* pattern;
        std::chrono::milliseconds time;
        size_t hits;
        const char* limit;
    } cases[] = {
        {"too complex", "((((((a*)*)*)*)*)*)*c", SearchBudget::kDefaultTime, 1,
         "поиск остановлен: регулярное выражение слишком сложно для строки 2 модуля report (Внешний отчет "
         "r.ert — Модуль отчета)"},
        {"out of time", "c", std::chrono::milliseconds(0), 0,
         "поиск остановлен: регулярное выражение ищется дольше 0 с, строка 1 модуля report"},
        {"a plain pattern has no bound", "c", std::chrono::milliseconds(0), 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchPattern pattern(c.pattern, {false, true, *c.limit != 0});
        SearchResults results;
        const SearchSummary summary = SearchIndex(*index, pattern, kScopeAll, results, {}, 0, c.time);
        EXPECT_EQ(summary.hits, c.hits);
        EXPECT_EQ(summary.limit.substr(0, std::string_view(c.limit).size()), c.limit);
        EXPECT_EQ(summary.limit.empty(), *c.limit == 0);
    }
    std::vector<TextMatch> matches;
    std::string error;
    EXPECT_FALSE(SearchPattern("((((((a*)*)*)*)*)*)*c", {false, true, true}).FindAll(text, matches, &error));
    EXPECT_EQ(error, "регулярное выражение слишком сложно");
}

// ---------------------------------------------------------------- a configuration

const char* const kMetadata = "{\"MainDataContDef\",\"\",\r\n"
                              "{\"SbCnts\",{\"35\",\"Товары\",\"\",{\"Form\",{\"36\",\"ФормаСписка\"}}}},\r\n"
                              "{\"Documents\",{\"40\",\"Приход\"}},\r\n"
                              "{\"ReportList\",{\"50\",\"Сломанный\"},{\"51\",\"Несжатый\"}}\r\n"
                              "}\r\n";

const char* const kGlobal = "Процедура Сообщение(Текст) Экспорт\n"            // 1
                            "\tЕсли Текст <> \"\" Тогда\n"                    // 2
                            "\t\tДля Н = 1 По 3 Цикл\n"                       // 3
                            "\t\t\tСообщить(Текст); // СУММА в комментарии\n" // 4
                            "\t\tКонецЦикла;\n"                               // 5
                            "\tКонецЕсли;\n"                                  // 6
                            "КонецПроцедуры\n"                                // 7
                            "\n"                                              // 8
                            "Функция Сумма(А, Б) Экспорт\n"                   // 9
                            "\tВозврат А + Б;\n"                              // 10
                            "КонецФункции\n"                                  // 11
                            "\n"                                              // 12
                            "Процедура Внутренняя()\n"                        // 13
                            "\tСообщение(\"Сумма\");\n"                       // 14
                            "КонецПроцедуры\n";                               // 15

const char* const kItemForm = "Процедура ПриОткрытии()\n"                                            // 1
                              "\tИтог = Сумма(1, 2); Сообщение(\"Открыт: Сумма\"); // Сумма(3, 4)\n" // 2
                              "\tСообщ = \"Сумма(5)\";\n"                                            // 3
                              "\tЁлка = СУММА(ЁЛКА, 1);\n"                                           // 4
                              "\tОбъект.Сумма(1);\n"                                                 // 5
                              "КонецПроцедуры\n";                                                    // 6

const char* const kListForm = "Процедура Сумма(Х)\n" // 1: its own Сумма
                              "\tСообщение(Х);\n"    // 2
                              "КонецПроцедуры\n"     // 3
                              "Сумма(1);\n";         // 4

const char* const kDocument = "Процедура ОбработкаПроведения()\n"
                              "\tЕсли Проведен() = 1 Тогда\n"
                              "\t\tСумма(СуммаДок, 1);\n"
                              "\tКонецЕсли;\n"
                              "КонецПроцедуры\n";

FakeElement FakeConfiguration() {
    FakeElement root;
    AddFakeStream(root, "Metadata/Main MetaData Stream", testing::MetadataStreamBytes(Cp(kMetadata)));
    auto module = [&](const std::string& path, const char* text) {
        AddFakeStream(root, path + "/MD Programm text", testing::DeflateRaw(CrLf(text)));
    };
    module("TypedText/ModuleText_Number1", kGlobal);
    module("Subconto/Subconto_Number35/WorkBook", kItemForm);
    module("SubFolder/SubFolder_Number35/WorkBook", "// Группа: сумма\n");
    module("Subconto/Subconto_Number36/WorkBook", kListForm);
    module("TypedText/Transact_Number40", kDocument);
    // A description is help text: the header in it defines nothing.
    AddFakeStream(root, "TypedText/UserHelp_Number40/MD Programm text",
                  Cp("Справка: сумма(документа).\r\nПроцедура ВСправке()\r\nКонецПроцедуры"));
    module("Report/Report_Number50/WorkBook", "Сумма = 1;\n");
    AddFakeStream(root, "Report/Report_Number51/WorkBook/MD Programm text", Cp("Сумма = 2;\r\n"));
    return root;
}

struct Opened {
    MDObTree tree;
    CaptionTree captions;
    std::unique_ptr<ConfigIndex> index;
};

std::unique_ptr<Opened> OpenIndex(FakeElement root, const IndexBuildOptions& options = {}) {
    auto opened = std::make_unique<Opened>();
    opened->tree.Open(testing::OpenFake(std::move(root)), "/fake/1cv7.md", &opened->captions);
    opened->index = ConfigIndex::Build(opened->tree, options);
    return opened;
}

FakeElement WithBrokenModule() {
    FakeElement root = FakeConfiguration();
    for (FakeElement& folder : root.children)
        if (folder.name == testing::Name("Report"))
            for (FakeElement& object : folder.children)
                if (object.name == testing::Name("Report_Number50"))
                    object.children[0].children[0].failRead = true;
    return root;
}

TEST(ConfigIndex, ReadsEveryModuleAndListsTheUnreadable) {
    auto opened = OpenIndex(WithBrokenModule());
    ASSERT_TRUE(opened->index);
    const auto& modules = opened->index->Modules();
    std::vector<std::string> shown;
    for (const IndexedModule& m : modules)
        shown.push_back(m.address + " " + cp1251::ToUtf8(m.Title()) + " " +
                        std::to_string(m.procedures.size()) + " " + DescribeProblem(m));
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "global Глобальный модуль 3 ",
                         "35/form Справочник Товары — Модуль формы 1 ",
                         "35/groupform Справочник Товары — Модуль формы гр. 0 ",
                         "36/form Справочник Товары.ФормаСписка — Модуль формы 1 ",
                         "40/document Документ Приход — Модуль документа 1 ",
                         "40/description Документ Приход — Описание 0 ",
                         "50/form Отчет Сломанный — Модуль формы 0 поток не читается (прочитано 14 из "
                         "14 байт), текст не получен",
                         "51/form Отчет Несжатый — Модуль формы 0 сжатые данные повреждены, текст взят "
                         "как есть (12 байт)",
                     }));
    EXPECT_EQ(opened->index->GlobalModule(), 0);
    EXPECT_TRUE(modules[6].Unread());
    EXPECT_FALSE(modules[7].Unread());
    EXPECT_EQ(modules[0].text, CrLf(kGlobal));
    EXPECT_EQ(opened->index->FindModule("36/form"), 3);
    // The index holds the texts and little more.
    EXPECT_LE(opened->index->MemoryBytes(), 2 * opened->index->TextBytes() + 16384);
}

// ---------------------------------------------------------------- dialogs

// A dialog stream's list with one button per formula (UTF-8 in, code page
// 1251 out).
std::string DialogList(const std::vector<std::string>& formulas) {
    std::string list = "{{\"Form\",\"\",\"\",\"\"}";
    for (size_t i = 0; i < formulas.size(); ++i)
        list +=
            ",{\"Button\",\"\",\"\",\"" + formulas[i] + "\",0,0,1,1,\"Кнопка" + std::to_string(i + 1) + "\"}";
    return Cp(list + "}");
}

// Each module's dialog: its buttons' formulas, or its problem; "-" for none.
std::vector<std::string> Dialogs(const ConfigIndex& index) {
    std::vector<std::string> shown;
    for (const IndexedModule& m : index.Modules()) {
        std::string line = m.address + " ";
        if (!m.dialog) {
            shown.push_back(line + "-");
            continue;
        }
        for (const DialogControl& c : m.dialog->controls)
            line += cp1251::ToUtf8(c.identifier + "=" + c.formula) + " ";
        shown.push_back(line + m.dialog->problem);
    }
    return shown;
}

TEST(ConfigIndex, CarriesTheDialogOfEachForm) {
    FakeElement root = WithBrokenModule();
    auto dialog = [&](const std::string& storage, std::string bytes) -> FakeElement& {
        return AddFakeStream(root, storage + "/Dialog Stream", std::move(bytes));
    };
    dialog("Subconto/Subconto_Number35/WorkBook",
           testing::DeflateRaw(testing::MetadataStreamBytes(DialogList({"ПриОткрытии()", "#Закрыть"}))));
    dialog("Subconto/Subconto_Number36/WorkBook", "\x03\x01x" + DialogList({"Сумма(1)"}));
    dialog("Report/Report_Number51/WorkBook", DialogList({"А()"})).failRead = true;
    dialog("TypedText/Transact_Number40", DialogList({"НеФорма()"})); // no form's storage
    AddFakeStorage(root, "SubFolder/SubFolder_Number35/WorkBook/Dialog Stream");
    // Forms that no metadata object shows are read for the check alone,
    // their dialogs with them, on several threads.
    for (int n = 100; n < 140; ++n) {
        const std::string folder = "Subconto/Subconto_Number" + std::to_string(n) + "/WorkBook";
        AddFakeStream(root, folder + "/MD Programm text", testing::DeflateRaw(CrLf(kItemForm)));
        dialog(folder, DialogList({"Ф()"}));
    }
    const std::vector<std::string> expected = {
        "global -",       "35/form Кнопка1=ПриОткрытии() Кнопка2=#Закрыть ",
        "35/groupform -", "36/form Кнопка1=Сумма(1) ",
        "40/document -",  "40/description -",
        "50/form -",      "51/form поток Dialog Stream не читается",
    };
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        MDObTree tree;
        CaptionTree captions;
        tree.Open(testing::OpenFake(root), "/fake/1cv7.md", &captions);
        std::vector<Damage> damage;
        const std::unique_ptr<ConfigIndex> index =
            ConfigIndex::Build(tree, {.threads = threads, .stop = {}, .progress = {}}, &damage);
        ASSERT_TRUE(index);
        EXPECT_EQ(Dialogs(*index), expected);
        // The dialogs are counted in the index's memory (the models, which
        // the formulas make differ, aside).
        const auto without = OpenIndex(WithBrokenModule());
        auto models = [](const ConfigIndex& i) {
            size_t bytes = 0;
            for (const IndexedModule& m : i.Modules())
                if (m.model) bytes += m.model->MemoryBytes();
            return bytes;
        };
        size_t dialogBytes = 0;
        for (const IndexedModule& m : index->Modules())
            if (m.dialog) dialogBytes += m.dialog->MemoryBytes();
        EXPECT_EQ(index->MemoryBytes() - models(*index),
                  without->index->MemoryBytes() - models(*without->index) + dialogBytes);
    }
}

TEST(ConfigIndex, AnExternalReportCarriesTheDialogOfItsRoot) {
    const std::string text = CrLf("Процедура Сформировать()\nКонецПроцедуры\n");
    const std::string list = DialogList({"Сформировать()"});
    struct {
        const char* name;
        std::function<void(FakeElement&)> add;
        std::optional<std::string> bytes;
    } cases[] = {
        {"plain", [&](FakeElement& r) { AddFakeStream(r, "Dialog Stream", list); }, list},
        {"packed", [&](FakeElement& r) { AddFakeStream(r, "Dialog Stream", testing::DeflateRaw(list)); },
         list},
        {"none", [](FakeElement&) {}, std::nullopt},
        {"deeper down only", [&](FakeElement& r) { AddFakeStream(r, "Dialog/Dialog Stream", list); },
         std::nullopt},
        {"a storage", [](FakeElement& r) { AddFakeStorage(r, "Dialog Stream/x"); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeElement root;
        c.add(root);
        AddFakeStream(root, "MD Programm text", testing::DeflateRaw(text));
        std::optional<std::string> dialog;
        EXPECT_EQ(ReadExternalReportModule(testing::OpenFake(root), "r.ert", nullptr, &dialog), text);
        EXPECT_EQ(dialog, c.bytes);
        const auto index = ConfigIndex::FromReport("r.ert", text, ReportDialog(dialog));
        ASSERT_EQ(index->Modules().size(), 1u);
        EXPECT_EQ(Dialogs(*index)[0], c.bytes ? "report Кнопка1=Сформировать() " : "report -");
    }
}

TEST(ConfigIndex, TheSamplesCarryTheirDialogs) {
    // Each form with a dialog: its controls' identifiers, "^" before a
    // column, "=formula" when it has one.
    auto controls = [](const IndexedModule& m) {
        std::string line = m.address + ":";
        for (const DialogControl& c : m.dialog->controls)
            line += " " + std::string(c.parent >= 0 ? "^" : "") + c.identifier +
                    (c.formula.empty() ? "" : "=" + c.formula);
        return cp1251::ToUtf8(line) + (m.dialog->problem.empty() ? "" : " | " + m.dialog->problem);
    };
    std::vector<std::string> shown;
    for (const char* file : {"1cv7.md", "report.ert"}) {
        const IndexOpening opening = ConfigIndex::OpenAndBuild(std::string(KESTA_SAMPLES) + "/" + file);
        ASSERT_TRUE(opening.index) << file;
        for (const IndexedModule& m : opening.index->Modules())
            if (m.dialog) shown.push_back(controls(m));
    }
    EXPECT_EQ(
        shown,
        (std::vector<std::string>{
            "25/form: НадписьНаименование Наименование НадписьАртикул Артикул ЕдиницаИзмерения "
            "ЦенаЗакупки=ПриИзмененииЦены() ЦенаПродажи=ПриИзмененииЦены() НадписьНаценка "
            "КнопкаНаценка=УстановитьНаценку() КнопкаОК=#Записать Закрыть КнопкаОтмена=#Закрыть",
            "40/form: НадписьНомер НомерДок НадписьОт ДатаДок НадписьСклад Склад=ПриВыбореСклада() "
            "КнопкаВыбратьСклад=Выбрать(\"Склад\", Склад) НадписьПоставщик Поставщик ВидОплаты "
            "ТабличнаяЧасть ^Товар=ПриВыбореТовара() ^Количество=ПересчитатьСумму() "
            "^Цена=ПересчитатьСумму() ^Сумма=ПересчитатьЦену() НадписьИтог КнопкаСвернуть=СвернутьСтроки() "
            "КнопкаПечать=Печать() КнопкаОК=#Записать Закрыть КнопкаЗакрыть=#Закрыть",
            "report: НадписьПояснение КнопкаСформировать=Сформировать() КнопкаЗакрыть=#Закрыть",
        }));
}

// ---------------------------------------------------------------- the module check

// Every field of each entry, so that any difference shows.
std::vector<std::string> Fields(const std::vector<Damage>& list, size_t from = 0) {
    std::vector<std::string> out;
    for (size_t i = from; i < list.size(); ++i) {
        const Damage& d = list[i];
        out.push_back(DescribeDamage(d) + " |" + std::to_string(static_cast<int>(d.kind)) + " " + d.module +
                      " " + std::to_string(d.size) + " " + std::to_string(d.bytesRead) + " " +
                      std::to_string(d.textBytes) + " " + std::to_string(d.limit) + " " + d.detail);
    }
    return out;
}

// The fake configuration with a module of each kind of damage, among many
// modules that no metadata object shows (read for the check alone).
FakeElement WithDamagedModules() {
    FakeElement root = WithBrokenModule();
    const std::string text = CrLf(kItemForm);
    auto put = [&](const std::string& path, std::string bytes) {
        AddFakeStream(root, path + "/MD Programm text", std::move(bytes));
    };
    for (int n = 100; n < 140; ++n) {
        const std::string folder = "Subconto/Subconto_Number" + std::to_string(n) + "/WorkBook";
        switch (n % 5) {
        case 0: put(folder, testing::DeflateWithoutEnd(text, true)); break;             // fails midway
        case 1: put(folder, testing::DeflateWithoutEnd(text, false)); break;            // ends early
        case 2: put(folder, std::string("\x07\x01\x02\x03\x00\x1f\x80\x90", 8)); break; // no deflate at all
        default: put(folder, testing::DeflateRaw(text)); break;
        }
    }
    AddFakeStorage(root, "Subconto/Subconto_Number141/WorkBook/MD Programm text");
    return root;
}

std::vector<std::string> CheckedByTheTree(FakeElement root) {
    MDObTree tree;
    CaptionTree captions;
    tree.Open(testing::OpenFake(std::move(root)), "/fake/1cv7.md", &captions);
    const size_t walked = tree.damage.size();
    tree.CheckModules();
    return Fields(tree.damage, walked);
}

TEST(ConfigIndex, ChecksTheModulesAsTheTreeDoesFromItsOneReading) {
    const std::vector<std::string> expected = CheckedByTheTree(WithDamagedModules());
    ASSERT_GE(expected.size(), 26u); // 24 damaged, the unreadable one, the storage
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        size_t reads = 0;
        IndexBuildOptions options;
        options.threads = threads;
        options.progress = [&](size_t, size_t) { ++reads; };
        MDObTree tree;
        CaptionTree captions;
        tree.Open(testing::OpenFake(WithDamagedModules()), "/fake/1cv7.md", &captions);
        std::vector<Damage> checked;
        const auto index = ConfigIndex::Build(tree, options, &checked);
        ASSERT_TRUE(index);
        EXPECT_EQ(Fields(checked), expected);
        // The shown modules and the 40 unshown streams, each read once.
        EXPECT_EQ(reads, index->Modules().size() + 40);
        EXPECT_EQ(index->Modules().size(), 8u);
    }
}

TEST(ConfigIndex, OpeningAFileChecksItsModulesAsTheTreeDoes) {
    using testing::Harm;
    for (const Harm harm :
         {Harm::None, Harm::UnreadableStream, Harm::BadCompressedData, Harm::BrokenCompressedData,
          Harm::CompressedDataEndsEarly, Harm::UnreachableElement, Harm::OtherType, Harm::NumberOutOfRange,
          Harm::MetadataUnreadable, Harm::GlobalUnreadable, Harm::MetadataCutOff}) {
        SCOPED_TRACE(static_cast<int>(harm));
        const std::string file = testing::WriteDamagedConfiguration(testing::MakeTempDir(), harm);
        MDObTree tree;
        tree.Open(file, nullptr);
        const size_t walked = tree.damage.size();
        tree.CheckModules();
        const IndexOpening opening = ConfigIndex::OpenAndBuild(file);
        EXPECT_TRUE(opening.modulesChecked);
        EXPECT_EQ(Fields(opening.moduleDamage), Fields(tree.damage, walked));
        // A configuration whose metadata is lost is indexed by its storages' names.
        EXPECT_TRUE(opening.index);
    }
}

std::vector<std::string> Describe(const ConfigIndex& index, const SearchResults& results,
                                  bool labels = true) {
    std::vector<std::string> out;
    for (const auto& [m, hits] : results.modules) {
        const IndexedModule& module = index.Modules()[m];
        for (const SearchHit& h : hits) {
            std::string row = module.address + ":" + std::to_string(h.line) + ":" +
                              std::to_string(h.offset - module.lineStarts[h.line - 1]) + " ";
            row += h.procedure < 0 ? "-" : cp1251::ToUtf8(module.procedures[h.procedure].name);
            if (labels) row += " " + cp1251::ToUtf8(index.LabelsAt(m, h.offset));
            out.push_back(row);
        }
    }
    return out;
}

TEST(ConfigIndex, SearchFindsHitsInEveryKindOfModule) {
    auto opened = OpenIndex(WithBrokenModule());
    const ConfigIndex& index = *opened->index;
    const SearchPattern pattern(Cp("сумма"), {true, false, false});
    SearchResults results;
    const SearchSummary summary = SearchIndex(index, pattern, kScopeAll, results);
    EXPECT_EQ(Describe(index, results),
              (std::vector<std::string>{
                  "global:4:23 Сообщение 1i_2с_", "global:9:8 Сумма ", "global:14:12 Внутренняя ",
                  "35/form:2:8 ПриОткрытии ", "35/form:2:40 ПриОткрытии ", "35/form:2:52 ПриОткрытии ",
                  "35/form:3:10 ПриОткрытии ", "35/form:4:8 ПриОткрытии ", "35/form:5:8 ПриОткрытии ",
                  "35/groupform:1:11 - ", "36/form:1:10 Сумма ", "36/form:4:0 - ",
                  "40/document:3:2 ОбработкаПроведения 1i_", "40/description:1:9 - ", "51/form:1:0 - "}));
    EXPECT_EQ(summary.hits, 15u);
    EXPECT_EQ(summary.modulesWithHits, 7u);
    ASSERT_EQ(summary.skipped.size(), 1u);
    EXPECT_EQ(index.Modules()[summary.skipped[0].first].address, "50/form");

    struct {
        unsigned scope;
        std::vector<std::string> modules;
    } scopes[] = {
        {kScopeGlobal, {"global"}},
        {kScopeForms, {"35/form", "35/groupform", "36/form", "51/form"}},
        {kScopeObjects, {"40/document"}},
        {kScopeDescriptions, {"40/description"}},
        {kScopeGlobal | kScopeObjects, {"global", "40/document"}},
    };
    for (const auto& s : scopes) {
        SCOPED_TRACE(s.scope);
        SearchResults scoped;
        SearchIndex(index, pattern, s.scope, scoped);
        std::vector<std::string> modules;
        for (const auto& [m, hits] : scoped.modules) modules.push_back(index.Modules()[m].address);
        EXPECT_EQ(modules, s.modules);
    }
}

TEST(ConfigIndex, HitsStandWhereTheSchemaShowsThem) {
    auto opened = OpenIndex(FakeConfiguration());
    const ConfigIndex& index = *opened->index;
    for (size_t m = 0; m < index.Modules().size(); ++m) {
        const IndexedModule& module = index.Modules()[m];
        for (int gap : {3, 15}) {
            const auto schema = index.SchemaOf(m, gap);
            const std::string& text = schema->Get().text;
            // Every non-blank byte of the module is shown as itself, and the
            // schema's position leads back to it.
            for (uint32_t offset = 0; offset < module.text.size(); ++offset) {
                const char c = module.text[offset];
                if (CodCursor::IsWhite(static_cast<unsigned char>(c))) continue;
                const ModuleSchema::Place place = schema->PlaceOf(module, offset);
                ASSERT_GE(place.position, 0) << module.address << " @" << offset;
                ASSERT_EQ(text[static_cast<size_t>(place.position)], c) << module.address << " @" << offset;
                ASSERT_EQ(schema->OffsetOf(module, place.position), offset) << module.address;
            }
        }
    }
    // Labels and a position past the labels and the gap.
    const IndexedModule& global = index.Modules()[0];
    const auto schema = index.SchemaOf(0, 3);
    const uint32_t offset = global.lineStarts[3] + 3; // "Сообщить" on line 4
    const ModuleSchema::Place place = schema->PlaceOf(global, offset);
    EXPECT_EQ(place.labels, "1i_2\xF1_");
    EXPECT_EQ(schema->Get().text.substr(static_cast<size_t>(place.position) - 9, 17),
              Cp("1i_2с_   Сообщить"));
}

TEST(ConfigIndex, DefinitionsAreLocalFirstThenExportedGlobal) {
    auto opened = OpenIndex(FakeConfiguration());
    const ConfigIndex& index = *opened->index;
    auto where = [&](const std::vector<Definition>& found) {
        std::vector<std::string> out;
        for (const Definition& d : found)
            out.push_back(index.Modules()[d.module].address + ":" + std::to_string(index.Procedure(d).line));
        return out;
    };
    const size_t itemForm = 1, listForm = 3;
    using Places = std::vector<std::string>;
    EXPECT_EQ(where(index.FindDefinitions(itemForm, Cp("СУММА"))), Places{"global:9"});
    EXPECT_EQ(where(index.FindDefinitions(listForm, Cp("сумма"))), Places{"36/form:1"});
    EXPECT_EQ(where(index.FindDefinitions(itemForm, Cp("ПриОткрытии"))), Places{"35/form:1"});
    // Not exported: out of reach from other modules.
    EXPECT_EQ(where(index.FindDefinitions(itemForm, Cp("Внутренняя"))), Places{});
    EXPECT_EQ(where(index.FindDefinitions(0, Cp("Внутренняя"))), Places{"global:13"});
    EXPECT_EQ(where(index.FindDefinitions(itemForm, Cp("Нет"))), Places{});
    EXPECT_EQ(where(index.AllDefinitions(Cp("Сумма"))), (Places{"global:9", "36/form:1"}));

    // The word under the cursor.
    const std::string line = Cp("А = Сумма(1);");
    size_t start = 0;
    EXPECT_EQ(WordAt(line, 6, &start), Cp("Сумма"));
    EXPECT_EQ(start, 4u);
    EXPECT_EQ(WordAt(line, 9), Cp("Сумма"));
    EXPECT_EQ(WordAt(line, 2), "");
}

TEST(ConfigIndex, UsagesAreCallsOutsideCommentsAndStrings) {
    auto opened = OpenIndex(FakeConfiguration());
    const ConfigIndex& index = *opened->index;
    auto usages = [&](size_t from, const char* name) {
        SearchResults results;
        FindUsages(index, index.FindDefinitions(from, Cp(name)), results);
        return Describe(index, results, false);
    };
    using Rows = std::vector<std::string>;
    // The exported global function: every module but the one with its own
    // Сумма; not in comments, strings, headers nor after a '.'.
    EXPECT_EQ(usages(1, "Сумма"), (Rows{"35/form:2:8 ПриОткрытии", "35/form:4:8 ПриОткрытии",
                                        "40/document:3:2 ОбработкаПроведения"}));
    // The list form's own procedure: that module alone.
    EXPECT_EQ(usages(3, "Сумма"), (Rows{"36/form:4:0 -"}));
    EXPECT_EQ(usages(0, "Сообщение"),
              (Rows{"global:14:1 Внутренняя", "35/form:2:21 ПриОткрытии", "36/form:2:1 Сумма"}));
    EXPECT_EQ(usages(0, "Внутренняя"), Rows{});
}

// A long line cut into many pieces, each with a call: every hit found, its
// place in the schema found, each without walking the line again.
TEST(ConfigIndex, ALongLineOfManyCalls) {
    constexpr int kCalls = 200000;
    std::string text = Cp("Процедура Ф()\r\nКонецПроцедуры\r\nЕсли 1 Тогда ");
    for (int i = 0; i < kCalls; ++i) text += Cp("Ф(); ");
    text += Cp("// Ф();\r\nКонецЕсли;\r\n");
    auto index = ConfigIndex::FromReport("long.ert", text);
    SearchResults results;
    const SearchSummary summary = FindUsages(*index, index->FindDefinitions(0, Cp("ф")), results);
    EXPECT_EQ(summary.hits, static_cast<size_t>(kCalls));
    const IndexedModule& module = index->Modules()[0];
    const auto schema = index->SchemaOf(0, 3);
    const std::vector<SearchHit>& hits = results.modules.at(0).second;
    for (const SearchHit& hit : hits) {
        ASSERT_EQ(hit.line, 3u);
        const ModuleSchema::Place place = schema->PlaceOf(module, hit.offset);
        // The first call shares its piece with the condition's opening.
        ASSERT_EQ(place.labels, &hit == &hits.front() ? "" : "1i_");
        ASSERT_EQ(schema->Get().text[static_cast<size_t>(place.position)], Cp("Ф")[0]);
    }
}

TEST(ConfigIndex, ResultsComeInIndexOrderAndAStopEndsThem) {
    // Many modules, so that the threads really share the work.
    FakeElement root;
    std::string metadata = "{\"MainDataContDef\",\"\",{\"ReportList\"";
    for (int n = 2; n < 202; ++n) {
        metadata += ",{\"" + std::to_string(n) + "\",\"R" + std::to_string(n) + "\"}";
        AddFakeStream(
            root, "Report/Report_Number" + std::to_string(n) + "/WorkBook/MD Programm text",
            testing::DeflateRaw(CrLf(std::string(static_cast<size_t>(n % 7), '\n') + "Итог = 1;\n")));
    }
    metadata += "}}";
    AddFakeStream(root, "Metadata/Main MetaData Stream", testing::MetadataStreamBytes(metadata));
    std::vector<size_t> progress;
    std::mutex mutex;
    IndexBuildOptions options;
    options.threads = 4;
    options.progress = [&](size_t done, size_t total) {
        std::lock_guard lock(mutex);
        EXPECT_EQ(total, 200u);
        progress.push_back(done);
    };
    auto opened = OpenIndex(root, options);
    ASSERT_TRUE(opened->index);
    ASSERT_EQ(progress.size(), 200u);
    for (size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i], i + 1);

    const SearchPattern pattern(Cp("итог"), {true, false, false});
    SearchResults all;
    EXPECT_EQ(SearchIndex(*opened->index, pattern, kScopeAll, all, {}, 4).hits, 200u);
    for (size_t i = 0; i < all.modules.size(); ++i) {
        EXPECT_EQ(all.modules[i].first, i);
        EXPECT_EQ(all.modules[i].second[0].line, static_cast<uint32_t>((i + 2) % 7 + 1));
    }

    // A sink that asks for a stop after the first module.
    struct Stopping : SearchResults {
        std::stop_source source;
        void ModuleHits(size_t module, std::vector<SearchHit> hits) override {
            SearchResults::ModuleHits(module, std::move(hits));
            source.request_stop();
        }
    } stopping;
    const SearchSummary summary =
        SearchIndex(*opened->index, pattern, kScopeAll, stopping, stopping.source.get_token(), 4);
    EXPECT_TRUE(summary.stopped);
    EXPECT_LT(stopping.modules.size(), 200u);

    // A build asked to stop gives nothing.
    std::stop_source stopped;
    stopped.request_stop();
    IndexBuildOptions stopOptions;
    stopOptions.stop = stopped.get_token();
    EXPECT_EQ(OpenIndex(root, stopOptions)->index, nullptr);
}

} // namespace
} // namespace kesta
