// The markup cases of tests/data/markup-cases.txt, each run through the
// library (MarkUpModule over the text as a module view holds it) and through
// `kesta-cli schema --cp1251`, the two compared with the expected schema.
//
// The file is UTF-8 and converted to code page 1251. Lines before the first
// case are comments. A case:
//
//   ### name
//   @gap N                (optional; 3 when absent)
//   @no-final-break       (optional: the module's last line has no break)
//   module text lines
//   ---
//   expected schema lines
//
// and ends at the next "###" line or the file's end; empty lines at the end of
// the expected schema are dropped (a schema line is never empty). Every line
// of either part ends in CR LF. Signs that would be invisible are written as
// symbols: → a tab, ␣ a blank, ␍ a lone CR, ␊ a lone LF, ␀ a zero byte. A
// literal blank or tab at a line's end is refused, so that an editor that
// strips them cannot change a case unseen.
#include "markup/Schema.h"
#include "platform/Cp1251.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kesta {
namespace {

struct MarkupCase {
    std::string name;
    int line = 0; // of the "###" line in the file
    int gap = 3;
    std::string module;   // code page 1251
    std::string expected; // code page 1251
};

std::string Unescape(const std::string& utf8, int lineNumber) {
    if (!utf8.empty() && (utf8.back() == ' ' || utf8.back() == '\t'))
        throw std::runtime_error("line " + std::to_string(lineNumber) +
                                 ": a blank or tab at the line's end must be written as ␣ or →");
    std::string out = utf8;
    for (const auto& [symbol, byte] : std::initializer_list<std::pair<std::string, std::string>>{
             {"→", "\t"}, {"␣", " "}, {"␍", "\r"}, {"␊", "\n"}, {"␀", std::string(1, '\0')}}) {
        for (size_t at = 0; (at = out.find(symbol, at)) != std::string::npos; at += byte.size())
            out.replace(at, symbol.size(), byte);
    }
    return cp1251::FromUtf8(out);
}

std::vector<MarkupCase> ReadCases() {
    std::istringstream in(testing::ReadBytes(KESTA_TEST_DATA "/markup-cases.txt"));
    std::vector<MarkupCase> cases;
    enum { kPreamble, kOptions, kModule, kExpected } part = kPreamble;
    bool finalBreak = true;
    std::vector<std::string> expected;
    const auto finish = [&] {
        if (cases.empty()) return;
        MarkupCase& c = cases.back();
        if (part != kExpected) throw std::runtime_error("case \"" + c.name + "\" has no \"---\" line");
        if (!finalBreak && c.module.size() >= 2) c.module.resize(c.module.size() - 2);
        while (!expected.empty() && expected.back().empty()) expected.pop_back();
        for (const std::string& line : expected) c.expected += line + "\r\n";
        expected.clear();
    };
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.find('\r') != std::string::npos)
            throw std::runtime_error("line " + std::to_string(number) + ": write ␍ for a CR");
        if (line.rfind("### ", 0) == 0) {
            finish();
            MarkupCase next;
            next.name = line.substr(4);
            next.line = number;
            cases.push_back(std::move(next));
            part = kOptions;
            finalBreak = true;
            continue;
        }
        if (part == kPreamble) continue;
        if (part == kOptions && line.rfind("@gap ", 0) == 0) {
            cases.back().gap = std::stoi(line.substr(5));
            continue;
        }
        if (part == kOptions && line == "@no-final-break") {
            finalBreak = false;
            continue;
        }
        if (part != kExpected && line == "---") {
            part = kExpected;
            continue;
        }
        if (part == kOptions) part = kModule;
        if (part == kModule)
            cases.back().module += Unescape(line, number) + "\r\n";
        else
            expected.push_back(Unescape(line, number));
    }
    finish();
    return cases;
}

TEST(MarkupCases, ThroughTheLibrary) {
    const std::vector<MarkupCase> cases = ReadCases();
    ASSERT_FALSE(cases.empty());
    for (const MarkupCase& c : cases) {
        SCOPED_TRACE("markup-cases.txt:" + std::to_string(c.line) + " " + c.name);
        const Schema schema = MarkUpModule(ToViewText(c.module), c.gap);
        if (const std::string diff = testing::GoldenDiff(c.expected, schema.text); !diff.empty())
            ADD_FAILURE() << "expected schema (-) against the library's (+):\n" << diff;
        EXPECT_TRUE(schema.complete);
    }
}

TEST(MarkupCases, ThroughTheCommandLine) {
    const std::string dir = testing::MakeTempDir();
    const std::string path = dir + "/module.txt";
    for (const MarkupCase& c : ReadCases()) {
        SCOPED_TRACE("markup-cases.txt:" + std::to_string(c.line) + " " + c.name);
        testing::WriteBytes(path, c.module);
        const testing::ProcessResult r =
            testing::RunProgram(KESTA_CLI, {"schema", "--cp1251", "--gap", std::to_string(c.gap), path});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        if (const std::string diff = testing::GoldenDiff(c.expected, r.out); !diff.empty())
            ADD_FAILURE() << "expected schema (-) against kesta-cli's (+):\n" << diff;
    }
    std::remove(path.c_str());
    std::filesystem::remove(dir);
}

} // namespace
} // namespace kesta
