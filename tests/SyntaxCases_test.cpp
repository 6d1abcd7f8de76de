// The syntax cases of tests/data/syntax-cases.txt: each module text parsed,
// its tree printed (SyntaxTree::Dump) and compared with the expected one; the
// text rebuilt from every tree must equal its module.
//
// The file is UTF-8 and converted to code page 1251. Lines before the first
// case are comments. A case:
//
//   ### name
//   module text lines
//   ---
//   expected tree lines
//
// and ends at the next "###" line or the file's end. Module lines end in
// CR LF, and the last one has none (so a case's text is exactly what is
// written); empty lines at the end of either part are dropped. → is a tab.
//
// Also here: the round trip over every module of the samples, with no error
// on them, and inputs that must stay bounded (deep nesting, long chains).
#include "index/ConfigIndex.h"
#include "language/SyntaxTree.h"
#include "platform/Cp1251.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kesta::language {
namespace {

struct SyntaxCase {
    std::string name;
    int line = 0;
    std::string module;   // code page 1251
    std::string expected; // code page 1251
};

std::string Join(std::vector<std::string> lines) {
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
    return out;
}

std::string Convert(std::string utf8) {
    for (size_t at = 0; (at = utf8.find("→", at)) != std::string::npos;) utf8.replace(at, 3, "\t");
    return cp1251::FromUtf8(utf8);
}

std::vector<SyntaxCase> ReadCases() {
    std::istringstream in(testing::ReadBytes(KESTA_TEST_DATA "/syntax-cases.txt"));
    std::vector<SyntaxCase> cases;
    std::vector<std::string> module, expected;
    bool inExpected = false;
    const auto finish = [&] {
        if (cases.empty()) return;
        if (!inExpected) throw std::runtime_error("case \"" + cases.back().name + "\" has no \"---\" line");
        cases.back().module = Join(module);
        cases.back().expected = Join(expected) + "\r\n";
        module.clear();
        expected.clear();
    };
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.rfind("### ", 0) == 0) {
            finish();
            cases.push_back({line.substr(4), number, {}, {}});
            inExpected = false;
            continue;
        }
        if (cases.empty()) continue;
        if (!inExpected && line == "---") {
            inExpected = true;
            continue;
        }
        (inExpected ? expected : module).push_back(Convert(line));
    }
    finish();
    return cases;
}

TEST(SyntaxCases, TreesAsExpected) {
    const std::vector<SyntaxCase> cases = ReadCases();
    ASSERT_FALSE(cases.empty());
    for (const SyntaxCase& c : cases) {
        SCOPED_TRACE("syntax-cases.txt:" + std::to_string(c.line) + " " + c.name);
        const SyntaxTree tree = SyntaxTree::Parse(c.module);
        if (const std::string diff = testing::GoldenDiff(c.expected, tree.Dump()); !diff.empty())
            ADD_FAILURE() << "expected tree (-) against the parser's (+):\n" << diff;
        EXPECT_EQ(tree.Rebuild(), c.module);
    }
}

TEST(SyntaxTree, SampleModulesRoundTripWithoutErrors) {
    for (const char* file : {"1cv7.md", "report.ert"}) {
        const IndexOpening opening = ConfigIndex::OpenAndBuild(std::string(KESTA_SAMPLES) + "/" + file);
        ASSERT_TRUE(opening.index) << file;
        size_t parsed = 0;
        for (const IndexedModule& module : opening.index->Modules()) {
            if (module.kind == ModuleKind::Description) continue;
            SCOPED_TRACE(std::string(file) + " " + module.address);
            const SyntaxTree tree = SyntaxTree::Parse(module.text);
            EXPECT_EQ(tree.Rebuild(), module.text);
            for (const SyntaxProblem& p : tree.Problems())
                ADD_FAILURE() << "offset " << p.offset << ": " << tree.Describe(p);
            ++parsed;
        }
        EXPECT_GT(parsed, 0u) << file;
    }
}

