// The text view: positions with CR LF = 2, code page 1251 round trips, colour
// runs as shown on screen, selection in the same coordinates.
#include "platform/qt/TextView.h"

#include "markup/Schema.h"
#include "platform/Cp1251.h"

#include "TestFiles.h"

#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace kesta {
namespace {

using testing::Cp;

constexpr int32_t kBlack = Rgb(0, 0, 0);
constexpr int32_t kRed = Rgb(255, 0, 0);
constexpr int32_t kBlue = Rgb(0, 0, 255);
constexpr int32_t kTeal = Rgb(0, 127, 127);
constexpr SchemaPalette kFormats{kRed, kBlue, kTeal};

// Whether some pixel of the rectangle is near the colour: text is antialiased,
// so the strokes' cores carry it while their edges blend with the background.
bool Shows(const QImage& image, const QRect& rect, int32_t bgr) {
    const QColor want(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                    std::abs(c.blue() - want.blue()) <
                40)
                return true;
        }
    return false;
}

// Screen rectangle of the characters [position, position + length) of one line.
QRect CharsRect(const TextView& view, int position, int length) {
    QTextCursor c(view.document());
    c.setPosition(view.ToQtPosition(position));
    const QRect from = view.cursorRect(c);
    c.setPosition(view.ToQtPosition(position + length));
    const QRect to = view.cursorRect(c);
    return QRect(QPoint(from.left(), from.top()), QPoint(to.left(), from.bottom()));
}

// CR LF, a lone LF, a lone CR, Cyrillic, the unassigned byte 0x98 and an
// empty last line. As held: "аб" CR LF, "x" 0x98 CR LF, "z" CR LF, "", the
// lines starting at 0, 4, 8 and 11.
const std::string kMixed = Cp("аб") + "\r\nx\x98\nz\r";
const std::string kMixedHeld = Cp("аб") + "\r\nx\x98\r\nz\r\n";

TEST(TextViewPositions, LinesAndStartsCountCrLfAsTwo) {
    TextView view;
    view.SetText(kMixed);
    EXPECT_EQ(view.Text(), kMixedHeld);
    EXPECT_EQ(view.TextLength(), 11);
    EXPECT_EQ(view.LineCount(), 4);

    const int starts[] = {0, 4, 8, 11};
    for (int line = 0; line < 4; ++line) EXPECT_EQ(view.LineIndex(line), starts[line]) << line;
    EXPECT_EQ(view.LineIndex(4), -1);
    EXPECT_EQ(view.LineIndex(-2), -1);

    EXPECT_EQ(view.Line(0), Cp("аб"));
    EXPECT_EQ(view.Line(1), "x\x98");
    EXPECT_EQ(view.Line(3), "");
    EXPECT_EQ(view.Line(4), "");

    // position -> line: the two units of a break belong to the line they end.
    const std::pair<int, int> lineOf[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0},  {4, 1},  {5, 1},
                                          {6, 1}, {7, 1}, {8, 2}, {10, 2}, {11, 3}, {500, 3}};
    for (auto [position, line] : lineOf) EXPECT_EQ(view.LineFromChar(position), line) << position;
}

TEST(TextViewPositions, QtPositionsDifferByTheBreaksBefore) {
    TextView view;
    view.SetText(kMixed);
    // Characters of every line map both ways; "x" is Qt 3, 0x98 Qt 4, "z" Qt 6.
    for (int p : {0, 1, 2, 4, 5, 6, 8, 9, 11}) {
        const int line = view.LineFromChar(p);
        EXPECT_EQ(view.ToQtPosition(p), p - line) << p;
        EXPECT_EQ(view.FromQtPosition(view.ToQtPosition(p)), p) << p;
    }
    EXPECT_EQ(view.document()->characterAt(view.ToQtPosition(5)), QChar(0x98));
    EXPECT_EQ(view.document()->characterAt(view.ToQtPosition(8)), QLatin1Char('z'));
}

TEST(TextViewPositions, EditsOutsideTheViewKeepTheTableRight) {
    TextView view;
    view.SetText("ab\r\ncd");
    QTextCursor c(view.document());
    c.setPosition(0);
    c.insertText(QStringLiteral("x\ny"));
    EXPECT_EQ(view.Text(), "x\r\nyab\r\ncd");
    EXPECT_EQ(view.LineIndex(2), 8);
    EXPECT_EQ(view.TextLength(), 10);
    EXPECT_EQ(view.LineFromChar(7), 1);
    EXPECT_EQ(view.LineFromChar(8), 2);
}

