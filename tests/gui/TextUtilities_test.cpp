// Find, clipboard, print and rich-text export of the text views, through the
// real window.
#include "ShellFixture.h"

#include "markup/SchemaWriters.h"
#include "platform/qt/Cp1251Text.h"
#include "shell/FindDialog.h"
#include "shell/TextUtilities.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <sstream>
#include <vector>

namespace kesta {
namespace {

// Drives the find dialog, the context menus, the RTF export and the printing of the text views by
// clicking the window's own buttons and actions. Exports are judged twice: against the output of
// WriteRtf, and through ReadBack, which has unrtf turn the file into HTML and recovers characters
// and colours from it. StartWithGlobalSchema supplies the coloured schema that export and printing
// need. File and print dialogs are answered by onDialog, so the handler must be in place before
// the button is clicked. The tests that call ReadBack need the unrtf program installed.
const QString kSampleConfiguration = QStringLiteral(KESTA_SAMPLES "/1cv7.md");

// What an independent reader (unrtf's HTML output) shows: the text, a line
// break as '\n', and the colour (0x00BBGGRR, -1 none) of every character.
struct Reading {
    QString text;
    std::vector<int32_t> colours;
};

// The named entities unrtf writes for code page 1251.
char16_t Entity(const QString& name) {
    static const struct {
        const char* name;
        char16_t c;
    } entities[] = {
        {"nbsp", u' '},        {"amp", u'&'},         {"lt", u'<'},          {"gt", u'>'},
        {"quot", u'"'},        {"bdquo", u'\u201E'},  {"hellip", u'\u2026'}, {"dagger", u'\u2020'},
        {"Dagger", u'\u2021'}, {"euro", u'\u20AC'},   {"permil", u'\u2030'}, {"lsaquo", u'\u2039'},
        {"lsquo", u'\u2018'},  {"rsquo", u'\u2019'},  {"ldquo", u'\u201C'},  {"rdquo", u'\u201D'},
        {"bull", u'\u2022'},   {"ndash", u'\u2013'},  {"mdash", u'\u2014'},  {"trade", u'\u2122'},
        {"rsaquo", u'\u203A'}, {"curren", u'\u00A4'}, {"brvbar", u'\u00A6'}, {"sect", u'\u00A7'},
        {"copy", u'\u00A9'},   {"laquo", u'\u00AB'},  {"not", u'\u00AC'},    {"shy", u'\u00AD'},
        {"reg", u'\u00AE'},    {"deg", u'\u00B0'},    {"plusmn", u'\u00B1'}, {"micro", u'\u00B5'},
        {"para", u'\u00B6'},   {"middot", u'\u00B7'}, {"raquo", u'\u00BB'}};
    for (const auto& e : entities)
        if (name == QLatin1String(e.name)) return e.c;
    return 0;
}

// Walks once through the body of the HTML, following font tags with a stack of colours. It
// understands just the tags and entities needed here and skips other tags.
Reading ReadBack(const QString& rtfPath) {
    QProcess unrtf;
    unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--html"), rtfPath});
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failure the output has no body, and the caller gets an empty Reading.
    EXPECT_TRUE(unrtf.waitForFinished()) << "unrtf (Debian package unrtf) did not run";
    const QString html = QString::fromUtf8(unrtf.readAllStandardOutput());
    const qsizetype begin = html.indexOf(QStringLiteral("<body>"));
    const qsizetype end = html.lastIndexOf(QStringLiteral("</body>"));
    Reading r;
    if (begin < 0 || end < begin) return r;
    // The bottom entry, -1, stands for text outside any coloured font tag and is never popped, so
    // back() is valid throughout.
    std::vector<int32_t> stack{-1};
    const auto add = [&](QChar c) {
        r.text += c;
        r.colours.push_back(stack.back());
    };
    // 6 is the length of "<body>".
    for (qsizetype i = begin + 6; i < end; ++i) {
        const QChar c = html[i];
        if (c == QLatin1Char('<')) {
            const qsizetype close = html.indexOf(QLatin1Char('>'), i);
            const QString tag = html.mid(i + 1, close - i - 1);
            // The loop's own increment then steps past the closing bracket. Entities below are
            // skipped in the same way up to their semicolon.
            i = close;
            if (tag.startsWith(QStringLiteral("font"))) {
                const qsizetype at = tag.indexOf(QStringLiteral("color=\"#"));
                if (at < 0) {
                    // A font tag without a colour repeats the current one, so that its closing tag
                    // removes this entry and not that of an outer tag.
                    stack.push_back(stack.back());
                } else {
                    // 8 is the length of the text searched for, so the six hexadecimal digits
                    // start there.
                    const uint rgb = tag.mid(at + 8, 6).toUInt(nullptr, 16);
                    // HTML writes red first, the views keep red in the low byte, so red and blue
                    // change places: FF8000 becomes 0x0080FF.
                    stack.push_back(
                        static_cast<int32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16)));
                }
            } else if (tag == QStringLiteral("/font")) {
                if (stack.size() > 1) stack.pop_back();
            } else if (tag == QStringLiteral("br")) {
                // Only this tag counts as a line break. Raw line ends in the HTML source are
                // layout and are dropped at the end of the loop.
                add(QLatin1Char('\n'));
            }
        } else if (c == QLatin1Char('&')) {
            const qsizetype semi = html.indexOf(QLatin1Char(';'), i);
            const QString entity = html.mid(i + 1, semi - i - 1);
            i = semi;
            if (entity.startsWith(QLatin1Char('#')))
                add(QChar(entity.mid(1).toUShort()));
            else if (const char16_t named = Entity(entity))
                add(QChar(named));
            else
                ADD_FAILURE() << "unknown entity " << entity.toStdString();
        } else if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) {
            add(c);
        }
    }
    return r;
}