// Bytes that start no token, a lone CR, a zero byte, a date or a label cut
// short: each is kept in the tree and told once.
TEST(SyntaxTree, OddBytesAreKeptAndTold) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> problems; // "offset message"
    };
    const Case cases[] = {
        {"a lone CR ends a line", "A = 1\rB = 2;", {"6 ожидалась \";\""}},
        {"a zero byte", std::string("A = 1;\0B = 2;", 13), {"6 недопустимый символ"}},
        {"a date cut by its line", "A = '01.01\r\nB = 2;", {"4 дата не закрыта"}},
        {"a tilde without a name", "~ A = 1;", {"0 недопустимый символ"}},
        {"a label without its colon", "~M A = 1;", {"0 ожидалось \":\" после метки"}},
        {"a string cut at the text's end", "A = \"x\r\n |y", {"4 строка не закрыта"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SyntaxTree tree = SyntaxTree::Parse(c.text);
        EXPECT_EQ(tree.Rebuild(), c.text);
        std::vector<std::string> problems;
        for (const SyntaxProblem& p : tree.Problems())
            problems.push_back(std::to_string(p.offset) + " " + tree.Describe(p));
        EXPECT_EQ(problems, c.problems);
    }
}

// Keywords in any letter case, Ё read as Е, in either spelling; words of a
// keyword's length and first letter that are none are not taken for one.
TEST(SyntaxTree, KeywordsAreFoundAndNearMissesAreNot) {
    const std::pair<const char*, Keyword> cases[] = {
        {"EndDo", Keyword::EndDo},
        {"ENDIF", Keyword::EndIf},
        {"elsif", Keyword::ElsIf},
        {"Export", Keyword::Export},
        {"EndTry", Keyword::EndTry},
        {"except", Keyword::Except},
        {"ИЛИ", Keyword::Or},
        {"и", Keyword::And},
        {"По", Keyword::To},
        {"пока", Keyword::While},
        {"КонЁцЕсли", Keyword::EndIf},
        {"Ёсли", Keyword::If},
        {"КОНЕЦПРОЦЕДУРЫ", Keyword::EndProcedure},
        {"Контекст", Keyword::Context},
        {"EndDx", Keyword::None},
        {"Exportx", Keyword::None},
        {"Пуск", Keyword::None},
        {"Ил", Keyword::None},
        {"КонецПроцедурыX", Keyword::None},
        {"", Keyword::None},
    };
    for (const auto& [word, keyword] : cases) {
        SCOPED_TRACE(word);
        EXPECT_EQ(KeywordOf(kesta::cp1251::FromUtf8(word)), keyword);
    }
}

// Tokens and nodes are kept packed; past 64 KB of text (a comment longer
// than that among them) and in nodes of 65,535 tokens or more they still read
// back as the text has them.
TEST(SyntaxTree, LargeModulesReadBackExactly) {
    std::string text;
    std::vector<std::string> expected; // each token's text
    const auto add = [&](std::initializer_list<std::string> tokens) {
        for (const std::string& t : tokens) {
            text += t;
            expected.push_back(t);
        }
    };
    const std::string a = cp1251::FromUtf8("А"), b = cp1251::FromUtf8("Б"), c = cp1251::FromUtf8("В");
    for (int i = 0; i < 20000; ++i) add({a, " ", "=", " ", b, " ", "+", " ", "1", ";", "\r\n"});
    add({"//" + std::string(200000, 'x'), "\r\n", c, " ", "=", "\t", "2", ";", "\r\n"});

    const SyntaxTree tree = SyntaxTree::Parse(text);
    ASSERT_EQ(tree.Tokens().size(), expected.size());
    uint32_t offset = 0;
    for (uint32_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(tree.OffsetOf(i), offset) << i;
        ASSERT_EQ(tree.Tokens()[i].offset, offset) << i;
        ASSERT_EQ(tree.TokenText(i), expected[i]) << i;
        offset += static_cast<uint32_t>(expected[i].size());
    }
    EXPECT_EQ(tree.Tokens()[expected.size() - 2].punct, Punct::Semicolon);

    const auto& nodes = tree.Nodes();
    const Node root = nodes[tree.Root()];
    EXPECT_EQ(root.first, 0u);
    EXPECT_EQ(root.end, expected.size());
    const Node statements = nodes[root.firstChild];
    EXPECT_EQ(statements.kind, NodeKind::Statements);
    EXPECT_EQ(statements.end, expected.size() - 1);
    std::vector<Node> assigns;
    for (uint32_t n = statements.firstChild; n != kNoNode; n = nodes[n].nextSibling)
        assigns.push_back(nodes[n]);
    ASSERT_EQ(assigns.size(), 20001u);
    EXPECT_EQ(assigns.front().first, 0u);
    EXPECT_EQ(assigns.front().end, 9u);
    EXPECT_EQ(assigns.back().kind, NodeKind::Assign);
    EXPECT_EQ(assigns.back().first, expected.size() - 7);
    EXPECT_EQ(assigns.back().end, expected.size() - 2);
    EXPECT_EQ(tree.Rebuild(), text);
}

// Nesting past the bound is an error, never a deep stack; long flat chains
// make deep trees whose walks must not recurse.
TEST(SyntaxTree, PathologicalInputsStayBounded) {
    const auto repeat = [](std::string_view piece, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += piece;
        return out;
    };
    const std::string cyrIf = cp1251::FromUtf8("Если А Тогда\r\n");
    const std::string cyrEnd = cp1251::FromUtf8("КонецЕсли;\r\n");
    struct Case {
        const char* name;
        std::string text;
        bool errors;
    };
    const Case cases[] = {
        {"parentheses", "A = " + repeat("(", 100000) + "1" + repeat(")", 100000) + ";", true},
        {"blocks", repeat(cyrIf, 20000) + repeat(cyrEnd, 20000), true},
        {"a long sum", "A = 1" + repeat(" + 1", 200000) + ";", false},
        {"a long member chain", "A = B" + repeat(".C", 200000) + ";", false},
        {"unary minuses", "A = " + repeat("-", 200000) + "1;", false},
        {"nested within the bound", "A = " + repeat("(", 100) + "1" + repeat(")", 100) + ";", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SyntaxTree tree = SyntaxTree::Parse(c.text);
        EXPECT_EQ(tree.Rebuild(), c.text);
        EXPECT_EQ(!tree.Problems().empty(), c.errors);
        EXPECT_LE(tree.MemoryBytes(), 40 * c.text.size());
    }
}

} // namespace
} // namespace kesta::language