TEST(TextViewText, RoundTripsEveryByteButBreaksAndZero) {
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n') bytes += static_cast<char>(b);
    TextView view;
    view.SetText(bytes + "\r\n" + bytes);
    EXPECT_EQ(view.Text(), bytes + "\r\n" + bytes); // 0xA0 stays a no-break space
    EXPECT_EQ(view.TextLength(), 2 * 253 + 2);
    EXPECT_EQ(view.Line(1), bytes);
}

TEST(TextViewText, CutAtTheFirstZeroByteAndCleared) {
    TextView view;
    view.SetText(std::string_view("ab\r\nc\0d\r\ne", 10));
    EXPECT_EQ(view.Text(), "ab\r\nc");
    EXPECT_EQ(view.LineCount(), 2);
    view.ClearText();
    EXPECT_EQ(view.Text(), "");
    EXPECT_EQ(view.TextLength(), 0);
    EXPECT_EQ(view.LineIndex(0), 0);
    EXPECT_EQ(view.LineIndex(1), -1);
}

TEST(TextViewSelection, StartLengthAndTextInPositions) {
    TextView view;
    view.SetText(kMixed);
    view.SetSelection(1, 4); // "б", CR LF, "x"
    EXPECT_EQ(view.SelStart(), 1);
    EXPECT_EQ(view.SelLength(), 4);
    EXPECT_EQ(view.SelectedText(), Cp("б") + "\r\nx");
    EXPECT_EQ(view.LineFromChar(-1), 0);

    view.SetSelection(5, 0);
    EXPECT_EQ(view.SelLength(), 0);
    EXPECT_EQ(view.SelectedText(), "");
    EXPECT_EQ(view.LineFromChar(-1), 1);

    view.SetSelection(8, 100); // clamped to the end
    EXPECT_EQ(view.SelStart(), 8);
    EXPECT_EQ(view.SelLength(), 3);
    EXPECT_EQ(view.SelectedText(), "z\r\n");
    EXPECT_EQ(view.LineFromChar(-1), 2);
}

TEST(TextViewSelection, SettingItScrollsNothing) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "line\r\n";
    TextView view;
    view.resize(300, 200);
    view.show();
    view.SetText(text);
    view.SetSelection(6 * 400, 4);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    view.ScrollCaret();
    EXPECT_GT(view.verticalScrollBar()->value(), 300);
}

class TextViewSchema : public ::testing::Test {
protected:
    void SetUp() override {
        module = testing::ReadBytes(KESTA_TEST_DATA "/nested-blocks.txt");
        schema = MarkUpModule(module, 3);
        ASSERT_EQ(schema.runs.size(), 22u);
        QFont font = view.font();
        font.setBold(true); // the schema views' own font
        view.setFont(font);
        view.resize(500, 300);
        view.SetSchema(schema.text, schema.runs, kFormats);
    }
    std::string module;
    Schema schema;
    TextView view;
};

TEST_F(TextViewSchema, ColoursAndBoldAtTheRuns) {
    EXPECT_EQ(view.Text(), schema.text);
    struct Case {
        int position;
        int32_t colour;
        bool bold;
    };
    const Case cases[] = {
        {0, kBlue, true},    {35, kBlue, true},  // header line, to its end
        {38, kBlack, true},  {60, kBlack, true}, // code in the view's own font
        {63, kRed, true},    {65, kRed, true},   // label 1i_
        {66, kBlack, true},  {91, kRed, true},    {96, kRed, true},    {97, kBlack, true},
        {128, kBlack, true}, {129, kTeal, false}, // comment to the line end
        {141, kTeal, false}, {144, kRed, true},   // the next line's label ends it
        {147, kBlack, true}, {173, kRed, true},   {176, kBlack, true}, {224, kBlack, true}, // last character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(view.ColourAt(c.position), c.colour);
        EXPECT_EQ(view.BoldAt(c.position), c.bold);
    }
}

TEST_F(TextViewSchema, RunsCrossingBreaksLieOnEachLine) {
    // The comment run 129..144 covers the rest of line 4; the header run
    // 0..38 the whole of line 0; nothing spills onto the next line's start.
    view.show();
    view.viewport()->grab(); // painting lays the runs on the visible lines
    auto formatsOf = [&](int line) { return view.document()->findBlockByNumber(line).layout()->formats(); };
    const auto header = formatsOf(0);
    ASSERT_EQ(header.size(), 1);
    EXPECT_EQ(header[0].start, 0);
    EXPECT_EQ(header[0].length, 36);
    const auto comment = formatsOf(4);
    ASSERT_EQ(comment.size(), 2);
    EXPECT_EQ(comment[1].start, 9);
    EXPECT_EQ(comment[1].length, 13);
    EXPECT_TRUE(formatsOf(1).isEmpty());
}