class TextUtilitiesTest : public ShellTest {
protected:
    // The dialog's text and a press of its find-next button.
    void FindNext(TForm1& f, const QString& text) {
        // The text is set in the dialog directly, so the search does not depend on what the dialog
        // took from a selection.
        ControlOf<FindDialog>(f, "FindDialog1")->SetFindText(text);
        ControlOf<FindDialog>(f, "FindDialog1")->FindButton->click();
    }

    // The global module of the sample, marked up with colours into RichEdit1.
    TForm1& StartWithGlobalSchema() {
        TForm1& f = Start();
        // The colouring is switched on before the analysis, which produces the schema shown in
        // RichEdit1.
        ControlOf<QCheckBox>(f, "CheckBox5")->setChecked(true);
        f.OpenConfiguration(kSampleConfiguration);
        f.AnalyseGlobalModule();
        return f;
    }

    void SaveTo(const QString& path) {
        // The path is captured by value, because the handler outlives this call and the argument
        // may be a temporary. The handler stays in force until another replaces it.
        onDialog = [path](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            if (!files) return static_cast<int>(QDialog::Rejected);
            files->selectFile(path);
            return static_cast<int>(QDialog::Accepted);
        };
    }
};

TEST_F(TextUtilitiesTest, FindGoesDownIgnoringCaseAlsoInsideWordsAndStopsSilently) {
    TForm1& f = Start();
    ControlOf<TextView>(f, "RichEdit2")
        ->SetText(ToCp1251(QStringLiteral("Alpha БЕТА\r\nгамма альфабета Бета\r\n")));
    // 30 lies inside the last match, yet the first hit below is at 6: the first search after
    // opening the dialog starts at the top and not at the caret.
    ControlOf<TextView>(f, "RichEdit2")->SetSelection(30, 0); // the caret far down, nothing selected
    ControlOf<QPushButton>(f, "BitBtn22")->click();
    EXPECT_TRUE(ControlOf<FindDialog>(f, "FindDialog1")->isVisible());
    EXPECT_EQ(ControlOf<FindDialog>(f, "FindDialog1")->FindText(), QString());
    EXPECT_EQ(f.FindTarget(), ControlOf<TextView>(f, "RichEdit2"));

    // Positions count \r and \n separately. The first line takes 0 to 9 and its end 10 and 11, so
    // the second starts at 12. The hit at 23 is inside альфабета, which starts at 18. The repeated
    // 28 shows that the search does not go round to the top.
    const int hits[] = {6, 23, 28, 28}; // the last press after the last hit changes nothing
    FindNext(f, QString());             // an empty text finds nothing
    EXPECT_EQ(ControlOf<TextView>(f, "RichEdit2")->SelStart(), 30);
    for (const int hit : hits) {
        FindNext(f, QStringLiteral("бета"));
        EXPECT_EQ(ControlOf<TextView>(f, "RichEdit2")->SelStart(), hit);
        EXPECT_EQ(ControlOf<TextView>(f, "RichEdit2")->SelLength(), 4);
    }
    // A text that is not found leaves the last hit selected, and no message appears.
    FindNext(f, QStringLiteral("дельта"));
    EXPECT_EQ(ControlOf<TextView>(f, "RichEdit2")->SelStart(), 28);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TextUtilitiesTest, FindButtonsTakeTheSelectionOnlyWhileTheDialogIsClosed) {
    TForm1& f = Start();
    const std::string text = ToCp1251(QStringLiteral("Alpha БЕТА\r\nгамма альфабета Бета\r\n"));
    ControlOf<TextView>(f, "RichEdit4")->SetText(text);
    ControlOf<TextView>(f, "RichEdit2")->SetText(text);
    // Five characters from 12 are the word гамма, just after the first line and its \r\n.
    ControlOf<TextView>(f, "RichEdit4")->SetSelection(12, 5);
    ControlOf<QPushButton>(f, "BitBtn21")->click();
    EXPECT_EQ(ControlOf<FindDialog>(f, "FindDialog1")->FindText(), QStringLiteral("гамма"));

    ControlOf<TextView>(f, "RichEdit2")->SetSelection(0, 5);
    ControlOf<QPushButton>(f, "BitBtn22")->click(); // already open: the text stays, the search moves
    EXPECT_EQ(ControlOf<FindDialog>(f, "FindDialog1")->FindText(), QStringLiteral("гамма"));
    EXPECT_EQ(f.FindTarget(), ControlOf<TextView>(f, "RichEdit2"));
    // Searches for гамма, the text taken from RichEdit4, but in RichEdit2, the view whose button
    // was pressed last.
    ControlOf<FindDialog>(f, "FindDialog1")->FindButton->click();
    EXPECT_EQ(ControlOf<TextView>(f, "RichEdit2")->SelStart(), 12);

    ControlOf<FindDialog>(f, "FindDialog1")->hide();
    // A selection of 300 characters is cut to the first 255 when the dialog takes it over.
    ControlOf<TextView>(f, "RichEdit4")->SetText(std::string(300, 'x'));
    ControlOf<TextView>(f, "RichEdit4")->selectAll();
    ControlOf<QPushButton>(f, "BitBtn21")->click();
    EXPECT_EQ(ControlOf<FindDialog>(f, "FindDialog1")->FindText(), QString(255, QLatin1Char('x')));
}

