// The export's parallel path: a configuration with far more modules than the
// one-thread threshold, written on several threads, every file checked, and
// the result the same as on one thread. Run under ThreadSanitizer by the
// `tsan` preset.
#include "config/CaptionTree.h"
#include "config/MDObTree.h"
#include "config/ModuleExport.h"
#include "platform/Cp1251.h"

#include "CompoundWriter.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace kesta {
namespace {

namespace fs = std::filesystem;
using testing::Cp;

constexpr int kCatalogues = 48; // a form module each, half of them a group form too
constexpr int kDocuments = 24;  // a form module and a document module each

// A module that names itself in its first line; some are long enough to
// inflate in several pieces.
std::string Module(const std::string& name, int size) {
    std::string text = Cp("// " + name + "\r\nПроцедура П()\r\n");
    for (int i = 0; i < size; ++i) text += Cp("\tА = А + " + std::to_string(i) + "; // строка\r\n");
    return text + Cp("КонецПроцедуры\r\n");
}

struct Sample {
    std::string file;
    std::map<std::string, std::string> expected; // relative path -> UTF-8 text
};

Sample WriteConfiguration(const std::string& dir) {
    Sample s;
    testing::CompoundWriter writer;
    std::string metadata = "{\"MainDataContDef\",\"\",\r\n{\"SbCnts\"";
    const auto add = [&](const std::string& stream, const std::string& exported, int size) {
        const std::string text = Module(stream, size);
        writer.AddStream(stream + "/MD Programm text", testing::DeflateRaw(text));
        s.expected[exported] = cp1251::ToUtf8(text);
    };
    add("TypedText/ModuleText_Number1", "Глобальный модуль.txt", 50);
    for (int i = 0; i < kCatalogues; ++i) {
        const int number = 100 + i;
        // Every seventh name repeats the one before: the export numbers it.
        const std::string name = "Спр" + std::to_string(i % 7 == 6 ? number - 1 : number);
        metadata += ",{\"" + std::to_string(number) + "\",\"" + name + "\"}";
        const std::string folder = "Справочники/" + name + (i % 7 == 6 ? " (2)" : "") + "/";
        add("Subconto/Subconto_Number" + std::to_string(number) + "/WorkBook", folder + "Модуль формы.txt",
            (i * 37) % 900);
        if (i % 2 == 0)
            add("SubFolder/SubFolder_Number" + std::to_string(number) + "/WorkBook",
                folder + "Модуль формы гр..txt", i);
    }
    metadata += "},\r\n{\"Documents\"";
    for (int i = 0; i < kDocuments; ++i) {
        const int number = 300 + i;
        metadata += ",{\"" + std::to_string(number) + "\",\"Док" + std::to_string(number) + "\"}";
        const std::string folder = "Документы/Док" + std::to_string(number) + "/";
        add("Document/Document_Number" + std::to_string(number) + "/WorkBook", folder + "Модуль формы.txt",
            i * 11);
        add("TypedText/Transact_Number" + std::to_string(number), folder + "Модуль документа.txt",
            (i * 53) % 700);
    }
    metadata += "}\r\n}\r\n";
    writer.AddStream("Metadata/Main MetaData Stream", testing::MetadataStreamBytes(Cp(metadata)));
    s.file = dir + "/1cv7.md";
    EXPECT_TRUE(writer.Write(s.file));
    return s;
}

std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = testing::ReadBytes(e.path());
    return out;
}

TEST(ExportParallel, ManyModulesOnSeveralThreadsEveryFileWhole) {
    const std::string dir = testing::MakeTempDir();
    const Sample sample = WriteConfiguration(dir);
    ASSERT_GE(sample.expected.size(), 64u);

    MDObTree tree;
    CaptionTree captions;
    tree.Open(sample.file, &captions);
    ASSERT_FALSE(tree.rootError);
    for (const unsigned threads : {8u, 3u, 1u}) {
        SCOPED_TRACE(threads);
        const fs::path out = fs::path(dir) / ("out" + std::to_string(threads));
        const ExportReport report = ExportModules(tree, captions, out, threads);
        EXPECT_EQ(report.files, sample.expected.size());
        EXPECT_EQ(report.failedModules, 0u);
        EXPECT_TRUE(report.errors.empty());
        const auto files = Files(out);
        EXPECT_EQ(files.size(), sample.expected.size());
        for (const auto& [path, text] : sample.expected) {
            const auto it = files.find(path);
            if (it == files.end())
                ADD_FAILURE() << path << " not written";
            else if (it->second != text)
                ADD_FAILURE() << path << " differs";
        }
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace kesta
