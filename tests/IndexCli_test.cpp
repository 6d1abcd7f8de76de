// kesta-cli search, procs and usages on a generated configuration and an
// external report: outputs, grep's exit codes, a module that cannot be read.
#include "index/ConfigIndex.h"
#include "platform/Cp1251.h"

#include "CompoundWriter.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace kesta {
namespace {

using testing::Cp;
using testing::ProcessResult;

const char* const kMetadata = "{\"MainDataContDef\",\"\",\r\n"
                              "{\"SbCnts\",{\"35\",\"Товары\"}},\r\n"
                              "{\"Documents\",{\"40\",\"Приход\"}},\r\n"
                              "{\"ReportList\",{\"50\",\"Сломанный\"}}\r\n"
                              "}\r\n";

const char* const kGlobal = "Функция ЦенаТовара(Товар) Экспорт\n"
                            "\tЕсли Товар.Выбран() = 1 Тогда\n"
                            "\t\tВозврат Товар.Цена; // цена из справочника\n"
                            "\tКонецЕсли;\n"
                            "\tВозврат 0;\n"
                            "КонецФункции\n"
                            "Процедура Служебная()\n"
                            "КонецПроцедуры\n";

const char* const kForm = "Процедура ПриВыбореТовара(Товар)\n"
                          "\tДля Н = 1 По 2 Цикл\n"
                          "\t\tЦена = ЦенаТовара(Товар); Сообщить(\"ЦенаТовара(\" + Цена);\n"
                          "\tКонецЦикла;\n"
                          "КонецПроцедуры\n";

const char* const kDocument = "Процедура ОбработкаПроведения()\n"
                              "\t// ЦенаТовара(Товар) здесь не нужна\n"
                              "\tСумма = ЦЕНАТОВАРА(Товар) * 2;\n"
                              "КонецПроцедуры\n";

std::string WriteConfiguration(const std::string& dir, bool withBrokenModule) {
    testing::CompoundWriter writer;
    writer.AddStream("Metadata/Main MetaData Stream", testing::MetadataStreamBytes(Cp(kMetadata)));
    auto module = [&](const std::string& path, const char* text) {
        writer.AddStream(path + "/MD Programm text", testing::DeflateRaw(testing::Cp1251WithCrLf(text)));
    };
    module("TypedText/ModuleText_Number1", kGlobal);
    module("Subconto/Subconto_Number35/WorkBook", kForm);
    module("TypedText/Transact_Number40", kDocument);
    writer.AddStream("TypedText/UserHelp_Number40/MD Programm text",
                     Cp("Цена товара берется из справочника"));
    // A storage where the module's stream should be: listed, never read.
    if (withBrokenModule) writer.AddStorage("Report/Report_Number50/WorkBook/MD Programm text");
    const std::string file = dir + "/1cv7.md";
    std::string error;
    EXPECT_TRUE(writer.Write(file, &error)) << error;
    return file;
}

ProcessResult Cli(const std::vector<std::string>& args) { return testing::RunProgram(KESTA_CLI, args); }

TEST(IndexCli, SearchPrintsAddressLineLabelsAndText) {
    const std::string file = WriteConfiguration(testing::MakeTempDir(), false);
    ProcessResult r = Cli({"search", file, "цена"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "global:1: Функция ЦенаТовара(Товар) Экспорт\n"
                     "global:3: 1i_ Возврат Товар.Цена; // цена из справочника\n"
                     "global:3: 1i_ Возврат Товар.Цена; // цена из справочника\n"
                     "35/form:3: 1с_ Цена = ЦенаТовара(Товар); Сообщить(\"ЦенаТовара(\" + Цена);\n"
                     "35/form:3: 1с_ Цена = ЦенаТовара(Товар); Сообщить(\"ЦенаТовара(\" + Цена);\n"
                     "35/form:3: 1с_ Цена = ЦенаТовара(Товар); Сообщить(\"ЦенаТовара(\" + Цена);\n"
                     "35/form:3: 1с_ Цена = ЦенаТовара(Товар); Сообщить(\"ЦенаТовара(\" + Цена);\n"
                     "40/document:2: // ЦенаТовара(Товар) здесь не нужна\n"
                     "40/document:3: Сумма = ЦЕНАТОВАРА(Товар) * 2;\n"
                     "40/description:1: Цена товара берется из справочника\n");

    r = Cli({"search", "--word", "--scope", "forms,objects", file, "ЦЕНА"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "35/form:3: 1с_ Цена = ЦенаТовара(Товар); Сообщить(\"ЦенаТовара(\" + Цена);\n"
                     "35/form:3: 1с_ Цена = ЦенаТовара(Товар); Сообщить(\"ЦенаТовара(\" + Цена);\n");

    r = Cli({"search", "--regex", "--case", file, "^\\s*Возврат\\s+\\d"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "global:5: Возврат 0;\n");

    r = Cli({"search", "--json", "--scope", "global", file, "Возврат 0"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("{\"address\": \"global\", \"module\": \"Глобальный модуль\", \"line\": 5, "
                         "\"column\": 2, \"length\": 9, \"procedure\": \"ЦенаТовара\", \"labels\": \"\", "
                         "\"text\": \"\\tВозврат 0;\"}"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"hits_count\": 1"), std::string::npos);
}

TEST(IndexCli, ExitCodesFollowGrep) {
    const std::string dir = testing::MakeTempDir();
    const std::string file = WriteConfiguration(dir, false);
    const std::string broken = WriteConfiguration(testing::MakeTempDir(), true);
    struct {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* stderrPart; // UTF-8; empty: stderr must be empty
    } cases[] = {
        {"found", {"search", file, "Служебная"}, 0, ""},
        {"nothing found", {"search", file, "Отсутствует"}, 1, ""},
        {"empty pattern finds nothing", {"search", file, ""}, 1, ""},
        {"bad expression", {"search", "--regex", file, "Цена("}, 2, "позиции 6: не закрыта круглая скобка\n"},
        {"unmatched parenthesis",
         {"search", "--regex", file, "Цена)"},
         2,
         "лишняя закрывающая круглая скобка\n"},
        {"open class", {"search", "--regex", file, "[а-"}, 2, "не закрыта квадратная скобка\n"},
        {"nothing to repeat", {"search", "--regex", file, "*а"}, 2, "позиции 1: повторять нечего"},
        // One byte of a letter's UTF-8 would be a hit on no byte of the text.
        {"one byte", {"search", "--regex", file, "Ц\\C"}, 2, "\\C (один байт) не поддерживается"},
        {"unknown scope", {"search", "--scope", "forms,всё", file, "Цена"}, 2, "--scope"},
        {"unknown option", {"search", "--fast", file, "Цена"}, 2, "--fast"},
        {"not in code page 1251", {"search", file, "日本"}, 2, "1251"},
        {"missing file", {"search", dir + "/none.md", "Цена"}, 2, "файл не найден"},
        {"unreadable module",
         {"search", broken, "Цена"},
         3,
         "Отчет Сломанный — Модуль формы [50/form]: элемент не открывается (хранилище на месте потока "
         "модуля) (элемент файла Report/Report_Number50/WorkBook/MD Programm text)"},
        {"unreadable module out of scope", {"search", "--scope", "global", broken, "Цена"}, 0, ""},
        {"usages found", {"usages", file, "ценатовара"}, 0, ""},
        {"usages of nothing", {"usages", file, "Служебная"}, 1, ""},
        {"usages of an unknown name", {"usages", file, "Нет"}, 1, "не найдена"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (*c.stderrPart)
            EXPECT_NE(r.err.find(c.stderrPart), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err, "");
    }
    // The unreadable module does not hide the others' hits.
    const ProcessResult r = Cli({"search", broken, "Служебная"});
    EXPECT_EQ(r.out, "global:7: Процедура Служебная()\n");
    EXPECT_EQ(testing::ReadBytes(broken).size() > 0, true);
}

TEST(IndexCli, ProceduresAndUsages) {
    const std::string dir = testing::MakeTempDir();
    const std::string file = WriteConfiguration(dir, false);
    const std::string before = testing::ReadBytes(file);

    ProcessResult r = Cli({"procs", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "global:1: Функция ЦенаТовара Экспорт\n"
                     "global:7: Процедура Служебная\n"
                     "35/form:1: Процедура ПриВыбореТовара\n"
                     "40/document:1: Процедура ОбработкаПроведения\n");

    r = Cli({"procs", "--json", file, "35/form"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "[\n  {\"address\": \"35/form\", \"line\": 1, \"end_line\": 5, \"name\": \"ПриВыбореТовара\", "
              "\"kind\": \"procedure\", \"exported\": false}\n]\n");
    EXPECT_EQ(Cli({"procs", file, "99/form"}).exitCode, 2);
    EXPECT_EQ(Cli({"procs", file, "99/forms"}).exitCode, 2);

    // Calls only: not in the string, the comment or the header.
    r = Cli({"usages", file, "ЦенаТовара"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "35/form:3: 1с_ Цена = ЦенаТовара(Товар); Сообщить(\"ЦенаТовара(\" + Цена);\n"
                     "40/document:3: Сумма = ЦЕНАТОВАРА(Товар) * 2;\n");

    // An external report: one module, addressed as "report".
    testing::CompoundWriter writer;
    writer.AddStream("MD Programm text", testing::DeflateRaw(testing::Cp1251WithCrLf(kForm)));
    ASSERT_TRUE(writer.Write(dir + "/r.ert"));
    r = Cli({"procs", dir + "/r.ert"});
    EXPECT_EQ(r.out, "report:1: Процедура ПриВыбореТовара\n");
    r = Cli({"search", "--word", dir + "/r.ert", "Н"});
    EXPECT_EQ(r.out, "report:2: Для Н = 1 По 2 Цикл\n");
    EXPECT_EQ(r.exitCode, 0);

    EXPECT_EQ(testing::ReadBytes(file), before);
}

// A hit in a very long line comes with an excerpt around it, not the line.
TEST(IndexCli, AVeryLongLineIsShownAroundTheHit) {
    const std::string dir = testing::MakeTempDir();
    std::string line;
    for (int i = 0; i < 300; ++i) line += "A = 1; ";
    line += "Target(); ";
    for (int i = 0; i < 300; ++i) line += "B = 2; ";
    testing::CompoundWriter writer;
    writer.AddStream("MD Programm text", testing::DeflateRaw(line + "\r\n"));
    ASSERT_TRUE(writer.Write(dir + "/long.ert"));
    const ProcessResult r = Cli({"search", dir + "/long.ert", "Target"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const size_t hit = 300 * 7;
    EXPECT_EQ(r.out, "report:1: ..." + line.substr(hit - 150, 150 + 6 + 150) + "...\n");
}

// A regular expression too complex for a line stops the search: exit 2 and
// the reason, after the hits found before it.
TEST(IndexCli, ARunawayExpressionStopsTheSearchWithItsReason) {
    const std::string dir = testing::MakeTempDir();
    testing::CompoundWriter writer;
    writer.AddStream("MD Programm text",
                     testing::DeflateRaw("ac\r\n" + std::string(1 << 20, 'a') + "\r\nac"));
    ASSERT_TRUE(writer.Write(dir + "/hostile.ert"));
    const ProcessResult r = Cli({"search", "--regex", dir + "/hostile.ert", "((((((a*)*)*)*)*)*)*c"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "report:1: ac\n");
    EXPECT_NE(r.err.find("поиск остановлен: регулярное выражение слишком сложно для строки 2 модуля report"),
              std::string::npos)
        << r.err;
}

// The window's way in: the file opened by the index itself.
TEST(IndexCli, OpeningAFileForTheIndex) {
    const std::string dir = testing::MakeTempDir();
    const std::string file = WriteConfiguration(dir, true);
    testing::CompoundWriter report;
    report.AddStream("MD Programm text", testing::DeflateRaw(testing::Cp1251WithCrLf(kForm)));
    ASSERT_TRUE(report.Write(dir + "/r.ert"));
    testing::CompoundWriter neither;
    neither.AddStream("Other", "x");
    ASSERT_TRUE(neither.Write(dir + "/other.md"));
    testing::WriteBytes(dir + "/text.md", "not a compound file");

    IndexOpening opened = ConfigIndex::OpenAndBuild(file);
    ASSERT_TRUE(opened.index);
    EXPECT_EQ(opened.index->Modules().size(), 5u);
    EXPECT_TRUE(opened.index->Modules()[4].Unread());
    opened = ConfigIndex::OpenAndBuild(dir + "/r.ert");
    ASSERT_TRUE(opened.index);
    EXPECT_EQ(cp1251::ToUtf8(opened.index->Modules()[0].Title()), "Внешний отчет r.ert — Модуль отчета");
    EXPECT_EQ(opened.index->Modules()[0].procedures.size(), 1u);
    EXPECT_EQ(ConfigIndex::OpenAndBuild(dir + "/other.md").failure, IndexOpening::Failure::NoModules);
    opened = ConfigIndex::OpenAndBuild(dir + "/text.md");
    EXPECT_EQ(opened.failure, IndexOpening::Failure::NotOpened);
    EXPECT_EQ(opened.detail, "Is not compound file");
    std::stop_source stop;
    stop.request_stop();
    IndexBuildOptions options;
    options.stop = stop.get_token();
    EXPECT_EQ(ConfigIndex::OpenAndBuild(file, options).failure, IndexOpening::Failure::Stopped);
}

} // namespace
} // namespace kesta