TEST_F(TextUtilitiesTest, ContextMenusActOnTheirOwnViews) {
    TForm1& f = Start();
    QClipboard* clipboard = QApplication::clipboard();
    const struct {
        TextView* view;
        QAction *selectAll, *copy, *cut, *paste;
    } menus[] = {{ControlOf<TextView>(f, "RichEdit4"), ControlOf<QAction>(f, "N14"),
                  ControlOf<QAction>(f, "N1"), ControlOf<QAction>(f, "N13"), ControlOf<QAction>(f, "N4")},
                 {ControlOf<TextView>(f, "RichEdit2"), ControlOf<QAction>(f, "N17"),
                  ControlOf<QAction>(f, "N15"), ControlOf<QAction>(f, "N16"), ControlOf<QAction>(f, "N10")}};
    for (const auto& m : menus) {
        SCOPED_TRACE(m.view->objectName().toStdString());
        // Both views get a known text in each round, so an action that reached the wrong view
        // would leave a trace there.
        ControlOf<TextView>(f, "RichEdit2")->SetText("other");
        ControlOf<TextView>(f, "RichEdit4")->SetText("other");
        m.view->SetText(ToCp1251(QStringLiteral("текст")));
        ControlOf<QTabWidget>(f, "PageControl1")
            ->setCurrentWidget(ControlOf<QWidget>(f, "TabSheet3")); // whichever page shows
        m.selectAll->trigger();
        EXPECT_EQ(m.view->SelLength(), 5);
        m.copy->trigger();
        EXPECT_EQ(clipboard->text(), QStringLiteral("текст"));
        m.cut->trigger();
        EXPECT_EQ(m.view->Text(), std::string());
        // Replaces what the cut left on the clipboard, so the paste cannot pass by bringing back
        // the old text.
        clipboard->setText(QStringLiteral("вставка"));
        m.paste->trigger();
        EXPECT_EQ(m.view->Text(), ToCp1251(QStringLiteral("вставка")));
    }
    // RichEdit2 came last, so its pasted text stands while RichEdit4 still has the filler of that
    // round.
    EXPECT_EQ(ControlOf<TextView>(f, "RichEdit2")->Text(), ToCp1251(QStringLiteral("вставка")));
    EXPECT_EQ(ControlOf<TextView>(f, "RichEdit4")->Text(), "other"); // PopupMenu4 left it alone

    for (const auto& [view, copy] :
         {std::pair{ControlOf<SchemaView>(f, "RichEdit1"), ControlOf<QAction>(f, "N19")},
          {ControlOf<SchemaView>(f, "RichEdit5"), ControlOf<QAction>(f, "N18")}}) {
        view->SetText(ToCp1251(QStringLiteral("схема")));
        // Three characters from position 1 of схема are хем, which shows that a part is copied and
        // not the whole text.
        view->SetSelection(1, 3);
        copy->trigger();
        EXPECT_EQ(clipboard->text(), QStringLiteral("хем"));
    }
}

