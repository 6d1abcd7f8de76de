// A configuration whose document "Приход" (40) has a reference entry naming
// the document "Возврат" (45): the tree shows 45's modules under the entry as
// well, and everything that reads modules takes each once, under 45. Also the
// comparison of metadata nested without end, which must end with a message
// in bounded memory.
#include "analysis/ConfigurationDiff.h"
#include "config/CaptionTree.h"
#include "config/ConfigurationModule.h"
#include "config/MDObTree.h"
#include "config/ModuleExport.h"
#include "index/ConfigIndex.h"
#include "platform/Cp1251.h"

#include "CompoundWriter.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace kesta {
namespace {

using testing::Cp;
using testing::ProcessResult;

std::string Metadata(const std::string& referred) {
    return "{\"MainDataContDef\",\"1\",\"\",\r\n"
           "{\"Documents\",\r\n"
           "{\"40\",\"Приход\",\"\",\r\n{\"Refers\",{\"" +
           referred +
           "\",\"Возврат\",\"\"}}},\r\n"
           "{\"45\",\"Возврат\",\"\"}},\r\n"
           "{\"SbCnts\",{\"20\",\"Склады\",\"\"}}\r\n"
           "}\r\n";
}

std::string WriteConfiguration(const std::string& file, const std::string& metadata) {
    testing::CompoundWriter writer;
    writer.AddStream("Metadata/Main MetaData Stream", testing::MetadataStreamBytes(Cp(metadata)));
    const std::pair<const char*, const char*> modules[] = {
        {"TypedText/ModuleText_Number1/MD Programm text", "Процедура Глоб() Экспорт\nКонецПроцедуры\n"},
        {"Document/Document_Number40/WorkBook/MD Programm text", "// форма прихода\n"},
        {"Document/Document_Number45/WorkBook/MD Programm text",
         "Процедура Вернуть()\n\tСообщить(\"возврат\");\nКонецПроцедуры\n"},
        {"TypedText/Transact_Number45/MD Programm text", "Процедура ОбработкаПроведения()\nКонецПроцедуры\n"},
        {"Subconto/Subconto_Number20/WorkBook/MD Programm text", "// склады\n"},
    };
    for (const auto& [path, text] : modules)
        writer.AddStream(path, testing::DeflateRaw(testing::Cp1251WithCrLf(text)));
    std::string error;
    const std::vector<char> bytes = writer.WriteToBytes(&error);
    EXPECT_FALSE(bytes.empty()) << error;
    testing::WriteBytes(file, std::string(bytes.begin(), bytes.end()));
    return file;
}

ProcessResult Cli(const std::vector<std::string>& args) { return testing::RunProgram(KESTA_CLI, args); }

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class ReferenceEntry : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing::MakeTempDir();
        file = WriteConfiguration(dir + "/refers.md", Metadata("45"));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir, file;
};

TEST_F(ReferenceEntry, TheTreeShowsTheEntryAndModulesComeOnceUnderTheirOwner) {
    MDObTree tree;
    CaptionTree captions;
    tree.Open(file, &captions);
    size_t throughReference = 0;
    for (const MDObj* leaf : tree.leaves) throughReference += leaf->throughReference;
    EXPECT_EQ(throughReference, 2u); // 45's form and object module under 40's entry

    std::vector<std::string> listed;
    for (const ConfigurationModule& m : ConfigurationModules(tree)) {
        listed.push_back(m.address.ToString());
        if (m.owner) {
            EXPECT_EQ(m.owner, m.leaf->parent);
        }
        if (m.address.number == 45) {
            EXPECT_EQ(cp1251::ToUtf8(m.owner->Name()), "Возврат");
            EXPECT_EQ(m.owner->parent->Key(), "Documents");
        }
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"global", "40/form", "45/form", "45/document", "20/form"}));

    const ProcessResult shown = Cli({"tree", file});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("      Ссылки\n        Возврат\n          Модуль формы [45/form]\n"),
              std::string::npos)
        << shown.out;
}

TEST_F(ReferenceEntry, SearchMetricsAndTheIndexCountTheOwnersModuleOnce) {
    IndexBuildOptions options;
    options.threads = 1;
    const IndexOpening opened = ConfigIndex::OpenAndBuild(file, options);
    ASSERT_TRUE(opened.index);
    size_t returns = 0;
    for (const IndexedModule& m : opened.index->Modules()) {
        returns += m.address == "45/form";
        EXPECT_EQ(cp1251::ToUtf8(m.object).find("Приход.Возврат"), std::string::npos) << m.address;
    }
    EXPECT_EQ(opened.index->Modules().size(), 5u);
    EXPECT_EQ(returns, 1u);

    const ProcessResult search = Cli({"search", file, "Сообщить"});
    EXPECT_EQ(search.exitCode, 0) << search.err;
    EXPECT_EQ(Count(search.out, "Сообщить"), 1u) << search.out;

    const ProcessResult metrics = Cli({"metrics", file, "--csv"});
    EXPECT_EQ(metrics.exitCode, 0) << metrics.err;
    EXPECT_EQ(Count(metrics.out, "Вернуть"), 1u) << metrics.out;
    EXPECT_EQ(metrics.out.find("Ссылки"), std::string::npos) << metrics.out;
    EXPECT_NE(metrics.out.find("Документы/Возврат"), std::string::npos) << metrics.out;
}

