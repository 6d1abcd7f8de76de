// Comparing generated pairs of configurations, through the library and through
// kesta-cli diff and metrics: an added, a removed and a renamed object, changed
// properties, a changed module, a module that cannot be read on one side, and
// the exit codes and messages of both commands.
#include "analysis/ConfigurationDiff.h"
#include "config/CaptionTree.h"
#include "config/MDObTree.h"
#include "platform/Cp1251.h"

#include "CompoundWriter.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kesta {
namespace {

using testing::Cp;
using testing::Cp1251WithCrLf;
using testing::ProcessResult;

struct Spec {
    std::string metadata;                                     // UTF-8
    std::vector<std::pair<std::string, std::string>> modules; // element path, UTF-8 text
    std::string unreadable; // element path of a module whose sectors are cut off
};

const char* const kPosting = "Перем Итог;\n"
                             "Процедура ОбработкаПроведения()\n"
                             "\tЕсли Итог = 0 Тогда\n"
                             "\t\tСообщить(\"пусто\");\n"
                             "\tКонецЕсли;\n"
                             "КонецПроцедуры\n";

Spec Original() {
    Spec s;
    s.metadata =
        "{\"MainDataContDef\",\"1\",\"\",\r\n"
        "{\"SbCnts\",\r\n"
        "{\"20\",\"Склады\",\"Места хранения\",\r\n{\"Params\",{\"101\",\"Адрес\",\"\",\"S\",\"40\"}}},\r\n"
        "{\"25\",\"Товары\",\"\"}},\r\n"
        "{\"Documents\",\r\n"
        "{\"40\",\"Приход\",\"\"},\r\n"
        "{\"45\",\"Возврат\",\"\"}}\r\n"
        "}\r\n";
    s.modules = {
        {"TypedText/ModuleText_Number1/MD Programm text", "Процедура Глоб() Экспорт\nКонецПроцедуры\n"},
        {"Subconto/Subconto_Number20/WorkBook/MD Programm text", "// склады\n"},
        {"Subconto/Subconto_Number25/WorkBook/MD Programm text", "// товары\n"},
        {"Document/Document_Number40/WorkBook/MD Programm text", "// форма прихода\n"},
        {"TypedText/Transact_Number40/MD Programm text", kPosting},
        {"Document/Document_Number45/WorkBook/MD Programm text", "// форма возврата\n"},
    };
    return s;
}

// The second version: 20 renamed, 101's properties changed, 30 added, 45
// removed, the posting module changed, 25's form unreadable.
Spec Changed() {
    Spec s = Original();
    s.metadata = "{\"MainDataContDef\",\"2\",\"\",\r\n"
                 "{\"SbCnts\",\r\n"
                 "{\"20\",\"МестаХранения\",\"Места "
                 "хранения\",\r\n{\"Params\",{\"101\",\"Адрес\",\"\",\"S\",\"80\"}}},\r\n"
                 "{\"25\",\"Товары\",\"\"},\r\n"
                 "{\"30\",\"Кассы\",\"\"}},\r\n"
                 "{\"Documents\",\r\n"
                 "{\"40\",\"Приход\",\"\"}}\r\n"
                 "}\r\n";
    s.modules.pop_back();
    std::string& posting = s.modules[4].second;
    posting.replace(posting.find("Сообщить"), std::strlen("Сообщить"), "Предупреждение");
    s.modules.push_back({"Subconto/Subconto_Number30/WorkBook/MD Programm text", "// кассы\n"});
    s.unreadable = "Subconto/Subconto_Number25/WorkBook/MD Programm text";
    return s;
}

uint32_t Get32(const std::string& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Writes the configuration; the unreadable module gets a stream of its own
// size (large enough for regular sectors) whose first FAT entry is freed.
std::string Write(const Spec& spec, const std::string& file) {
    constexpr uint32_t kBrokenSize = 5003;
    testing::CompoundWriter writer;
    writer.AddStream("Metadata/Main MetaData Stream", testing::MetadataStreamBytes(Cp(spec.metadata)));
    for (const auto& [path, text] : spec.modules)
        writer.AddStream(path, path == spec.unreadable ? std::string(kBrokenSize, 'x')
                                                       : testing::DeflateRaw(Cp1251WithCrLf(text)));
    std::string error;
    const std::vector<char> written = writer.WriteToBytes(&error);
    EXPECT_FALSE(written.empty()) << error;
    std::string bytes(written.begin(), written.end());
    if (!spec.unreadable.empty()) {
        const std::u16string name = u"MD Programm text";
        bool patched = false;
        for (size_t at = 512; at + 128 <= bytes.size() && !patched; at += 128) {
            if (Get32(bytes, at + 0x78) != kBrokenSize || bytes[at + 0x42] != 2) continue;
            if (std::memcmp(bytes.data() + at, name.data(), name.size() * 2) != 0) continue;
            const uint32_t start = Get32(bytes, at + 0x74);
            const size_t fat = (size_t{Get32(bytes, 0x4C + 4 * (start / 128))} + 1) * 512 + (start % 128) * 4;
            const uint32_t freed = 0xFFFFFFFF;
            std::memcpy(bytes.data() + fat, &freed, 4);
            patched = true;
        }
        EXPECT_TRUE(patched);
    }
    testing::WriteBytes(file, bytes);
    return file;
}

ConfigurationContents Read(const std::string& file) {
    MDObTree tree;
    CaptionTree captions;
    tree.Open(file, &captions);
    return ReadConfigurationContents(tree, captions, 2);
}

ProcessResult Cli(const std::vector<std::string>& args) { return testing::RunProgram(KESTA_CLI, args); }

class ConfigurationPair : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string dir = testing::MakeTempDir();
        a = Write(Original(), dir + "/a.md");
        b = Write(Changed(), dir + "/b.md");
    }
    std::string a, b;
};

