// Options and colours kept from run to run, through the real window.
#include "ShellFixture.h"

#include "platform/qt/Colours.h"
#include "shell/Options.h"
#include "shell/Settings.h"
#include "TestFiles.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace kesta {
namespace {

// Checks the stored options from both sides: tests put values into the store or change them in the
// real window, then compare widgets with store. Start opens the window on what the store holds,
// and the options are written back when the run ends, so a test calls End before it reads what was
// saved or starts a second window. On/off options and the gap are integers under kKey, colours are
// decimal text under kColours. Dialogs are answered by the onDialog handler, which has to be set
// before the click that opens one, and what the user is told gathers in messages.
const QString kKey = QStringLiteral("\\SOFTWARE\\Kesta");
const QString kColours = QStringLiteral("\\SOFTWARE\\Kesta\\Colors");

int32_t Background(const QWidget* w) { return Settings::BackgroundOf(w); }

// Whether hovering over `widget` shows its hint.
bool ShowsHint(QWidget* widget) {
    const QPoint at = widget->rect().center();
    // A hint that is not shown leaves the one shown before in place.
    QToolTip::showText(widget->mapToGlobal(at), QStringLiteral("-"), widget);
    // Sending the event directly delivers it before the next line runs, so the check needs no
    // hover delay.
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    // Visibility alone proves nothing, because the placeholder stays up when the widget swallows
    // the event. Only the widget's own text in place of "-" counts as its hint.
    return QToolTip::isVisible() && QToolTip::text() == widget->toolTip();
}

class SettingsTest : public ShellTest {};

// The store starts empty, so the widgets show the built-in defaults. Two of them are then changed,
// and the store is read once before and once after End to pin down when the saving happens.
TEST_F(SettingsTest, FirstRunKeepsTheDefaultsAndWritesAllTenValuesOnlyAtTheEnd) {
    TForm1& f = Start();
    EXPECT_TRUE(ControlOf<QCheckBox>(f, "CheckBox7")->isChecked());
    EXPECT_TRUE(ControlOf<QCheckBox>(f, "CheckBox8")->isChecked());
    EXPECT_EQ(ControlOf<QSpinBox>(f, "UpDown1")->value(), 15);
    EXPECT_FALSE(ControlOf<QCheckBox>(f, "CheckBox5")->isChecked());
    EXPECT_TRUE(ControlOf<QCheckBox>(f, "CheckBox2")->isChecked());
    EXPECT_EQ(f.PanelColour(), 0);
    EXPECT_EQ(Background(ControlOf<QLabel>(f, "Label5")), 0);
    EXPECT_EQ(Background(ControlOf<QLabel>(f, "Label3")), colour::kSelectedSchema);
    EXPECT_EQ(Background(ControlOf<QLabel>(f, "Label4")), colour::kBlockHeader);

    // A change during the run does not reach the store.
    ControlOf<QCheckBox>(f, "CheckBox5")->setChecked(true);
    ControlOf<QSpinBox>(f, "UpDown1")->setValue(20);
    // The key can already be opened while the window runs, so its mere existence says nothing
    // about saving. The empty list of names is what shows that neither the defaults nor the two
    // changes were written.
    Registry reader;
    ASSERT_TRUE(reader.OpenKey(kKey, false));
    EXPECT_TRUE(reader.GetValueNames().isEmpty());
    End();

    ASSERT_TRUE(reader.OpenKey(kKey, false));
    // Exact list, order included. It holds "hints" in lower case while the read below asks for
    // "Hints", so the lookup must ignore case.
    EXPECT_EQ(reader.GetValueNames(),
              (QStringList{QStringLiteral("hints"), QStringLiteral("ColorGlob"), QStringLiteral("ColorLoc"),
                           QStringLiteral("Splash"), QStringLiteral("WS")}));
    EXPECT_EQ(reader.ReadInteger(QStringLiteral("Hints")), 1);
    // ColorGlob and WS carry the two changes made during the run (CheckBox5 from off to on, the
    // gap from 15 to 20). Hints, ColorLoc and Splash were not touched and are written all the
    // same, with their defaults.
    EXPECT_EQ(reader.ReadInteger(QStringLiteral("ColorGlob")), 1);
    EXPECT_EQ(reader.ReadInteger(QStringLiteral("ColorLoc")), 1);
    EXPECT_EQ(reader.ReadInteger(QStringLiteral("Splash")), 1);
    EXPECT_EQ(reader.ReadInteger(QStringLiteral("WS")), 20);
    ASSERT_TRUE(reader.OpenKey(kColours, false));
    EXPECT_EQ(
        reader.GetValueNames(),
        (QStringList{QStringLiteral("obzorcol"), QStringLiteral("dest1col"), QStringLiteral("embrasure1col"),
                     QStringLiteral("dest2col"), QStringLiteral("embrasure2col")}));
    // Colours are saved as text, so ReadString is needed here where the options above use
    // ReadInteger.
    EXPECT_EQ(reader.ReadString(QStringLiteral("obzorcol")), QStringLiteral("0"));
    EXPECT_EQ(reader.ReadString(QStringLiteral("dest1col")), QStringLiteral("13367294"));
    EXPECT_EQ(reader.ReadString(QStringLiteral("embrasure1col")), QStringLiteral("8454143"));
    EXPECT_EQ(reader.ReadString(QStringLiteral("dest2col")), QStringLiteral("13039099"));
    EXPECT_EQ(reader.ReadString(QStringLiteral("embrasure2col")), QStringLiteral("8454143"));
}

TEST_F(SettingsTest, StoredValuesAreApplied) {
    {
        // The inner block ends the writer's life before Start, so the window opens on a finished
        // store.
        Registry writer;
        ASSERT_TRUE(writer.OpenKey(kKey, true));
        // A switch need not be stored as 1: 5 here and -1 for ColorGlob both come out as checked,
        // and 0 as unchecked.
        writer.WriteInteger(QStringLiteral("Hints"), 5);
        writer.WriteInteger(QStringLiteral("Splash"), 0);
        writer.WriteInteger(QStringLiteral("WS"), 99); // kept within 3 to 32
        writer.WriteInteger(QStringLiteral("ColorGlob"), -1);
        writer.WriteInteger(QStringLiteral("ColorLoc"), 0);
        ASSERT_TRUE(writer.OpenKey(kColours, true));
        // 255, 65280 and 16711680 are 0x0000FF, 0x00FF00 and 0xFF0000. Each fills a different
        // byte, so a value that reached the wrong widget or had its bytes swapped would show in
        // the checks below.
        writer.WriteString(QStringLiteral("obzorcol"), QStringLiteral("255"));
        writer.WriteString(QStringLiteral("embrasure1col"), QStringLiteral("65280"));
        writer.WriteString(QStringLiteral("embrasure2col"), QStringLiteral("16711680"));
        // The smallest signed 32-bit number, with the bits 0x80000000. It has to be accepted as a
        // valid number, and since its three low bytes are zero, RichEdit1 is expected to show 0.
        writer.WriteString(QStringLiteral("dest1col"), QStringLiteral("-2147483648"));
        writer.WriteString(QStringLiteral("dest2col"), QStringLiteral("12345"));
    }
    TForm1& f = Start();
    EXPECT_TRUE(ControlOf<QCheckBox>(f, "CheckBox7")->isChecked());
    EXPECT_FALSE(ControlOf<QCheckBox>(f, "CheckBox8")->isChecked());
    EXPECT_EQ(ControlOf<QSpinBox>(f, "UpDown1")->value(), 32);
    EXPECT_TRUE(ControlOf<QCheckBox>(f, "CheckBox5")->isChecked());
    EXPECT_FALSE(ControlOf<QCheckBox>(f, "CheckBox2")->isChecked());
    EXPECT_EQ(f.PanelColour(), 255);
    EXPECT_EQ(Background(ControlOf<QLabel>(f, "Label5")), 255);
    EXPECT_EQ(Background(ControlOf<QPlainTextEdit>(f, "Memo1")), 65280);
    EXPECT_EQ(Background(ControlOf<QLabel>(f, "Label4")), 65280);
    EXPECT_EQ(Background(ControlOf<QPlainTextEdit>(f, "Memo2")), 16711680);
    EXPECT_EQ(Background(ControlOf<SchemaView>(f, "RichEdit1")), 0); // the platform colour's low bytes
    EXPECT_EQ(Background(ControlOf<SchemaView>(f, "RichEdit5")), 12345);
    EXPECT_EQ(Background(ControlOf<QLabel>(f, "Label3")), 12345);
    // The gap of 99 was brought down to 32 without telling the user.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SettingsTest, BadStoredValuesAreIgnoredAndMendedByTheNextSave) {
    {
        Registry writer;
        ASSERT_TRUE(writer.OpenKey(kKey, true));
        // Here the type is wrong and not the content. As integers 0 and 20 would be obeyed, but as
        // text they are passed over, so the hints stay on and the gap stays 15.
        writer.WriteString(QStringLiteral("Hints"), QStringLiteral("0"));
        writer.WriteString(QStringLiteral("WS"), QStringLiteral("20"));
        writer.WriteInteger(QStringLiteral("Splash"), 0);
        ASSERT_TRUE(writer.OpenKey(kColours, true));
        // The reverse case: a colour stored as an integer is passed over too, although the same
        // 255 as text is applied in the test above.
        writer.WriteInteger(QStringLiteral("obzorcol"), 255);
        writer.WriteString(QStringLiteral("dest1col"), QStringLiteral("голубой"));
        // Beyond 2147483647, the largest signed 32-bit number. Unlike a gap out of bounds, it is
        // not cut to the nearest limit but dropped in favour of the default. The empty text and
        // the hexadecimal form below are dropped as well.
        writer.WriteString(QStringLiteral("dest2col"), QStringLiteral("99999999999"));
        writer.WriteString(QStringLiteral("embrasure1col"), QString());
        writer.WriteString(QStringLiteral("embrasure2col"), QStringLiteral("0x00FF00"));
    }
    TForm1& f = Start();
    EXPECT_TRUE(ControlOf<QCheckBox>(f, "CheckBox7")->isChecked());
    EXPECT_EQ(ControlOf<QSpinBox>(f, "UpDown1")->value(), 15);
    EXPECT_FALSE(
        ControlOf<QCheckBox>(f, "CheckBox8")->isChecked()); // the good value next to them still counts
    EXPECT_EQ(f.PanelColour(), 0);
    EXPECT_EQ(Background(ControlOf<SchemaView>(f, "RichEdit1")), colour::kGlobalSchema);
    EXPECT_EQ(Background(ControlOf<SchemaView>(f, "RichEdit5")), colour::kSelectedSchema);
    EXPECT_EQ(Background(ControlOf<QPlainTextEdit>(f, "Memo1")), colour::kBlockHeader);
    EXPECT_EQ(Background(ControlOf<QPlainTextEdit>(f, "Memo2")), colour::kBlockHeader);
    EXPECT_TRUE(messages.isEmpty());
    End();

    // The run ended with defaults in place of the bad values, and the save wrote those over them
    // in the right type: Hints is now an integer, obzorcol a text.
    Registry reader;
    ASSERT_TRUE(reader.OpenKey(kKey, false));
    EXPECT_EQ(reader.ReadInteger(QStringLiteral("Hints")), 1);
    EXPECT_EQ(reader.ReadInteger(QStringLiteral("WS")), 15);
    ASSERT_TRUE(reader.OpenKey(kColours, false));
    EXPECT_EQ(reader.ReadString(QStringLiteral("obzorcol")), QStringLiteral("0"));
    EXPECT_EQ(reader.ReadString(QStringLiteral("dest1col")), QStringLiteral("13367294"));
}

TEST_F(SettingsTest, ALargeOrDamagedStoreIsSetAsideAndTheWindowStartsWithDefaultsTellingOnce) {
    // 5,000 keys of about 1.2 KB: a 6 MB store that once cost the start 44 s.
    std::string large = R"({"keys": [{"path": "SOFTWARE\\Kesta", "values": [{"name": "WS", "dword": 20}]})";
    // The content stays valid JSON and begins with a gap of 20. Finding 15 in the window therefore
    // proves that the store was set aside for its size and not read in part.
    for (int i = 0; i < 5000; ++i)
        large += R"(, {"path": "SOFTWARE\\Kesta\\K)" + std::to_string(i) +
                 R"(", "values": [{"name": "V", "sz": ")" + std::string(1200, 'x') + R"("}]})";
    large += "]}";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"large", large},
                 {"damaged", R"({"keys": [{"path": "SOFTWARE\\Kesta", "values": [{"name")"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case keeps the file set aside in the first from being counted in the
        // second.
        const QString folder = temp.filePath(QString::fromUtf8(c.name));
        Registry::SetStoreFolder(folder);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString store = QDir(folder).filePath(QStringLiteral("registry-current-user.json"));
        testing::WriteBytes(store.toStdString(), c.bytes);
        // The list outlives a window, so without this the message of the first case would be
        // counted in the second.
        messages.clear();

        TForm1& f = Start();
        EXPECT_EQ(ControlOf<QSpinBox>(f, "UpDown1")->value(), 15);
        EXPECT_TRUE(ControlOf<QCheckBox>(f, "CheckBox7")->isChecked());
        // The pattern needs two dots around the wildcard, so it finds the file set aside but not
        // registry-current-user.json itself.
        const QStringList kept = QDir(folder).entryList({QStringLiteral("registry-current-user.*.json")});
        ASSERT_EQ(kept.size(), 1);
        // The old store must survive byte for byte, damaged or not, and the message must give the
        // name under which it can be found.
        EXPECT_EQ(testing::ReadBytes(QDir(folder).filePath(kept[0]).toStdString()), c.bytes);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(kept[0])) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QStringLiteral("настройками по умолчанию")));
        ControlOf<QSpinBox>(f, "UpDown1")->setValue(9);
        // The end of the program runs while the window still exists, and only then is the window
        // destroyed. The folder is set again before the second Start so that it works on this
        // case's store.
        form->EndOfProgram();
        form.reset();
        Registry::SetStoreFolder(folder);

        // The new store holds this run's options; the next start says nothing.
        EXPECT_LT(QFileInfo(store).size(), 4096);
        TForm1& again = Start();
        EXPECT_EQ(ControlOf<QSpinBox>(again, "UpDown1")->value(), 9);
        EXPECT_EQ(messages.size(), 1);
        End();
    }
}

