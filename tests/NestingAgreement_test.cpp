// The syntax tree and the markup engine agree on the nesting of blocks: on
// every piece of a module the engine writes as a schema line, the labels it
// shows are the conditions and loops of the tree whose body holds the piece,
// outermost first, a condition as 'i' and a loop as 'с'.
//
// What the tree calls a block's body: from the end of the word that closes
// its header (Тогда, Цикл) to the start of its end word (КонецЕсли,
// КонецЦикла); a piece that begins with the condition's Иначе or ИначеЕсли
// stands outside it, as the engine shows those lines with the labels around
// the condition. A piece belongs where its first byte is (leading blanks
// trimmed). The engine knows no other kind of block: Попытка gives no label,
// and the tree's Try nodes take no part.
//
// The engine reads lines, not the language, and differs by design where
// these rules say; nothing else counts as agreement:
// - Prose: a description module holds text for people, not code; its
//   modules are not compared.
// - HeaderOverLines: a condition whose Тогда stands on a later line than
//   its Если is open to the engine from the Если line on, so the lines of
//   its header after the first carry its label.
// - BranchWordNotSeen: an Иначе or ИначеЕсли glued to what follows (a "//"
//   right after it) is no branch word to the engine, which shows the line
//   with the condition's label.
// - StackApart: the engine opens at most one block and closes at most one
//   per piece, finds an opening word only between blanks or brackets and
//   outside strings, and takes an end word anywhere in the piece (inside a
//   string or a longer name as well); where a piece opens or closes other
//   blocks for the engine than for the tree, the two stacks part, and the
//   rest of the module is not compared.
#include "index/ConfigIndex.h"
#include "language/SyntaxTree.h"
#include "markup/BlockObserver.h"
#include "markup/CodCursor.h"
#include "markup/Schema.h"
#include "platform/Cp1251.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kesta {
namespace {

using language::Keyword;
using language::kNoNode;
using language::Node;
using language::NodeKind;
using language::SyntaxTree;
using language::TokenKind;
using testing::Cp;

constexpr char kCondition = CodCursor::kConditionSymbol;
constexpr char kLoop = CodCursor::kLoopSymbol;

struct Block {
    char symbol = 0;
    uint32_t begin = 0;          // the block's first word
    uint32_t bodyBegin = 0;      // past the word that closes the header
    uint32_t bodyEnd = 0;        // the end word, or the block's end when it has none
    uint32_t opensAt = 0;        // the word that opens it to the engine: Если, or Цикл
    bool ended = false;          // it has its end word (at bodyEnd)
    std::vector<uint32_t> elses; // where its Иначе and ИначеЕсли words stand
};

// The offset of the first significant token of `node`; its end when none.
uint32_t FirstWord(const SyntaxTree& tree, const Node& node) {
    for (uint32_t t = node.first; t < node.end; ++t)
        if (!language::IsTrivia(tree.Tokens()[t].kind)) return tree.OffsetOf(t);
    return tree.OffsetOf(node.end);
}

std::vector<Block> BlocksOf(const SyntaxTree& tree) {
    std::vector<Block> blocks;
    const auto& nodes = tree.Nodes();
    const auto& tokens = tree.Tokens();
    for (const Node& node : nodes) {
        if (node.kind != NodeKind::If && node.kind != NodeKind::While && node.kind != NodeKind::For) continue;
        Block block;
        block.symbol = node.kind == NodeKind::If ? kCondition : kLoop;
        block.begin = FirstWord(tree, node);
        block.bodyBegin = block.bodyEnd = tree.OffsetOf(node.end);
        block.opensAt = block.begin;
        const Keyword opens = node.kind == NodeKind::If ? Keyword::Then : Keyword::Do;
        const Keyword ends = node.kind == NodeKind::If ? Keyword::EndIf : Keyword::EndDo;
        bool opened = false;
        // The node's own tokens: those that none of its children covers.
        uint32_t child = node.firstChild;
        for (uint32_t t = node.first; t < node.end; ++t) {
            while (child != kNoNode && nodes[child].end <= t) child = nodes[child].nextSibling;
            if (child != kNoNode && nodes[child].first <= t) {
                if (nodes[child].kind == NodeKind::ElsIf || nodes[child].kind == NodeKind::Else) {
                    block.elses.push_back(FirstWord(tree, nodes[child]));
                    // Their own tokens are theirs; the condition's body goes on.
                }
                t = nodes[child].end - 1;
                continue;
            }
            if (tokens[t].kind != TokenKind::Keyword) continue;
            if (!opened && tokens[t].keyword == opens) {
                block.bodyBegin = tree.OffsetOf(t + 1);
                if (node.kind != NodeKind::If) block.opensAt = tree.OffsetOf(t);
                opened = true;
            } else if (opened && tokens[t].keyword == ends) {
                block.bodyEnd = tree.OffsetOf(t);
                block.ended = true;
            }
        }
        blocks.push_back(std::move(block));
    }
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.begin < b.begin; });
    return blocks;
}