TEST_F(ConfigurationPair, LibraryMatchesObjectsByIdentityAndModulesByAddress) {
    const ConfigurationDiff d = CompareConfigurations(Read(a), Read(b));

    struct Row {
        Change change;
        std::string identity, pathA, pathB; // UTF-8
        bool renamed, properties;
    };
    std::vector<Row> records;
    for (const RecordChange& r : d.records)
        records.push_back({r.change, r.identity, cp1251::ToUtf8(r.pathA), cp1251::ToUtf8(r.pathB), r.renamed,
                           r.propertiesChanged});
    const std::vector<Row> expected = {
        {Change::Changed, "SbCnts/20", "Справочники/Склады", "Справочники/МестаХранения", true, false},
        {Change::Changed, "Params/101", "Справочники/Склады/Реквизиты/Адрес",
         "Справочники/МестаХранения/Реквизиты/Адрес", false, true},
        {Change::Added, "SbCnts/30", "", "Справочники/Кассы", false, false},
        {Change::Removed, "Documents/45", "Документы/Возврат", "", false, false},
    };
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].identity);
        EXPECT_EQ(records[i].change, expected[i].change);
        EXPECT_EQ(records[i].identity, expected[i].identity);
        EXPECT_EQ(records[i].pathA, expected[i].pathA);
        EXPECT_EQ(records[i].pathB, expected[i].pathB);
        EXPECT_EQ(records[i].renamed, expected[i].renamed);
        EXPECT_EQ(records[i].properties, expected[i].properties);
    }
    EXPECT_EQ(d.records[1].propertiesA, "\"\",\"S\",\"40\"");
    EXPECT_EQ(d.records[1].propertiesB, "\"\",\"S\",\"80\"");

    std::vector<std::pair<Change, std::string>> modules;
    for (const ModuleChange& m : d.modules) modules.emplace_back(m.change, m.address);
    EXPECT_EQ(modules, (std::vector<std::pair<Change, std::string>>{{Change::Unreadable, "25/form"},
                                                                    {Change::Added, "30/form"},
                                                                    {Change::Changed, "40/document"},
                                                                    {Change::Removed, "45/form"}}));
    EXPECT_EQ(d.sameModules, 3u); // global, 20/form (its object renamed) and 40/form
    EXPECT_TRUE(d.modules[0].errorA.empty());
    EXPECT_NE(d.modules[0].errorB.find("не читается"), std::string::npos) << d.modules[0].errorB;
    EXPECT_EQ(d.modules[2].diff.procedures, std::vector<std::string>{Cp("ОбработкаПроведения")});
    EXPECT_TRUE(d.HasUnreadable());

    const ConfigurationDiff same = CompareConfigurations(Read(a), Read(a));
    EXPECT_TRUE(same.Same());
    EXPECT_EQ(same.sameModules, 6u);
}

