// Recall and precision of every check, measured on the modules of
// tests/data/checks: each true finding is marked in its line by a comment
// "ожидается КОД". A module's first comments may describe its form's dialog:
// "// формула ЭЛЕМЕНТ: ФОРМУЛА" (a control that runs it) and
// "// элементы: А, Б" (fields, each a control of that name).
//
// The folder config/ is one configuration: its metadata text, a global
// module, a document's form with its dialog and the document's module.
//
// Every check runs, those off by default too; a check on by default fails
// the test when it misses a plant or when fewer than 95 in 100 of its
// findings are planted. The figures are printed as a table.
#include "analysis/Checks.h"
#include "config/DialogStream.h"
#include "index/ConfigIndex.h"
#include "platform/Cp1251.h"

#include "CompoundWriter.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace kesta {
namespace {

struct Plant {
    std::string file;
    uint32_t line;
    std::string code;
    bool operator<(const Plant& o) const {
        return std::tie(file, line, code) < std::tie(o.file, o.line, o.code);
    }
};

std::string ReadUtf8(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The dialog the module's first comments describe; null when they describe none.
std::shared_ptr<const Dialog> DialogOf(const std::string& utf8) {
    auto dialog = std::make_shared<Dialog>();
    std::istringstream lines(utf8);
    std::string line;
    const std::string formula = "// формула ", fields = "// элементы: ";
    while (std::getline(lines, line) && line.rfind("//", 0) == 0) {
        if (line.rfind(formula, 0) == 0) {
            const size_t colon = line.find(": ");
            DialogControl c;
            c.type = "Button";
            c.identifier = cp1251::FromUtf8(line.substr(formula.size(), colon - formula.size()));
            c.formula = cp1251::FromUtf8(line.substr(colon + 2));
            c.action = !c.formula.empty() && c.formula[0] == '#';
            dialog->controls.push_back(std::move(c));
        } else if (line.rfind(fields, 0) == 0) {
            std::istringstream names(line.substr(fields.size()));
            std::string name;
            while (std::getline(names, name, ',')) {
                name.erase(0, name.find_first_not_of(' '));
                dialog->controls.push_back({"Edit", "", cp1251::FromUtf8(name), "", false, -1, 0});
            }
        }
    }
    return dialog->controls.empty() ? nullptr : dialog;
}

std::set<Plant> PlantsOf(const std::string& file, const std::string& utf8) {
    std::set<Plant> plants;
    std::istringstream lines(utf8);
    std::string line;
    uint32_t number = 0;
    const std::string marker = "ожидается";
    while (std::getline(lines, line)) {
        ++number;
        const size_t at = line.find(marker);
        if (at == std::string::npos || line.find("//") > at) continue;
        std::istringstream codes(line.substr(at + marker.size()));
        std::string code;
        while (codes >> code) plants.insert({file, number, code});
    }
    return plants;
}

// The configuration of config/, written to `file`; the module files by address.
std::map<std::string, std::string> WriteConfiguration(const std::string& file) {
    const std::filesystem::path dir = KESTA_TEST_DATA "/checks/config";
    const auto read = [&](const char* name) { return ReadUtf8(dir / name); };
    testing::CompoundWriter writer;
    writer.AddStream("Metadata/Main MetaData Stream",
                     testing::MetadataStreamBytes(testing::Cp(read("metadata.txt"))));
    const std::tuple<const char*, const char*, const char*> modules[] = {
        {"TypedText/ModuleText_Number1/MD Programm text", "global.txt", "global"},
        {"Document/Document_Number40/WorkBook/MD Programm text", "form-40.txt", "40/form"},
        {"TypedText/Transact_Number40/MD Programm text", "document-40.txt", "40/document"},
    };
    std::map<std::string, std::string> files;
    for (const auto& [path, name, address] : modules) {
        writer.AddStream(path, testing::DeflateRaw(testing::Cp1251WithCrLf(read(name))));
        files[address] = std::string("config/") + name;
    }
    writer.AddStream("Document/Document_Number40/WorkBook/Dialog Stream",
                     "\xFF\xFF\x01\x00" + testing::Cp(read("dialog-40.txt")));
    std::string error;
    const std::vector<char> bytes = writer.WriteToBytes(&error);
    EXPECT_FALSE(bytes.empty()) << error;
    testing::WriteBytes(file, std::string(bytes.begin(), bytes.end()));
    return files;
}

struct Figures {
    size_t planted = 0, found = 0, wrong = 0;
};

TEST(CheckFixtures, EveryCheckFindsItsPlantsAndLittleElse) {
    CheckSelection all;
    all.SetAll(true);
    std::set<Plant> planted, found;
    std::vector<std::string> unexpected;
    for (const auto& entry : std::filesystem::directory_iterator(KESTA_TEST_DATA "/checks")) {
        if (entry.path().extension() != ".txt") continue;
        const std::string file = entry.path().filename().string();
        const std::string utf8 = ReadUtf8(entry.path());
        const std::set<Plant> plants = PlantsOf(file, utf8);
        planted.insert(plants.begin(), plants.end());
        const auto index = ConfigIndex::FromReport(file, cp1251::FromUtf8(utf8), DialogOf(utf8));
        for (const Finding& f : RunChecks(*index, all)) {
            found.insert({file, f.line, f.code});
            if (!plants.count({file, f.line, f.code}))
                unexpected.push_back(file + ":" + std::to_string(f.line) + ": " + f.code + " " + f.message);
        }
    }

    const std::string dir = testing::MakeTempDir();
    const std::map<std::string, std::string> files = WriteConfiguration(dir + "/checks.md");
    const IndexOpening opening = ConfigIndex::OpenAndBuild(dir + "/checks.md");
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(opening.index) << opening.detail;
    const ConfigIndex& config = *opening.index;
    for (const auto& [address, file] : files) {
        ASSERT_GE(config.FindModule(address), 0) << address;
        const std::set<Plant> plants =
            PlantsOf(file, ReadUtf8(std::filesystem::path(KESTA_TEST_DATA "/checks") / file));
        planted.insert(plants.begin(), plants.end());
    }
    for (const Finding& f : RunChecks(config, all)) {
        const std::string& file = files.at(config.Modules()[f.module].address);
        found.insert({file, f.line, f.code});
        if (!planted.count({file, f.line, f.code}))
            unexpected.push_back(file + ":" + std::to_string(f.line) + ": " + f.code + " " + f.message);
    }

    std::map<std::string, Figures> figures;
    for (const CheckRule& rule : CheckRules()) figures[rule.code];
    for (const Plant& p : planted) {
        ++figures[p.code].planted;
        if (found.count(p)) ++figures[p.code].found;
    }
    for (const Plant& f : found)
        if (!planted.count(f)) ++figures[f.code].wrong;

    std::ostringstream table;
    table << "| код | по умолчанию | заложено | найдено | ложных | полнота | точность |\n"
             "|---|---|---|---|---|---|---|\n";
    for (const CheckRule& rule : CheckRules()) {
        const Figures& f = figures[rule.code];
        const size_t reported = f.found + f.wrong;
        const auto percent = [](size_t part, size_t whole) {
            return whole == 0 ? std::string("—") : std::to_string(part * 100 / whole) + " %";
        };
        table << "| " << rule.code << " | " << (rule.onByDefault ? "вкл" : "выкл") << " | " << f.planted
              << " | " << f.found << " | " << f.wrong << " | " << percent(f.found, f.planted) << " | "
              << percent(f.found, reported) << " |\n";
        if (!rule.onByDefault) continue;
        EXPECT_EQ(f.found, f.planted) << rule.code << " misses plants";
        EXPECT_GE(f.found * 100, reported * 95) << rule.code << " is under 95 % precision";
        EXPECT_GT(f.planted, 0u) << rule.code << " has no plant";
    }
    std::cout << table.str();
    for (const std::string& u : unexpected) ADD_FAILURE() << "not planted: " << u;
    for (const Plant& p : planted)
        if (!found.count(p)) ADD_FAILURE() << "missed: " << p.file << ":" << p.line << ": " << p.code;
}

} // namespace
} // namespace kesta
