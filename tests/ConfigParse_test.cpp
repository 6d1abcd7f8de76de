// The main metadata text parser: records, their nesting, keys and names.
#include "config/MDObTree.h"

#include <gtest/gtest.h>

namespace kesta {
namespace {

// One line per record: the index of its parent (or "-"), key and name.
std::string Records(const MDObTree& tree) {
    std::string out;
    for (const auto& r : tree.objects) {
        std::string parent = "-";
        // A linear search turns the parent pointer into its index, so the cost grows with the
        // square of the record count. The deep nesting test therefore compares parent pointers
        // itself.
        for (size_t i = 0; i < tree.objects.size(); ++i)
            if (tree.objects[i] == r->parent) parent = std::to_string(i);
        out += parent + " " + std::string(r->Key()) + "|" + std::string(r->Name()) + "\n";
    }
    return out;
}

// The text is taken by value because ParseMetadata writes into its buffer. No record may be left
// open afterwards, even when the input lacks closing braces.
std::string Parse(std::string text) {
    MDObTree tree;
    tree.ParseMetadata(text.data());
    EXPECT_EQ(tree.current, nullptr);
    return Records(tree);
}

TEST(ConfigParse, RecordsKeysAndNames) {
    const std::string longName(70, 'n');
    // Quotes do not protect braces: in {"1","a{b"} the inner brace ends the first header before
    // its name is closed and opens a second record, whose header b" does not start with a quote.
    // That gives "- 1|" and "0 |".
    struct {
        const char* name;
        std::string text;
        std::string records;
    } cases[] = {
        {"category with a nested list", "{\"Consts\",{\"1\",\"A\"}}", "- Consts|\n0 1|A\n"},
        {"further values ignored", "{\"33\",\"Name1\",\"x\",\"y\"}", "- 33|Name1\n"},
        {"key and name cut", "{\"GenJrnlFldDescr\",\"" + longName + "\"}",
         "- GenJrnlFldDe|" + longName.substr(0, 64) + "\n"},
        {"line break before the first quote", "{\r\n\"Consts\",\"A\"}", "- |\n"},
        {"blank before the first quote", "{ \"Consts\"}", "- |\n"},
        {"empty header", "{}", "- |\n"},
        {"no closing quote of the key", "{\"abc}", "- |\n"},
        {"no closing quote of the name", "{\"k\",\"n}", "- k|\n"},
        {"values end at the first quote", "{\"a\"\"b\",\"c\"}", "- a|b\n"},
        {"brace inside a quoted value", "{\"1\",\"a{b\"}", "- 1|\n0 |\n"},
        {"closing brace inside a quoted value", "{\"1\",{\"2\",\"a}b\"}}", "- 1|\n0 2|\n"},
        {"text after the outermost record", "{\"A\"}junk{\"B\"}", "- A|\n- B|\n"},
        {"header text after a closing brace is no header", "{\"A\",{\"B\"}\"C\",\"D\"}", "- A|\n0 B|\n"},
        {"unclosed records", "{\"A\"{\"B\"", "- A|\n0 |\n"},
        {"one closing brace too many ends the parse", "{\"A\"}}{\"B\"}", "- A|\n"},
        {"closing brace first", "}{\"A\"}", ""},
        {"no brace", "\"A\",\"B\"", ""},
        {"empty text", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.text), c.records);
    }
}

TEST(ConfigParse, CutsTheTextInPlace) {
    std::string text = "{\"A\",{\"B\"}}tail";
    MDObTree tree;
    tree.ParseMetadata(text.data());
    // The four braces become NUL bytes and the rest stays as it was. The length 15 must be given,
    // since the literal starts with a NUL and would otherwise make an empty string.
    EXPECT_EQ(text, std::string("\0\"A\",\0\"B\"\0\0tail", 15));
}

TEST(ConfigParse, DeepNestingAndLongTextsAreTakenWhole) {
    // One level of recursion per brace would risk exhausting the stack at this depth.
    const size_t depth = 200000;
    std::string text(depth, '{');
    text += std::string(depth, '}');
    MDObTree tree;
    tree.ParseMetadata(text.data());
    ASSERT_EQ(tree.objects.size(), depth);
    for (size_t i = 1; i < depth; ++i) ASSERT_EQ(tree.objects[i]->parent, tree.objects[i - 1]);

    std::string wide = "{\"K\",\"" + std::string(10 << 20, 'x') + "\"}";
    // The same tree is parsed again: the single expected record shows that the 200000 earlier ones
    // are dropped.
    tree.ParseMetadata(wide.data());
    EXPECT_EQ(Records(tree), "- K|" + std::string(64, 'x') + "\n");
}

} // namespace
} // namespace kesta
