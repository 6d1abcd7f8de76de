// kesta-cli schema on module text files: encodings, formats and errors.
#include "platform/Cp1251.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

namespace kesta {
namespace {

using testing::ProcessResult;
using testing::RunProgram;

const std::string kExample = KESTA_TEST_DATA "/nested-blocks.txt";

std::string Golden() { return testing::ReadBytes(KESTA_TEST_DATA "/nested-blocks.schema"); }

TEST(CliSchema, Cp1251OutputIsTheExactSchema) {
    ProcessResult r = RunProgram(KESTA_CLI, {"schema", "--gap", "3", "--cp1251", kExample});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testing::GoldenDiff(Golden(), r.out), "");
}

TEST(CliSchema, DefaultOutputIsUtf8WithoutColoursWhenNotATerminal) {
    ProcessResult r = RunProgram(KESTA_CLI, {"schema", "--gap", "3", kExample});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, cp1251::ToUtf8(Golden()));
}

TEST(CliSchema, Utf8InputWithBomAndLfBreaksGivesTheSameSchema) {
    std::string utf8 = cp1251::ToUtf8(testing::ReadBytes(kExample));
    std::string lf;
    for (char c : utf8)
        if (c != '\r') lf += c;
    const std::string dir = testing::MakeTempDir();
    testing::WriteBytes(dir + "/m.txt", "\xEF\xBB\xBF" + lf);
    ProcessResult r = RunProgram(
        KESTA_CLI, {"schema", "--gap", "3", "--cp1251", "--input-encoding", "utf-8", dir + "/m.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testing::GoldenDiff(Golden(), r.out), "");
}

TEST(CliSchema, JsonCarriesRunsProceduresAndLineMap) {
    ProcessResult r = RunProgram(KESTA_CLI, {"schema", "--gap", "3", "--json", kExample});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"runs\":[[0,1],[0,0],[0,2],[38,1],[38,0],[63,1],[66,0],"), std::string::npos);
    EXPECT_NE(r.out.find("\"procedures\":[[0,\"Пересчет(Сумма) Экспорт\"]]"), std::string::npos);
    EXPECT_NE(r.out.find("\"lineMap\":[1,1,2,3,4,4,5,6,7,8,9]"), std::string::npos);
    EXPECT_NE(r.out.find("\"schema\":\"   Процедура Пересчет(Сумма) Экспорт\\r\\n"), std::string::npos);
}

TEST(CliSchema, ColoursLabelsHeadersAndCommentsOnRequest) {
    ProcessResult r = RunProgram(KESTA_CLI, {"schema", "--gap", "3", "--color", "always", kExample});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\x1b[1;31m1i_2с_\x1b[0m"), std::string::npos);
    EXPECT_NE(r.out.find("\x1b[1;34m   Процедура Пересчет(Сумма) Экспорт\x1b[0m"), std::string::npos);
    EXPECT_NE(r.out.find("\x1b[36m// накопление\x1b[0m"), std::string::npos);
}

TEST(CliSchema, ZeroByteEndsTheModule) {
    const std::string dir = testing::MakeTempDir();
    testing::WriteBytes(dir + "/z.txt", std::string("a = 1;\0b = 2;", 13));
    ProcessResult r = RunProgram(KESTA_CLI, {"schema", "--gap", "3", "--cp1251", dir + "/z.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "   a = 1;\r\n");
}

// A schema cut at its limit is written up to there, and the cut is told.
TEST(CliSchema, HostileNestingEndsWithTheLimitMessage) {
    const std::string dir = testing::MakeTempDir();
    std::string text;
    for (int i = 0; i < 100000; ++i) text += testing::Cp("Если Флаг = Истина Тогда\r\n");
    testing::WriteBytes(dir + "/nested.txt", text);
    // The schema's size from wc, the exit code on stderr behind the message.
    const ProcessResult r =
        RunProgram("/bin/sh", {"-c", "(\"$0\" schema --cp1251 \"$1\"; echo \"exit $?\" >&2) | wc -c",
                               KESTA_CLI, dir + "/nested.txt"});
    EXPECT_NE(r.err.find("kesta-cli: схема модуля слишком велика: разметка остановлена на строке "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(" из 100001, дальше схема превысила бы предел в 256 МБ"), std::string::npos);
    EXPECT_NE(r.err.find("\nexit 2\n"), std::string::npos);
    EXPECT_LE(std::stoull(r.out), size_t{256} << 20);
    EXPECT_GT(std::stoull(r.out), size_t{250} << 20);
    std::remove((dir + "/nested.txt").c_str());
}

TEST(CliSchema, BadArgumentsAndFilesFailWithAMessage) {
    struct {
        const char* name;
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {"gap too small", {"schema", "--gap", "2", kExample}, 2, "--gap"},
        {"gap too large", {"schema", "--gap", "33", kExample}, 2, "--gap"},
        {"gap not a number", {"schema", "--gap", "5x", kExample}, 2, "--gap"},
        {"gap missing", {"schema", "--gap"}, 2, "--gap"},
        {"unknown option", {"schema", "--frobnicate", kExample}, 2, "--frobnicate"},
        {"no file", {"schema"}, 2, "schema"},
        {"bad encoding", {"schema", "--input-encoding", "koi8", kExample}, 2, "koi8"},
        {"missing file", {"schema", "/nonexistent/m.txt"}, 2, "/nonexistent/m.txt"},
        {"a folder", {"schema", KESTA_TEST_DATA}, 2, KESTA_TEST_DATA},
        {"unknown command", {"frobnicate"}, 2, "frobnicate"},
        {"two formats", {"schema", "--json", "--rtf", kExample}, 2, "--rtf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessResult r = RunProgram(KESTA_CLI, c.args);
        EXPECT_EQ(r.exitCode, c.code);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

} // namespace
} // namespace kesta

namespace kesta {
namespace {

TEST(CliSchema, SampleModuleThroughTheCommandLineMatchesItsGolden) {
    testing::ProcessResult r =
        testing::RunProgram(KESTA_CLI, {"schema", "--cp1251", KESTA_SAMPLES "/global-module.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testing::GoldenDiff(testing::ReadBytes(KESTA_TEST_DATA "/global-module.schema"), r.out), "");
}

} // namespace
} // namespace kesta