TEST_F(ConfigurationPair, StoredBytesShortcutGivesTheSameDiff) {
    MDObTree treeA, treeB;
    CaptionTree captionsA, captionsB;
    treeA.Open(a, &captionsA);
    treeB.Open(b, &captionsB);
    const ContentsPair pair = ReadContentsForComparison(treeA, captionsA, treeB, captionsB, 2);
    size_t shortcut = 0;
    for (const ModuleEntry& m : pair.b.modules) shortcut += m.sameStoredBytes;
    EXPECT_EQ(shortcut, 2u); // 20/form and 40/form; the global module's text is read on opening

    const ConfigurationDiff quick = CompareConfigurations(pair.a, pair.b);
    const ConfigurationDiff full = CompareConfigurations(Read(a), Read(b));
    EXPECT_EQ(quick.sameModules, full.sameModules);
    ASSERT_EQ(quick.modules.size(), full.modules.size());
    for (size_t i = 0; i < full.modules.size(); ++i) {
        SCOPED_TRACE(full.modules[i].address);
        EXPECT_EQ(quick.modules[i].address, full.modules[i].address);
        EXPECT_EQ(quick.modules[i].change, full.modules[i].change);
        EXPECT_EQ(quick.modules[i].errorB, full.modules[i].errorB);
        EXPECT_EQ(quick.modules[i].diff.hunks.size(), full.modules[i].diff.hunks.size());
    }
    EXPECT_EQ(quick.records.size(), full.records.size());
}

