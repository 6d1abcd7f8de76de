// The core's renderers of a schema: rich text on small cases written out in
// full, and every text format on a schema far larger than the writers' chunk,
// checked against a whole-string rendering.
#include "markup/SchemaWriters.h"
#include "platform/Cp1251.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kesta {
namespace {

std::string Rtf(std::string_view text, const std::vector<ColorPos>& runs, const RtfFont& font = {}) {
    std::ostringstream out;
    WriteRtf(out, text, runs, font);
    return out.str();
}

TEST(SchemaWriters, RichTextFormatsEscapesAndBreaks) {
    const std::string head =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fnil\\fcharset204 "
        "MS Sans Serif;}}\r\n{\\colortbl ;\\red0\\green0\\blue0;";
    const std::string start = "}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20\\cf1\\b ";
    const std::string red = "\\red255\\green0\\blue0;", blue = "\\red0\\green0\\blue255;",
                      teal = "\\red0\\green127\\blue127;";
    const struct {
        const char* name;
        std::string text;
        std::vector<ColorPos> runs;
        std::string colours, body;
    } cases[] = {
        {"no runs: the font's own format", "a\r\nb", {}, "", "a\\par\r\nb"},
        {"signs and code page bytes escaped", "{\\}\t\xC0\x98", {}, "", "\\{\\\\\\}\\tab \\'c0\\'98"},
        {"labels, code and comment",
         "1i_ x // c\r\n",
         {{0, kLabels}, {3, kCode}, {6, kComment}},
         red + teal,
         "\\cf2\\b 1i_\\cf1\\b  x \\cf3\\b0 // c\\par\r\n"},
        {"a header after empty labels: the labels' colour is not used",
         "  P()\r\n",
         {{0, kLabels}, {0, kCode}, {0, kHeader}},
         blue,
         "\\cf2\\b   P()\\par\r\n"},
        {"a CR LF split by a run boundary is one break",
         "a\r\nb",
         {{0, kLabels}, {2, kCode}},
         red,
         "\\cf2\\b a\\par\r\n\\cf1\\b b"},
        {"lone LF and lone CR are breaks", "a\nb\rc", {}, "", "a\\par\r\nb\\par\r\nc"},
        {"runs past the text are clamped", "ab", {{1, kHeader}, {9, kComment}}, blue, "a\\cf2\\b b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rtf(c.text, c.runs), head + c.colours + start + c.body + "}\r\n");
    }
    RtfFont font;
    font.family = testing::Cp("Шрифт {1}");
    font.halfPoints = 7;
    font.bold = false;
    font.colour = Rgb(1, 2, 3);
    EXPECT_EQ(Rtf("x", {}, font),
              "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fnil\\fcharset204 "
              "\\'d8\\'f0\\'e8\\'f4\\'f2 \\{1\\};}}\r\n{\\colortbl ;\\red1\\green2\\blue3;}\r\n"
              "\\viewkind4\\uc1\\pard\\f0\\fs7\\cf1\\b0 x}\r\n");
}

// A schema of a few megabytes with every kind of run and every sign JSON
// escapes, so that chunk boundaries fall everywhere.
const Schema& Large() {
    static const Schema schema = [] {
        std::string module;
        for (int i = 0; i < 10000; ++i)
            module += testing::Cp("Процедура П" + std::to_string(i) +
                                  "()\r\nЕсли А Тогда\r\n\tБ = \"\\\x01\"; // ё\r\nКонецЕсли;\r\n"
                                  "КонецПроцедуры\r\n");
        return MarkUpModule(module, 15);
    }();
    return schema;
}

TEST(SchemaWriters, LargeSchemasComeOutWhole) {
    const Schema& schema = Large();
    ASSERT_GT(schema.text.size(), 1u << 20);
    const std::string utf8 = cp1251::ToUtf8(schema.text);

    std::ostringstream plain;
    WriteSchema(plain, schema, SchemaFormat::Utf8);
    EXPECT_TRUE(plain.str() == utf8);

    std::ostringstream cp;
    WriteSchema(cp, schema, SchemaFormat::Cp1251);
    EXPECT_TRUE(cp.str() == schema.text);

    // Without its escapes and CRs the coloured text is the plain one.
    std::ostringstream ansi;
    WriteSchema(ansi, schema, SchemaFormat::Ansi);
    std::string stripped, lf;
    const std::string a = ansi.str();
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == '\x1b') {
            i = a.find('m', i);
            continue;
        }
        stripped += a[i];
    }
    for (char c : utf8)
        if (c != '\r') lf += c;
    EXPECT_TRUE(stripped == lf);

    // The JSON text member is the whole text, escaped.
    std::ostringstream json;
    WriteSchema(json, schema, SchemaFormat::Json);
    std::string escaped = "{\"schema\":\"";
    for (char c : utf8) {
        switch (c) {
        case '"': escaped += "\\\""; break;
        case '\\': escaped += "\\\\"; break;
        case '\r': escaped += "\\r"; break;
        case '\n': escaped += "\\n"; break;
        case '\t': escaped += "\\t"; break;
        case '\x01': escaped += "\\u0001"; break;
        default: escaped += c;
        }
    }
    escaped += "\",\"runs\":[[0,1],[0,0],[0,2],";
    EXPECT_TRUE(json.str().starts_with(escaped));
    EXPECT_TRUE(json.str().ends_with(",\"complete\":true}\n"));
}

TEST(SchemaWriters, AFailingStreamIsLeftFailed) {
    const Schema schema = MarkUpModule(testing::Cp("Если А Тогда // б\r\nКонецЕсли;"), 3);
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    for (const SchemaFormat format : {SchemaFormat::Utf8, SchemaFormat::Ansi, SchemaFormat::Cp1251,
                                      SchemaFormat::Json, SchemaFormat::Rtf}) {
        WriteSchema(out, schema, format);
        EXPECT_FALSE(out.good());
        EXPECT_TRUE(out.str().empty());
    }
}

} // namespace
} // namespace kesta