TEST_F(SettingsTest, ColoursChosenAndLeftThroughExitAreFoundAtTheNextStart) {
    TForm1& f = Start();
    // Answers for the three accepted dialogs, taken from the front in the order of the clicks:
    // Label3, Label4, Label5.
    std::deque<QColor> choices{QColor(1, 2, 3), QColor(4, 5, 6), QColor(7, 8, 9)};
    QList<QColor> offered;
    bool cancel = false;
    // The handler captures by reference, so setting cancel later changes how the same handler
    // answers.
    onDialog = [&](QDialog& dialog) {
        auto* colours = qobject_cast<QColorDialog*>(&dialog);
        EXPECT_EQ(colours, ControlOf<QColorDialog>(f, "ColorDialog1"));
        if (!colours) return static_cast<int>(QDialog::Rejected);
        // Noted before the handler picks anything, so this is the colour the dialog opened with.
        offered << colours->currentColor();
        if (cancel) {
            // White is set before refusing so that code which took the dialog's colour without
            // looking at its result would be caught.
            colours->setCurrentColor(Qt::white);
            return static_cast<int>(QDialog::Rejected);
        }
        colours->setCurrentColor(choices.front());
        choices.pop_front();
        return static_cast<int>(QDialog::Accepted);
    };
    Click(ControlOf<QLabel>(f, "Label3"));
    Click(ControlOf<QLabel>(f, "Label4"));
    Click(ControlOf<QLabel>(f, "Label5"));
    cancel = true;
    Click(ControlOf<QLabel>(f, "Label3")); // cancelled: nothing changes
    ASSERT_EQ(offered.size(), 4);
    // The offers follow the clicks: offered[1] is what Label4's dialog opened with, namely the
    // choice made through Label3. offered[3] is in the same way the choice made through Label5.
    EXPECT_EQ(offered[1], QColor(1, 2, 3)); // the colour last chosen, not the label's
    EXPECT_EQ(offered[3], QColor(7, 8, 9));

    const int32_t c1 = FromQColor(QColor(1, 2, 3)), c2 = FromQColor(QColor(4, 5, 6)),
                  c3 = FromQColor(QColor(7, 8, 9));
    // One click on Label3 colours both schema views, although their defaults differ. Label4 does
    // the same for both headers, and Label5 sets the panel.
    EXPECT_EQ(Background(ControlOf<SchemaView>(f, "RichEdit1")), c1);
    EXPECT_EQ(Background(ControlOf<SchemaView>(f, "RichEdit5")), c1);
    EXPECT_EQ(Background(ControlOf<QPlainTextEdit>(f, "Memo2")), c2);
    EXPECT_EQ(f.PanelColour(), c3);

    // "Выход", then the end of the program as the program entry runs it.
    QTimer::singleShot(0, ControlOf<QPushButton>(f, "BitBtn13"), &QPushButton::click);
    EXPECT_EQ(QApplication::exec(), 0);
    End();

    TForm1& again = Start();
    EXPECT_EQ(Background(ControlOf<QLabel>(again, "Label3")), c1);
    EXPECT_EQ(Background(ControlOf<SchemaView>(again, "RichEdit1")), c1);
    EXPECT_EQ(Background(ControlOf<SchemaView>(again, "RichEdit5")), c1);
    EXPECT_EQ(Background(ControlOf<QLabel>(again, "Label4")), c2);
    EXPECT_EQ(Background(ControlOf<QPlainTextEdit>(again, "Memo1")), c2);
    EXPECT_EQ(Background(ControlOf<QPlainTextEdit>(again, "Memo2")), c2);
    EXPECT_EQ(again.PanelColour(), c3);
    EXPECT_EQ(Background(ControlOf<QLabel>(again, "Label5")), c3);
}