TEST_F(ConfigurationPair, DiffCommandPrintsChangesAndUnifiedDiffs) {
    ProcessResult r = Cli({"diff", a, b});
    EXPECT_EQ(r.exitCode, 3) << "an unreadable module is damage, told on stderr";
    EXPECT_EQ(
        testing::GoldenDiff(
            "Объекты:\n"
            "  переименован: Справочники/Склады -> Справочники/МестаХранения\n"
            "  изменены свойства: Справочники/МестаХранения/Реквизиты/Адрес\n"
            "    - \"\",\"S\",\"40\"\n"
            "    + \"\",\"S\",\"80\"\n"
            "  добавлен: Справочники/Кассы\n"
            "  удален: Документы/Возврат\n"
            "Модули:\n"
            "  не прочитан: Справочники/Товары/Модуль формы [25/form]; в " +
                b +
                ": поток модуля не читается: прочитано 512 байт из 5003\n"
                "  добавлен: Справочники/Кассы/Модуль формы [30/form]: +2 -0, процедура (вне процедур)\n"
                "  изменен: Документы/Приход/Модуль документа [40/document]: +1 -1, процедура "
                "ОбработкаПроведения\n"
                "  удален: Документы/Возврат/Модуль формы [45/form]: +0 -2, процедура (вне процедур)\n"
                "Равных модулей: 3\n"
                "\n"
                "--- /dev/null\n"
                "+++ b/Справочники/Кассы/Модуль формы\n"
                "@@ -0,0 +1,2 @@\n"
                "+// кассы\n"
                "+\n"
                "\n"
                "--- a/Документы/Приход/Модуль документа\n"
                "+++ b/Документы/Приход/Модуль документа\n"
                "@@ -1,7 +1,7 @@ ОбработкаПроведения\n"
                " Перем Итог;\n"
                " Процедура ОбработкаПроведения()\n"
                " \tЕсли Итог = 0 Тогда\n"
                "-\t\tСообщить(\"пусто\");\n"
                "+\t\tПредупреждение(\"пусто\");\n"
                " \tКонецЕсли;\n"
                " КонецПроцедуры\n"
                " \n"
                "\n"
                "--- a/Документы/Возврат/Модуль формы\n"
                "+++ /dev/null\n"
                "@@ -1,2 +0,0 @@\n"
                "-// форма возврата\n"
                "-\n",
            r.out, false),
        "");
    EXPECT_NE(r.err.find("25/form"), std::string::npos) << r.err;

    r = Cli({"diff", a, b, "40/document"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out.find("Объекты"), std::string::npos);
    EXPECT_NE(r.out.find("@@ -1,7 +1,7 @@ ОбработкаПроведения"), std::string::npos) << r.out;

    r = Cli({"diff", a, b, "20/form"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");

    r = Cli({"diff", "--json", a, b, "40/document"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.out.find("\"change\":\"changed\",\"address\":\"40/document\""), std::string::npos) << r.out;
    EXPECT_NE(
        r.out.find(
            "{\"kind\":\"+\",\"lineA\":0,\"lineB\":4,\"text\":\"\\t\\tПредупреждение(\\\"пусто\\\");\"}"),
        std::string::npos)
        << r.out;

    r = Cli({"diff", "--json", a, a});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "{\"same\":true,\"sameModules\":6,\"objects\":[],\"modules\":[]}\n");

    for (const char* sample : {KESTA_SAMPLES "/1cv7.md", KESTA_SAMPLES "/report.ert"}) {
        r = Cli({"diff", sample, sample});
        EXPECT_EQ(r.exitCode, 0) << sample << r.err;
        EXPECT_EQ(r.out, "");
    }
    r = Cli({"diff", KESTA_SAMPLES "/1cv7.md", KESTA_SAMPLES "/report.ert"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.out.find("добавлен: Модуль внешнего отчета"), std::string::npos) << r.out;
}

TEST_F(ConfigurationPair, DiffAndMetricsErrors) {
    const std::string missing = testing::MakeTempDir() + "/нет.md";
    struct {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{"diff", a}, 2, "нужны два файла"},
        {{"diff", a, missing}, 2, "файл не найден"},
        {{"diff", a, b, "40/nothing"}, 2, "не понят"},
        {{"diff", a, b, "77/form"}, 2, "нет ни в одном"},
        {{"diff", "--unified", a, b}, 2, "неизвестный параметр"},
        {{"metrics"}, 2, "нужен файл"},
        {{"metrics", a, "--json", "--csv"}, 2, "вместе не бывают"},
        {{"metrics", a, "x/y"}, 2, "не понят"},
        {{"metrics", a, "77/form"}, 2, "нет модуля 77/form"},
        {{"metrics", missing}, 2, "не удалось открыть"},
        {{"metrics", b}, 3, "25/form"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ProcessResult r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.code);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(ConfigurationPair, MetricsCommandFormats) {
    ProcessResult r = Cli({"metrics", a, "40/document", "--csv"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "module,address,procedure,line,lines,depth,conditions,branches,loops,cyclomatic,cognitive\n"
              "Документы/Приход/Модуль документа,40/document,ОбработкаПроведения,2,5,1,1,0,0,2,1\n");

    r = Cli({"metrics", a});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(
        r.out.find(
            "Документы/Приход/Модуль документа [40/document]\n"
            "   Строка   Строк  Вложенность  Условий  Ветвлений  Циклов  Сложность  Когнитивная  Процедура\n"
            "        2       5            1        1          0       0          2            1  "
            "ОбработкаПроведения\n"
            "  Итого: процедур 1, строк 7, вложенность 1, условий 1, ветвлений 0, циклов 0, "
            "цикломатическая сложность 2, когнитивная 1\n"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Всего: модулей 6, процедур 2, строк 18"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Самые сложные процедуры:\n"
                         "    2  ОбработкаПроведения — Документы/Приход/Модуль документа [40/document], "
                         "строка 2 (когнитивная 1, вложенность 1, строк 5)\n"
                         "    1  Глоб — Глобальный модуль [global], строка 1 (когнитивная 0, вложенность 0, "
                         "строк 2)\n"),
              std::string::npos)
        << r.out;

    r = Cli({"metrics", "--json", a, "global"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "{\"modules\":[{\"address\":\"global\",\"path\":\"Глобальный модуль\",\"complete\":true,"
        "\"total\":{\"lines\":3,\"depth\":0,\"conditions\":0,\"branches\":0,\"loops\":0,\"cyclomatic\":1,"
        "\"cognitive\":0},\"body\":{\"lines\":1,\"depth\":0,\"conditions\":0,\"branches\":0,\"loops\":0,"
        "\"cyclomatic\":1,"
        "\"cognitive\":0},\"procedures\":[{\"name\":\"Глоб\",\"line\":1,\"endLine\":2,\"function\":false,"
        "\"lines\":2,\"depth\":0,\"conditions\":0,\"branches\":0,\"loops\":0,\"cyclomatic\":1,\"cognitive\":"
        "0}]}],"
        "\"total\":{\"procedures\":1,\"lines\":3,\"depth\":0,\"conditions\":0,\"branches\":0,\"loops\":0,"
        "\"cyclomatic\":1,\"cognitive\":0},\"worst\":[{\"address\":\"global\",\"path\":\"Глобальный "
        "модуль\",\"name\":\"Глоб\","
        "\"line\":1,\"lines\":2,\"depth\":0,\"conditions\":0,\"branches\":0,\"loops\":0,\"cyclomatic\":1,"
        "\"cognitive\":0}]}\n");

    // The sample, and a module text in a file of its own.
    r = Cli({"metrics", KESTA_SAMPLES "/1cv7.md", "global"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("ПроверитьЮбилеиСотрудников"), std::string::npos);
    r = Cli({"metrics", "--csv", KESTA_SAMPLES "/global-module.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(",,ПроверитьЮбилеиСотрудников,250,25,7,5,1,2,8,28\n"), std::string::npos) << r.out;
    r = Cli({"metrics", KESTA_SAMPLES "/report.ert"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Модуль внешнего отчета"), std::string::npos) << r.out;
}

} // namespace
} // namespace kesta
