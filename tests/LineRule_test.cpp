// The one rule of what ends a line, and places by offset and by line and
// column under it.
#include "index/ModulePlace.h"
#include "markup/LineRule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kesta {
namespace {

TEST(LineRule, EveryKindOfBreakEndsOneLine) {
    const struct {
        const char* name;
        std::string text;
        std::vector<uint32_t> starts;
    } cases[] = {
        {"empty", "", {0}},
        {"no break", "abc", {0}},
        {"CR LF, final break", "a\r\nb\r\n", {0, 3, 6}},
        {"CR LF, no final break", "a\r\nb", {0, 3}},
        {"lone LF", "a\nb", {0, 2}},
        {"lone CR", "a\rb", {0, 2}},
        {"LF CR is two breaks", "a\n\rb", {0, 2, 3}},
        {"CR CR LF", "a\r\r\nb", {0, 2, 4}},
        {"breaks only", "\r\n\n\r", {0, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LineStarts(c.text), c.starts);
        EXPECT_EQ(LineCount(c.text), c.starts.size());
        for (size_t line = 1; line <= c.starts.size(); ++line) {
            const std::string_view text = LineText(c.text, c.starts, line);
            EXPECT_EQ(text.find_first_of("\r\n"), std::string_view::npos) << "line " << line;
            EXPECT_EQ(static_cast<size_t>(text.data() - c.text.data()), c.starts[line - 1]);
        }
    }
}

TEST(LineRule, LineAndColumnRoundTrip) {
    const std::string text = "ab\r\ncd\nef\rg";
    const std::vector<uint32_t> starts = LineStarts(text);
    for (size_t offset = 0; offset <= text.size(); ++offset) {
        SCOPED_TRACE(offset);
        const LineColumn place = LineColumnOf(starts, offset);
        const bool inBreak = offset < text.size() && (text[offset] == '\r' || text[offset] == '\n');
        // A break's bytes have no place of their own: they clamp to the line's end.
        const size_t back = OffsetOf(text, starts, place);
        if (inBreak)
            EXPECT_EQ(back, LineEnd(text, starts[place.line - 1]));
        else
            EXPECT_EQ(back, offset);
    }
    EXPECT_EQ(OffsetOf(text, starts, {2, 99}), 6u);  // clamped to line 2's end
    EXPECT_EQ(OffsetOf(text, starts, {99, 0}), 10u); // clamped to the last line
    EXPECT_EQ(LineColumnOf(starts, 8).line, 3u);
    EXPECT_EQ(LineColumnOf(starts, 8).column, 1u);
}

TEST(ModulePlaceTest, PrintsAsTheCommandLineNamesPlaces) {
    IndexedModule module;
    module.text = "Перем А;\r\nПроцедура Б()\nКонецПроцедуры";
    module.lineStarts = LineStarts(module.text);
    const ModuleAddress address{ModuleAddress::Kind::Form, 35};
    const ModulePlace place = ModulePlace::AtLine(address, module, {3, 4});
    EXPECT_EQ(place.offset, module.lineStarts[2] + 4);
    EXPECT_EQ(place.ToString(), "35/form:3:5");
    EXPECT_EQ(ModulePlace::AtOffset(ModuleAddress::Report(), module, 0).ToString(), "report:1:1");
    for (const char* text : {"report", "global", "35/form", "7/groupform"})
        EXPECT_EQ(ModuleAddress::Parse(text).value().ToString(), text);
    EXPECT_FALSE(ModuleAddress::Parse("0/report"));
}

} // namespace
} // namespace kesta