TEST_F(TextViewSchema, PaintedAsReportedAfterLayout) {
    view.show();
    view.resize(700, 400); // lays the lines out anew
    const QImage image = view.viewport()->grab().toImage();
    EXPECT_TRUE(Shows(image, CharsRect(view, 3, 9), kBlue));    // Процедура
    EXPECT_TRUE(Shows(image, CharsRect(view, 63, 3), kRed));    // 1i_
    EXPECT_TRUE(Shows(image, CharsRect(view, 129, 13), kTeal)); // the comment
    EXPECT_FALSE(Shows(image, CharsRect(view, 41, 4), kRed));   // Если: black
    EXPECT_TRUE(Shows(image, CharsRect(view, 41, 4), kBlack));
}

TEST(TextViewSchemaRuns, LinesScrolledToLaterAreColouredToo) {
    std::string text;
    std::vector<ColorPos> runs;
    for (int i = 0; i < 3000; ++i) {
        runs.push_back({static_cast<int>(text.size()), 1});
        runs.push_back({static_cast<int>(text.size()) + 6, 0});
        text += "1i_2i_   x = 1;\r\n";
    }
    TextView view;
    view.resize(300, 200);
    view.show();
    view.SetSchema(text, runs, kFormats);
    view.viewport()->grab();
    const int last = view.LineIndex(2999);
    view.SetSelection(last, 0);
    view.ScrollCaret();
    const QImage image = view.viewport()->grab().toImage();
    EXPECT_TRUE(Shows(image, CharsRect(view, last, 6), kRed));
    EXPECT_TRUE(Shows(image, CharsRect(view, last + 9, 5), kBlack));
    EXPECT_FALSE(Shows(image, CharsRect(view, last + 9, 5), kRed));
}

TEST_F(TextViewSchema, PlainTextDropsTheRuns) {
    view.SetText(schema.text);
    EXPECT_EQ(view.ColourAt(63), kBlack);
    EXPECT_TRUE(view.document()->findBlockByNumber(2).layout()->formats().isEmpty());
}

TEST(TextViewSchemaRuns, LastColouredRunReachesTheEnd) {
    TextView view;
    const std::string text = "a = 1;\r\nb = 2; // end";
    struct Case {
        const char* name;
        std::vector<ColorPos> runs;
        int position;
        int32_t colour;
    };
    const Case cases[] = {
        {"comment on the last line", {{0, 0}, {15, 3}}, 20, kTeal},
        {"header spanning a break", {{0, 2}, {10, 0}}, 8, kBlue},
        {"code to the end", {{0, 1}, {2, 0}}, 20, kBlack},
        {"run past the end ignored", {{0, 0}, {400, 1}}, 20, kBlack},
        {"no runs", {}, 0, kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.SetSchema(text, c.runs, kFormats);
        EXPECT_EQ(view.ColourAt(c.position), c.colour);
    }
}

TEST(TextViewSchemaRuns, ProgressGoesFromOneToTen) {
    std::string text;
    std::vector<ColorPos> runs;
    for (int i = 0; i < 100; ++i) {
        runs.push_back({static_cast<int>(text.size()), 1});
        runs.push_back({static_cast<int>(text.size()) + 3, 0});
        text += "1i_   x = 1;\r\n";
    }
    std::vector<int> steps;
    TextView view;
    view.SetSchema(text, runs, kFormats, [&](int step) { steps.push_back(step); });
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), 1);
    EXPECT_EQ(steps.back(), 10);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
}

TEST(TextViewSelection, HiddenWithoutFocusWhenAsked) {
    const QColor marker(0, 255, 0);
    TextView view;
    QPalette pal = view.palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, marker);
    view.setPalette(pal);
    view.resize(300, 100);
    view.show();
    view.SetText("selected text\r\nmore");
    view.SetSelection(0, 13);
    ASSERT_FALSE(view.hasFocus());
    const QRect rect = CharsRect(view, 0, 13);
    EXPECT_TRUE(Shows(view.viewport()->grab().toImage(), rect, Rgb(0, 255, 0)));

    view.SetHideSelection(true);
    EXPECT_FALSE(Shows(view.viewport()->grab().toImage(), rect, Rgb(0, 255, 0)));
    EXPECT_EQ(view.SelLength(), 13); // hidden, not lost

    view.SetHideSelection(false);
    EXPECT_TRUE(Shows(view.viewport()->grab().toImage(), rect, Rgb(0, 255, 0)));
}

} // namespace
} // namespace kesta
