// kesta-cli syntax: the syntax errors of each module with their places, in
// text and JSON, and its exit codes on a clean, a wrong and a damaged file;
// kesta-cli symbols on the same files.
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

const char* const kGlobal = "Процедура Служебная() Экспорт\n"
                            "КонецПроцедуры\n";

const char* const kForm = "Процедура ПриВыборе(Товар)\n"
                          "\tЕсли Товар = 1 Тогда\n"
                          "\t\tКонецЦикла;\n"
                          "КонецПроцедуры\n";

const char* const kDocument = "Сумма = \"без конца;\n";

std::string WriteConfiguration(const std::string& dir, const char* form, bool damaged) {
    testing::CompoundWriter writer;
    writer.AddStream("Metadata/Main MetaData Stream", testing::MetadataStreamBytes(Cp(kMetadata)));
    auto module = [&](const std::string& path, const char* text) {
        writer.AddStream(path + "/MD Programm text", testing::DeflateRaw(testing::Cp1251WithCrLf(text)));
    };
    module("TypedText/ModuleText_Number1", kGlobal);
    module("Subconto/Subconto_Number35/WorkBook", form);
    module("TypedText/Transact_Number40", kDocument);
    if (damaged) writer.AddStorage("Report/Report_Number50/WorkBook/MD Programm text");
    const std::string file = dir + "/1cv7.md";
    std::string error;
    EXPECT_TRUE(writer.Write(file, &error)) << error;
    return file;
}

ProcessResult Cli(const std::vector<std::string>& args) { return testing::RunProgram(KESTA_CLI, args); }

TEST(SyntaxCli, ErrorsWithTheirPlacesAndExitCodes) {
    const std::string dir = testing::MakeTempDir();
    const std::string file = WriteConfiguration(dir, kForm, false);
    ProcessResult r = Cli({"syntax", file});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "35/form:2:2: Если без КонецЕсли\n"
                     "35/form:3:3: КонецЦикла вне своего блока\n"
                     "40/document:1:9: строка не закрыта\n");

    r = Cli({"syntax", "--json", file, "40/document"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "{\n  \"errors\": [\n"
                     "    {\"address\": \"40/document\", \"line\": 1, \"column\": 9, "
                     "\"message\": \"строка не закрыта\"}\n  ]\n}\n");

    r = Cli({"syntax", "--json", file, "global"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "{\n  \"errors\": []\n}\n");

    EXPECT_EQ(Cli({"syntax", file, "99/form"}).exitCode, 2);
    EXPECT_EQ(Cli({"syntax", file, "nonsense"}).exitCode, 2);
    EXPECT_EQ(Cli({"syntax", dir + "/missing.md"}).exitCode, 2);
    EXPECT_EQ(Cli({"syntax"}).exitCode, 2);

    // A damaged file: what could be read is checked, the damage goes to stderr.
    const std::string damagedDir = testing::MakeTempDir();
    r = Cli({"syntax", WriteConfiguration(damagedDir, kGlobal, true), "global"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("поврежден"), std::string::npos) << r.err;
}

TEST(SymbolsCli, ModulesOfAFileAndExitCodes) {
    const std::string dir = testing::MakeTempDir();
    const std::string file = WriteConfiguration(dir, kForm, false);
    ProcessResult r = Cli({"symbols", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "global:1: Процедура Служебная() Экспорт\n"
                     "35/form:1: Процедура ПриВыборе(Товар) (с синтаксической ошибкой)\n");

    r = Cli({"symbols", "--json", file, "40/document"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "[\n  {\"address\": \"40/document\",\n   \"variables\": [],\n   \"procedures\": []}\n]\n");

    EXPECT_EQ(Cli({"symbols", file, "99/form"}).exitCode, 2);
    EXPECT_EQ(Cli({"symbols", file, "nonsense"}).exitCode, 2);
    EXPECT_EQ(Cli({"symbols", "--csv", file}).exitCode, 2);
    EXPECT_EQ(Cli({"symbols"}).exitCode, 2);

    const std::string damagedDir = testing::MakeTempDir();
    r = Cli({"symbols", WriteConfiguration(damagedDir, kGlobal, true)});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.out.find("35/form:1: Процедура Служебная() Экспорт"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("поврежден"), std::string::npos) << r.err;
}

} // namespace
} // namespace kesta