// The contrast ratio of two colours, from their relative luminances.
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        // Turns a gamma-encoded channel from 0 to 1 into linear light, as the weights below apply
        // to linear values. They add up to 1, so white has luminance 1.
        const auto linear = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every colour label's caption reads against its colour: on the first start
// (the overview panel's colour is black), for any colour chosen, and when the
// colours come back from the store.
TEST_F(SettingsTest, ColourLabelsCaptionsStandOutFromTheirColour) {
    const QStringList labels = {QStringLiteral("Label3"), QStringLiteral("Label4"), QStringLiteral("Label5")};
    // ASSERT_TRUE returns from the enclosing function, so the lambda must return void. A missing
    // label ends this one pass, not the test.
    const auto expectReadable = [&](TForm1& f, const char* when) {
        for (const QString& name : labels) {
            const auto* label = ControlOf<QLabel>(f, qPrintable(name));
            ASSERT_TRUE(label) << name.toStdString();
            const QColor background = label->palette().color(QPalette::Window);
            const QColor text = label->palette().color(label->foregroundRole());
            EXPECT_GE(Contrast(background, text), 4.5)
                << when << ": " << name.toStdString() << " on " << background.name().toStdString();
        }
    };
    TForm1& f = Start();
    expectReadable(f, "first start");

    QColor chosen;
    onDialog = [&](QDialog& dialog) {
        // The cast is unchecked and relies on the label clicks opening nothing but the colour
        // dialog. The handler reads chosen at the time of the dialog, so one handler serves all
        // the colours.
        static_cast<QColorDialog&>(dialog).setCurrentColor(chosen);
        return static_cast<int>(QDialog::Accepted);
    };
    // Middle greys are the hard cases. On 119, 119, 119 white reaches only about 4.48 and misses
    // the limit of 4.5, while black reaches about 4.69. On 128, 128, 128 it is about 3.95 against
    // 5.32.
    for (const QColor& colour :
         {QColor(Qt::black), QColor(Qt::white), QColor(128, 128, 128), QColor(119, 119, 119), QColor(Qt::red),
          QColor(Qt::green), QColor(Qt::blue), QColor(Qt::yellow), QColor(0, 0, 128), QColor(255, 0, 255),
          QColor(0, 128, 128)}) {
        chosen = colour;
        for (const QString& name : labels) Click(ControlOf<QLabel>(f, qPrintable(name)));
        expectReadable(f, qPrintable(colour.name()));
    }
    // A dark colour goes to the store, so the captions of the next window must be set from what is
    // loaded and not only on a click.
    chosen = QColor(20, 40, 60);
    for (const QString& name : labels) Click(ControlOf<QLabel>(f, qPrintable(name)));
    End();
    expectReadable(Start(), "colours from the store");
}