// The symbols of the blocks whose body holds `offset`, outermost first.
std::string TreeLabels(const std::vector<Block>& blocks, uint32_t offset) {
    std::string out;
    for (const Block& b : blocks) {
        if (b.begin > offset) break;
        if (offset < b.bodyBegin || offset >= b.bodyEnd) continue;
        if (std::find(b.elses.begin(), b.elses.end(), offset) != b.elses.end()) continue;
        out += b.symbol;
    }
    return out;
}

// The symbols of the labels that begin a schema line ("1i_2с_" gives "iс").
std::string EngineLabels(std::string_view line) {
    std::string out;
    size_t i = 0;
    for (;;) {
        size_t k = i;
        while (k < line.size() && line[k] >= '0' && line[k] <= '9') ++k;
        if (k == i || k + 1 >= line.size() || line[k + 1] != '_' ||
            (line[k] != kCondition && line[k] != kLoop))
            break;
        out += line[k];
        i = k + 2;
    }
    return out;
}

enum class Rule { None, HeaderOverLines, BranchWordNotSeen, StackApart };

const char* RuleName(Rule rule) {
    switch (rule) {
    case Rule::None: return "unexplained";
    case Rule::HeaderOverLines: return "HeaderOverLines";
    case Rule::BranchWordNotSeen: return "BranchWordNotSeen";
    case Rule::StackApart: return "StackApart";
    }
    return "?";
}

struct Difference {
    int line = 0;
    Rule rule = Rule::None;
    std::string engine, tree; // the labels' symbols
    std::string piece;        // UTF-8
};

struct Recorder : BlockObserver {
    void Line(const LineBlocks& line) override { lines.push_back({line.opened, line.closed, line.branch}); }
    struct Seen {
        char opened;
        bool closed, branch;
    };
    std::vector<Seen> lines;
};

// The engine's separators around a word: blanks, line breaks and brackets.
bool Separates(char c) { return c == '(' || c == ')' || CodCursor::IsWhite(static_cast<unsigned char>(c)); }

// The tree's words of blocks in the text [at, next) of a piece.
struct PieceWords {
    bool opening = false;      // an Если or a Цикл
    bool gluedOpening = false; // one of them touches a byte that is no separator
    bool end = false;          // a КонецЕсли or a КонецЦикла
};

PieceWords WordsOf(const SyntaxTree& tree, uint32_t at, uint32_t next) {
    PieceWords words;
    const auto& tokens = tree.Tokens();
    const std::string_view text = tree.Text();
    // the first token at or after `at`
    size_t lo = 0, hi = tokens.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (tokens[mid].offset < at)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (size_t i = lo; i < tokens.size() && tokens[i].offset < next; ++i) {
        const language::Token t = tokens[i];
        if (t.kind != TokenKind::Keyword) continue;
        if (t.keyword == Keyword::If || t.keyword == Keyword::Do) {
            words.opening = true;
            const uint32_t end =
                i + 1 == tokens.size() ? static_cast<uint32_t>(text.size()) : tokens[i + 1].offset;
            words.gluedOpening |= (t.offset > at && !Separates(text[t.offset - 1])) ||
                                  (end < text.size() && end < next && !Separates(text[end]));
        }
        words.end |= t.keyword == Keyword::EndIf || t.keyword == Keyword::EndDo;
    }
    return words;
}