TEST_F(ReferenceEntry, ExportWritesEachModuleOnceUnderItsOwner) {
    MDObTree tree;
    CaptionTree captions;
    tree.Open(file, &captions);
    const std::filesystem::path out = dir + "/export";
    const ExportReport report = ExportModules(tree, captions, out, 2);
    EXPECT_EQ(report.files, 5u);
    EXPECT_TRUE(report.errors.empty());
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out))
        if (entry.is_regular_file()) {
            const std::u8string name = entry.path().lexically_relative(out).generic_u8string();
            files.emplace_back(name.begin(), name.end());
        }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{
                         "Глобальный модуль.txt", "Документы/Возврат/Модуль документа.txt",
                         "Документы/Возврат/Модуль формы.txt", "Документы/Приход/Модуль формы.txt",
                         "Справочники/Склады/Модуль формы.txt"}));
}

TEST_F(ReferenceEntry, ANewNumberInTheEntryChangesTheDocumentAndAddsOrRemovesNothing) {
    const std::string other = WriteConfiguration(dir + "/other.md", Metadata("20"));
    auto read = [](const std::string& path) {
        MDObTree tree;
        CaptionTree captions;
        tree.Open(path, &captions);
        return ReadConfigurationContents(tree, captions, 1);
    };
    const ConfigurationDiff d = CompareConfigurations(read(file), read(other));
    ASSERT_EQ(d.records.size(), 1u);
    EXPECT_EQ(d.records[0].change, Change::Changed);
    EXPECT_EQ(d.records[0].identity, "Documents/40");
    EXPECT_TRUE(d.records[0].referencesChanged);
    EXPECT_EQ(d.records[0].referencesA, "45");
    EXPECT_EQ(d.records[0].referencesB, "20");
    EXPECT_TRUE(d.modules.empty());
    EXPECT_EQ(d.sameModules, 5u);

    const ProcessResult cli = Cli({"diff", file, other});
    EXPECT_EQ(cli.exitCode, 1) << cli.err;
    EXPECT_EQ(cli.out, "Объекты:\n"
                       "  изменены ссылки: Документы/Приход\n"
                       "    - 45\n"
                       "    + 20\n"
                       "Равных модулей: 5\n");
}

// Metadata nested as deep as it is long: one record a level, each keyed by a
// number when `numbered`.
std::string Deep(size_t levels, bool numbered) {
    std::string text;
    text.reserve(levels * 8);
    for (size_t i = 0; i < levels; ++i) text += numbered ? "{\"7\",\"x\"," : "{";
    return text;
}

TEST_F(ReferenceEntry, MetadataNestedWithoutEndIsComparedInBoundedMemory) {
    const std::string deep = WriteConfiguration(dir + "/deep.md", Deep(size_t{1} << 20, false));
    const std::string chain = WriteConfiguration(dir + "/chain.md", Deep(150000, true));

    struct Case {
        const char* name;
        std::string a, b;
        int exitCode;
        const char* said; // in the output or on stderr
    };
    const Case cases[] = {
        {"a million braces against a configuration", deep, file, 3, "добавлен: Документы/Приход"},
        {"a configuration against a million braces", file, deep, 3, "удален: Документы/Приход"},
        {"a chain of numbered records past the bound", file, chain, 2, "сравнение остановлено"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult r = Cli({"diff", c.a, c.b});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out.substr(0, 2000) << r.err;
        EXPECT_LT(r.peakMemoryKb, 1L << 20) << "KiB";
    }

    MDObTree tree, other;
    CaptionTree captions, otherCaptions;
    tree.Open(chain, &captions);
    other.Open(file, &otherCaptions);
    const ConfigurationDiff d = CompareConfigurations(ReadConfigurationContents(other, otherCaptions, 1),
                                                      ReadConfigurationContents(tree, captions, 1));
    EXPECT_EQ(d.records.size(), ConfigurationDiff::kMaxRecordChanges);
    EXPECT_FALSE(d.stopped.empty());
    // Paths keep their first and last levels.
    const std::string& path = d.records.back().pathB;
    EXPECT_EQ(Count(path, "/"), size_t{kPathLevels} - 1);
    EXPECT_NE(path.find(Cp("…")), std::string::npos);
}

} // namespace
} // namespace kesta