TEST_F(TextUtilitiesTest, RichTextFileShowsTheSchemaTextAndColours) {
    TForm1& f = StartWithGlobalSchema();
    TextView* view = ControlOf<SchemaView>(f, "RichEdit1");
    // Without colour spans the comparison further down would have nothing to prove.
    ASSERT_FALSE(view->ColourSpans().empty());
    const QString path = temp.filePath(QStringLiteral("глобальный"));
    SaveTo(path);
    ControlOf<QPushButton>(f, "BitBtn15")->click();
    // The name was chosen without an extension, so .rtf has to be added on saving.
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral(".rtf")));
    QFile file(path + QStringLiteral(".rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251"));
    // The cast makes bytes from 0x80 up negative even where plain char is unsigned. There the
    // check would otherwise always pass.
    for (const char c : rtf) ASSERT_GE(static_cast<signed char>(c), 0) << "the file is ASCII";

    // The file is the core's rendering of the schema shown, in the view's font.
    const Schema schema =
        MarkUpModule(ControlOf<TextView>(f, "RichEdit2")->Text(), ControlOf<QSpinBox>(f, "UpDown1")->value());
    RtfFont font;
    font.family = ToCp1251(view->font().family());
    std::ostringstream core;
    WriteRtf(core, schema.text, schema.runs, font);
    EXPECT_EQ(rtf.toStdString(), core.str());

    // The reader shows a run of blanks as one: compare the lines and every
    // other character with its colour.
    const Reading read = ReadBack(path + QStringLiteral(".rtf"));
    const std::string text = view->Text();
    const QString expected = FromCp1251(text);
    struct Shown {
        QChar c;
        int32_t colour;
        bool operator==(const Shown&) const = default;
    };
    std::vector<Shown> inView, inFile;
    int viewLines = 1, fileLines = 1;
    for (int position = 0; position < expected.size(); ++position) {
        const QChar c = expected[position];
        if (c == QLatin1Char('\n')) ++viewLines;
        if (!c.isSpace()) inView.push_back({c, view->ColourAt(position)});
    }
    // Only the end is shortened, so an index into shown still fits read.colours.
    QString shown = read.text;
    while (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] == QLatin1Char('\n')) ++fileLines;
        if (!shown[i].isSpace()) inFile.push_back({shown[i], read.colours[static_cast<size_t>(i)]});
    }
    // A text ending in \r\n counts one more, empty line in the view, while the file's trailing
    // breaks were removed above. For "a\r\nb\r\n" that is 3 lines in the view and 2 in the file.
    EXPECT_EQ(fileLines, viewLines - (text.ends_with("\r\n") ? 1 : 0));
    // The loop below uses one index for both lists, so a difference in length must end the test
    // here.
    ASSERT_EQ(inFile.size(), inView.size());
    size_t differences = 0, coloured = 0;
    for (size_t k = 0; k < inView.size(); ++k) {
        if (inView[k].colour != 0) ++coloured;
        // Only the first difference is described, the others are just counted, as one shifted
        // character could otherwise report thousands.
        if (!(inFile[k] == inView[k]) && differences++ == 0)
            ADD_FAILURE() << "character " << k << ": " << QString(inFile[k].c).toStdString() << " "
                          << inFile[k].colour << " != " << QString(inView[k].c).toStdString() << " "
                          << inView[k].colour;
    }
    EXPECT_EQ(differences, 0u);
    // Guards against a match of plain black text, which would say nothing about colours.
    EXPECT_GT(coloured, 100u);
}