// The pieces where the engine's labels and the tree's differ, each with the
// rule that explains it (Rule::None: none does).
std::vector<Difference> Compare(std::string_view text) {
    const SyntaxTree tree = SyntaxTree::Parse(text);
    const std::vector<Block> blocks = BlocksOf(tree);
    CodCursor cursor(text, 3);
    Recorder seen;
    cursor.observer = &seen;
    const std::string& schema = cursor.MarkUp();
    std::vector<Difference> out;
    size_t lineStart = 0;
    const size_t pieces = cursor.pieceOffsets.size();
    for (size_t k = 0; k < pieces; ++k) {
        const size_t lineEnd = schema.find("\r\n", lineStart);
        const std::string_view line(schema.data() + lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        const uint32_t at = cursor.pieceOffsets[k];
        const uint32_t next =
            k + 1 < pieces ? cursor.pieceOffsets[k + 1] : static_cast<uint32_t>(text.size());
        Difference d;
        d.line = cursor.lineMap[k + 1];
        d.engine = EngineLabels(line);
        d.tree = TreeLabels(blocks, at);
        d.piece = cp1251::ToUtf8(text.substr(at, next - at));

        std::string opened;
        size_t ended = 0;
        for (const Block& b : blocks) {
            if (b.opensAt >= at && b.opensAt < next) opened += b.symbol;
            ended += b.ended && b.bodyEnd >= at && b.bodyEnd < next;
        }
        const std::string engineOpened = seen.lines[k].opened ? std::string(1, seen.lines[k].opened) : "";
        const size_t engineClosed = seen.lines[k].closed ? 1 : 0;
        if (opened != engineOpened || ended != engineClosed) {
            // The stacks part here: by design only for a cause the rule names.
            const PieceWords words = WordsOf(tree, at, next);
            const bool opensExplained = opened == engineOpened || opened.size() > 1 ||
                                        (engineOpened.empty() && words.gluedOpening) ||
                                        (opened.empty() && !words.opening);
            const bool closesExplained = ended == engineClosed || (engineClosed == 1 && ended > 1) ||
                                         (engineClosed == 1 && ended == 0 && !words.end);
            d.rule = opensExplained && closesExplained ? Rule::StackApart : Rule::None;
            out.push_back(std::move(d));
            break;
        }
        if (d.engine == d.tree) continue;
        // Both rules leave the engine showing one condition more, innermost.
        if (d.engine == d.tree + kCondition)
            for (const Block& b : blocks) {
                if (b.symbol == kCondition && at > b.begin && at < b.bodyBegin)
                    d.rule = Rule::HeaderOverLines;
                if (!seen.lines[k].branch && std::find(b.elses.begin(), b.elses.end(), at) != b.elses.end())
                    d.rule = Rule::BranchWordNotSeen;
            }
        out.push_back(std::move(d));
    }
    return out;
}

std::string Describe(const std::string& module, const Difference& d) {
    return module + ":" + std::to_string(d.line) + " " + RuleName(d.rule) + ": engine [" +
           cp1251::ToUtf8(d.engine) + "] tree [" + cp1251::ToUtf8(d.tree) + "] " + d.piece;
}

TEST(NestingAgreement, EveryCodeModuleOfTheSamples) {
    size_t modules = 0;
    for (const char* file : {KESTA_SAMPLES "/1cv7.md", KESTA_SAMPLES "/report.ert"}) {
        const IndexOpening opened = ConfigIndex::OpenAndBuild(file);
        ASSERT_TRUE(opened.index) << file;
        for (const IndexedModule& module : opened.index->Modules()) {
            if (module.kind == ModuleKind::Description) continue; // Prose
            ++modules;
            EXPECT_TRUE(SyntaxTree::Parse(module.text).Problems().empty()) << module.address;
            for (const Difference& d : Compare(module.text))
                EXPECT_NE(d.rule, Rule::None) << Describe(module.address, d);
        }
    }
    EXPECT_GE(modules, 15u);
}

// The modules of the markup cases (tests/data/markup-cases.txt) that parse
// without a syntax error, as the view holds them (every break a CR LF); the
// others are broken on purpose, to show what the engine makes of that.
TEST(NestingAgreement, WellFormedMarkupCases) {
    std::vector<std::pair<std::string, std::string>> modules;
    std::istringstream in(testing::ReadBytes(KESTA_TEST_DATA "/markup-cases.txt"));
    enum { kPreamble, kModule, kExpected } part = kPreamble;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("### ", 0) == 0) {
            modules.emplace_back(line.substr(4), std::string());
            part = kModule;
        } else if (part == kModule && line == "---") {
            part = kExpected;
        } else if (part == kModule && line.rfind("@", 0) != 0) {
            for (const auto& [symbol, byte] : std::initializer_list<std::pair<std::string, std::string>>{
                     {"→", "\t"}, {"␣", " "}, {"␍", "\r"}, {"␊", "\n"}, {"␀", std::string(1, '\0')}})
                for (size_t at = 0; (at = line.find(symbol, at)) != std::string::npos; at += byte.size())
                    line.replace(at, symbol.size(), byte);
            modules.back().second += cp1251::FromUtf8(line) + "\r\n";
        }
    }
    size_t compared = 0;
    for (auto& [name, text] : modules) {
        text = ToViewText(text);
        if (!SyntaxTree::Parse(text).Problems().empty()) continue;
        ++compared;
        for (const Difference& d : Compare(text)) EXPECT_NE(d.rule, Rule::None) << Describe(name, d);
    }
    EXPECT_GE(compared, modules.size() / 2);
}

