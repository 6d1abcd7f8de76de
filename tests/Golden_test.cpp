// Every golden output of tests/golden/list, produced by kesta-cli from the
// project's root and compared byte for byte; a difference shows as a unified
// diff. scripts/update-goldens.sh rewrites the files from the same list.
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {
namespace {

struct Golden {
    std::string file; // from the project's root
    int exitCode = 0; // "exit=N" before the arguments
    std::vector<std::string> args;
};

// Where an argument says @TMP@, a fresh temporary folder; in the output it
// is @TMP@ again.
constexpr std::string_view kTemporary = "@TMP@";

std::vector<Golden> ReadList() {
    std::vector<Golden> list;
    std::istringstream in(testing::ReadBytes(KESTA_SOURCE_DIR "/tests/golden/list"));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Golden g;
        if (!(words >> g.file) || g.file[0] == '#') continue;
        for (std::string w; words >> w;) {
            if (g.args.empty() && w.rfind("exit=", 0) == 0)
                g.exitCode = std::stoi(w.substr(5));
            else
                g.args.push_back(w);
        }
        list.push_back(std::move(g));
    }
    return list;
}

TEST(Golden, EveryListedOutputMatchesItsFile) {
    const std::vector<Golden> list = ReadList();
    ASSERT_FALSE(list.empty());
    for (const Golden& g : list) {
        SCOPED_TRACE(g.file);
        std::vector<std::string> args = g.args;
        std::string temporary;
        for (std::string& a : args)
            if (const size_t at = a.find(kTemporary); at != std::string::npos) {
                if (temporary.empty()) temporary = testing::MakeTempDir();
                a.replace(at, kTemporary.size(), temporary);
            }
        testing::ProcessResult r = testing::RunProgram(KESTA_CLI, args, KESTA_SOURCE_DIR);
        EXPECT_EQ(r.exitCode, g.exitCode) << r.err;
        if (!temporary.empty())
            for (size_t at; (at = r.out.find(temporary)) != std::string::npos;)
                r.out.replace(at, temporary.size(), kTemporary);
        const bool cp1251 = std::find(g.args.begin(), g.args.end(), "--cp1251") != g.args.end();
        const std::string diff =
            testing::GoldenDiff(testing::ReadBytes(KESTA_SOURCE_DIR "/" + g.file), r.out, cp1251);
        if (!diff.empty())
            ADD_FAILURE() << "kesta-cli output differs from " << g.file << ":\n"
                          << diff
                          << "if the change is intended, run scripts/update-goldens.sh and review "
                             "the diff";
    }
}

TEST(Golden, EveryFileOfTheFolderIsListed) {
    std::set<std::string> listed;
    for (const Golden& g : ReadList()) listed.insert(g.file);
    for (const auto& entry : std::filesystem::directory_iterator(KESTA_SOURCE_DIR "/tests/golden")) {
        const std::string name = "tests/golden/" + entry.path().filename().string();
        if (name == "tests/golden/list") continue;
        EXPECT_TRUE(listed.count(name)) << name << " is not in tests/golden/list";
    }
}

} // namespace
} // namespace kesta