TEST_F(TextUtilitiesTest, SavingOverwritesOnlyWhenConfirmedAndTellsAFailure) {
    TForm1& f = Start();
    ControlOf<SchemaView>(f, "RichEdit5")->SetText("new");
    const QString path = temp.filePath(QStringLiteral("old.rtf"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // No handler has been set yet, so the dialog is not confirmed and the file must keep its
    // content.
    ControlOf<QPushButton>(f, "BitBtn11")->click(); // cancelled
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old"));
    file.close();

    SaveTo(path); // confirmed in the dialog, which asks before overwriting
    ControlOf<QPushButton>(f, "BitBtn11")->click();
    EXPECT_TRUE(ReadBack(path).text.contains(QStringLiteral("new")));

    // Neither folder of this path exists, so the file cannot be created. The user must be told
    // exactly once.
    SaveTo(temp.filePath(QStringLiteral("missing/folder/x.rtf")));
    ControlOf<QPushButton>(f, "BitBtn11")->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Не удалось записать файл")));
}

TEST_F(TextUtilitiesTest, PrintingGivesOneDocumentWithTheSchemasColours) {
    TForm1& f = StartWithGlobalSchema();
    const QString pdf = temp.filePath(QStringLiteral("schema.pdf"));
    int dialogs = 0;
    bool confirm = false;
    onDialog = [&](QDialog& dialog) {
        auto* print = qobject_cast<QPrintDialog*>(&dialog);
        if (!print) return static_cast<int>(QDialog::Rejected);
        ++dialogs;
        // The printer is sent to the file even when the dialog is about to be refused. Code that
        // printed after a refusal would leave the PDF behind and fail the next check. No real
        // printer is needed either way.
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(pdf);
        return static_cast<int>(confirm ? QDialog::Accepted : QDialog::Rejected);
    };
    ControlOf<QPushButton>(f, "BitBtn14")->click(); // cancelled: nothing printed
    EXPECT_FALSE(QFileInfo::exists(pdf));
    confirm = true;
    ControlOf<QPushButton>(f, "BitBtn14")->click();
    EXPECT_EQ(dialogs, 2);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // A single end marker means that the schema went out as one document.
    EXPECT_EQ(bytes.count("%%EOF"), 1);
    EXPECT_TRUE(messages.isEmpty());

    // What is printed carries the runs that the view's document does not.
    const auto doc = TextUtilities::SchemaDocument(*ControlOf<SchemaView>(f, "RichEdit1"));
    EXPECT_EQ(doc->toPlainText(), ControlOf<SchemaView>(f, "RichEdit1")->toPlainText());
    for (const TextView::ColourSpan& span : ControlOf<SchemaView>(f, "RichEdit1")->ColourSpans()) {
        QTextCursor c(doc.get());
        // The view counts \r\n as two characters and Qt's document as one, so the start has to be
        // converted: in "ab\r\ncd" the c is at 4 in the text and at 3 in the document. The 1 is
        // added because charFormat describes the character before the cursor.
        c.setPosition(ControlOf<SchemaView>(f, "RichEdit1")->ToQtPosition(span.start) + 1);
        EXPECT_EQ(c.charFormat().foreground().color(),
                  QColor(span.colour & 0xFF, (span.colour >> 8) & 0xFF, (span.colour >> 16) & 0xFF));
        EXPECT_EQ(c.charFormat().fontWeight() >= QFont::DemiBold, span.bold);
        // One wrong span is enough, as the rest would probably repeat the same failure.
        if (::testing::Test::HasFailure()) break;
    }
}

} // namespace
} // namespace kesta