// Well-formed code where the engine differs by design: each difference is
// the one its rule names, on the line it names, and nothing else differs.
TEST(NestingAgreement, DifferencesByDesignAreTheOnesTheRulesName) {
    const struct {
        const char* name;
        const char* module;
        std::vector<std::pair<int, Rule>> differences;
    } cases[] = {
        {"nested blocks, branches, a block on one line, a try",
         "Процедура П()\r\n"
         "\tЕсли А Тогда Б(); КонецЕсли;\r\n"
         "\tДля Сч = 1 По 10 Цикл\r\n"
         "\t\tПопытка\r\n"
         "\t\t\tЕсли А Тогда\r\n"
         "\t\t\t\tПока Б Цикл В(); КонецЦикла;\r\n"
         "\t\t\tИначеЕсли Б\r\n"
         "\t\t\t\tИ В Тогда // условие на двух строках\r\n"
         "\t\t\t\tПрервать;\r\n"
         "\t\t\tИначе\r\n"
         "\t\t\t\tПродолжить;\r\n"
         "\t\t\tКонецЕсли;\r\n"
         "\t\tИсключение\r\n"
         "\t\tКонецПопытки;\r\n"
         "\tКонецЦикла;\r\n"
         "КонецПроцедуры\r\n",
         {}},
        {"a condition's header over two lines",
         "Если А\r\n\tИ Б Тогда\r\n\tВ();\r\nКонецЕсли;\r\n",
         {{2, Rule::HeaderOverLines}}},
        {"Иначе glued to a comment",
         "Если А Тогда\r\n\tБ();\r\nИначе//нет\r\n\tВ();\r\nКонецЕсли;\r\n",
         {{3, Rule::BranchWordNotSeen}}},
        {"Цикл glued to a comment", "Пока А Цикл//да\r\n\tБ();\r\nКонецЦикла;\r\n", {{1, Rule::StackApart}}},
        {"an end word in a string",
         "Если А Тогда\r\n\tСообщить(\"КонецЕсли\");\r\n\tБ();\r\nКонецЕсли;\r\n",
         {{2, Rule::StackApart}}},
        {"an end word in a name",
         "Пока А Цикл\r\n\tНайтиКонецЦикла();\r\nКонецЦикла;\r\n",
         {{2, Rule::StackApart}}},
        {"two blocks opened in one piece",
         "Если А Тогда Пока Б Цикл\r\n\tВ();\r\nКонецЦикла;\r\nКонецЕсли;\r\n",
         {{1, Rule::StackApart}}},
        {"a ; inside a string", "А = \"один; Если два\";\r\nБ = 1;\r\n", {{1, Rule::StackApart}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = Cp(c.module);
        ASSERT_TRUE(SyntaxTree::Parse(text).Problems().empty());
        std::vector<std::pair<int, Rule>> found;
        for (const Difference& d : Compare(text)) found.emplace_back(d.line, d.rule);
        EXPECT_EQ(found, c.differences);
    }
}

} // namespace
} // namespace kesta