TEST_F(SettingsTest, HintsOffHidesEveryHintButThatOfBitBtn1) {
    TForm1& f = Start();
    // Different kinds of widget are taken, since a switch that worked for buttons alone would
    // leave the list or the check box showing hints.
    QWidget* hinted[] = {ControlOf<QPushButton>(f, "BitBtn8"), ControlOf<QListWidget>(f, "ListBox1"),
                         ControlOf<QCheckBox>(f, "CheckBox2"), ControlOf<QPushButton>(f, "BitBtn14")};
    for (QWidget* w : hinted) EXPECT_TRUE(ShowsHint(w)) << w->objectName().toStdString();
    EXPECT_TRUE(ShowsHint(ControlOf<QPushButton>(f, "BitBtn1")));

    // click toggles, so this relies on hints being on by default. The same call after the restart
    // turns them on again.
    ControlOf<QCheckBox>(f, "CheckBox7")->click();
    for (QWidget* w : hinted) EXPECT_FALSE(ShowsHint(w)) << w->objectName().toStdString();
    EXPECT_TRUE(ShowsHint(ControlOf<QPushButton>(f, "BitBtn1")));
    End();

    TForm1& again = Start(); // "Подсказки" off is kept
    EXPECT_FALSE(ControlOf<QCheckBox>(again, "CheckBox7")->isChecked());
    EXPECT_FALSE(ShowsHint(ControlOf<QPushButton>(again, "BitBtn8")));
    ControlOf<QCheckBox>(again, "CheckBox7")->click();
    EXPECT_TRUE(ShowsHint(ControlOf<QPushButton>(again, "BitBtn8")));
}

} // namespace
} // namespace kesta

namespace kesta {
namespace {

// The mirrored pair: what SaveOptions writes LoadOptions reads back whole; an
// empty store gives the defaults; a gap out of bounds comes back within them.
TEST_F(SettingsTest, OptionsSavedAreTheOptionsLoaded) {
    {
        Registry store(Registry::Root::CurrentUser);
        EXPECT_EQ(LoadOptions(store), Options{});
    }
    // The switches and the gap differ from what a first start shows, and the colours differ from
    // one another, so a field left out or exchanged with another breaks the equality below.
    Options changed;
    changed.gap = 7;
    changed.highlightGlobal = true;
    changed.highlightSelected = false;
    changed.hints = false;
    changed.splash = false;
    changed.panelColour = Rgb(1, 2, 3);
    changed.globalSchemaBackground = Rgb(4, 5, 6);
    changed.selectedSchemaBackground = Rgb(7, 8, 9);
    changed.globalHeaderBackground = Rgb(10, 11, 12);
    // A negative colour must come back unchanged as well.
    changed.selectedHeaderBackground = -1;
    Registry store(Registry::Root::CurrentUser);
    SaveOptions(store, changed);
    EXPECT_EQ(LoadOptions(store), changed);

    // One gap below and one above the bounds. 0 comes back as kMinGap and 1000 as kMaxGap, so a
    // number out of bounds is moved to the nearer limit and not replaced by the default.
    for (const int gap : {0, 1000}) {
        SCOPED_TRACE(gap);
        ASSERT_TRUE(store.OpenKey(kKey, false));
        store.WriteInteger(QStringLiteral("WS"), gap);
        store.CloseKey();
        EXPECT_EQ(LoadOptions(store).gap, gap == 0 ? CodCursor::kMinGap : CodCursor::kMaxGap);
    }
}

} // namespace
} // namespace kesta
