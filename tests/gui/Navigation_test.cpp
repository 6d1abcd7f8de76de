// Navigation through the real window and overview panel: overviews of a
// selected fragment, the panel's buttons and keyboard stepping, static
// bookmarks and condition chains.
#include "ShellFixture.h"

#include "navigation/BookM.h"
#include "navigation/BookmarkComboBox.h"
#include "navigation/TOKBottomDlg.h"
#include "platform/Cp1251.h"
#include "platform/qt/Registry.h"
#include "shell/TForm1.h"
#include "platform/qt/UserMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kesta {
namespace {

// Code page 1251 has one byte per character, so the size of a converted string is also its length
// in view positions.
std::string B(const char* utf8) { return cp1251::FromUtf8(utf8); }

// A schema text of the given lines (UTF-8 in the test, code page 1251 in the
// view), CR LF after every line, and the positions of its lines.
struct Text {
    std::string bytes;
    // Holds one entry more than there are lines: the last is the position behind the final line
    // break, so kChain.starts[10] is valid for ten lines.
    std::vector<int> starts;
    explicit Text(std::initializer_list<const char*> lines) {
        for (const char* line : lines) {
            starts.push_back(static_cast<int>(bytes.size()));
            bytes += B(line) + "\r\n";
        }
        starts.push_back(static_cast<int>(bytes.size())); // the empty last line
    }
    int At(int line, const char* before) const { return starts[line] + static_cast<int>(B(before).size()); }
};

class NavigationTest : public ShellTest {
protected:
    // Besides the normal start, one test calls this again after resetting the form. The panel
    // pointer is therefore fetched anew after every Start(), and must not be used across a reset.
    void SetUp() override {
        ShellTest::SetUp();
        Start();
        questions.clear(); // those of the first start
        // Every question of a test gets `answer`.
        SetQuestionSinkForTests([this](const QString& text) {
            // The sink reads `answer` at the moment of the question, so a test may change it after
            // SetUp().
            questions << text;
            return answer;
        });
        form->SetPanelColour(Rgb(10, 20, 30));
        panel = windows.Panel();
        panel->SetPanelColour(form->PanelColour()); // as made after a start with that colour
    }

    QStringList Entries() const {
        QStringList all;
        for (int i = 0; i < panel->EntryCount(); ++i) all << panel->Entry(i)->caption;
        return all;
    }
    std::vector<int> Positions() const {
        std::vector<int> all;
        for (int i = 0; i < panel->EntryCount(); ++i) all.push_back(panel->Entry(i)->position);
        return all;
    }
    static QStringList Items(const QComboBox* list) {
        QStringList all;
        for (int i = 0; i < list->count(); ++i) all << list->itemText(i);
        return all;
    }
    static QString U(const char* utf8) { return QString::fromUtf8(utf8); }

    void Select(TextView* view, int start, int length) { view->SetSelection(start, length); }
    // The user picks an entry of the panel with the arrow key.
    void StepDown() {
        // The key goes to the line edit inside the combo box, the part of an editable combo that
        // receives the keyboard.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(panel->ComboBox1->lineEdit(), &down);
    }
    void DoubleClick(QPlainTextEdit* memo) {
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // A scroll area gets its mouse events through the viewport, so the event is sent there and
        // not to the memo itself.
        QApplication::sendEvent(memo->viewport(), &twice);
    }

    Answer answer = Answer::No;
    TOKBottomDlg* panel = nullptr;
};

// Line 2 holds the selection; hits before it, right behind it, two on one
// line, inside longer words and in other letter case.
const Text kSchema{
    "Сумма = 0;",                   // 0
    "СУММА = сумма + СуммаДок;",    // 1
    "Сумма=Сумма; Итого = _Сумма;", // 2
    "Итого = сумма1 + Сумма;",      // 3
};

// Shows what counts as a hit: the selected word in any letter case, but not as a part of a longer
// word. The origin entry stands where the selection lies in the order of the text, last after the
// hits before it and first ahead of those behind it.
TEST_F(NavigationTest, OverviewBeforeAndAfterTheSelection) {
    TForm1& f = *form;
    ControlOf<SchemaView>(f, "RichEdit5")->SetText(kSchema.bytes);
    const int s = kSchema.At(2, "");
    const QString line1 = QStringLiteral("lc 1>>") + U("СУММА = сумма + СуммаДок;");
    const QString line2 = QStringLiteral("lc 2>>") + U("Сумма=Сумма; Итого = _Сумма;");
    const QString origin = QStringLiteral("lc 2>> Исходная позиция");

    Select(ControlOf<SchemaView>(f, "RichEdit5"), s, 5);
    ControlOf<QAction>(f, "N5")->trigger();
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("lc 0>>") + U("Сумма = 0;"), line1, line1, origin}));
    EXPECT_EQ(Positions(), (std::vector<int>{0, kSchema.At(1, ""), kSchema.At(1, "СУММА = "), s}));
    EXPECT_EQ(panel->Origin()->position, s);
    EXPECT_EQ(panel->Origin()->view, ControlOf<SchemaView>(f, "RichEdit5"));
    EXPECT_EQ(panel->SelectionLength(), 5);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->isModal());
    EXPECT_EQ(panel->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(panel->PanelColour(), f.PanelColour());

    ControlOf<QAction>(f, "N6")->trigger(); // drops the first overview
    EXPECT_EQ(Entries(),
              (QStringList{origin, line2, QStringLiteral("lc 3>>") + U("Итого = сумма1 + Сумма;")}));
    // In numbers 39, 45 and 86. Neither _Сумма nor сумма1 is listed, so an underscore and a digit
    // count as parts of a word.
    EXPECT_EQ(Positions(),
              (std::vector<int>{s, kSchema.At(2, "Сумма="), kSchema.At(3, "Итого = сумма1 + ")}));

    // The global schema view searches its own text with its own tag.
    ControlOf<SchemaView>(f, "RichEdit1")->SetText(kSchema.bytes);
    Select(ControlOf<SchemaView>(f, "RichEdit1"), kSchema.At(3, "Итого = сумма1 + "), 5);
    ControlOf<QAction>(f, "N2")->trigger();
    // The selection is the last hit of the text, at 86, so the five at 0, 12, 20, 39 and 45 come
    // before it and the origin makes six.
    ASSERT_EQ(panel->EntryCount(), 6);
    EXPECT_TRUE(Entries().last().startsWith(QStringLiteral("gl 3>> Исходная")));
    EXPECT_EQ(Entries()[4], QStringLiteral("gl 2>>") + U("Сумма=Сумма; Итого = _Сумма;"));
    // Nothing follows the last hit, so the overview consists of the origin alone.
    ControlOf<QAction>(f, "N3")->trigger();
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("gl 3>> Исходная позиция")}));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(NavigationTest, NoSelectionAsksForOneAndKeepsThePanel) {
    TForm1& f = *form;
    ControlOf<SchemaView>(f, "RichEdit5")->SetText(kSchema.bytes);
    // The panel is filled first, so that the comparison at the end can show that a refused command
    // leaves its entries alone.
    Select(ControlOf<SchemaView>(f, "RichEdit5"), kSchema.At(2, ""), 5);
    ControlOf<QAction>(f, "N6")->trigger();
    const QStringList before = Entries();
    for (QAction* item :
         {ControlOf<QAction>(f, "N5"), ControlOf<QAction>(f, "N6"), ControlOf<QAction>(f, "N7")}) {
        // The caret is put inside a word with length 0: the word under the caret does not stand in
        // for a selection.
        Select(ControlOf<SchemaView>(f, "RichEdit5"), 3, 0);
        item->trigger();
    }
    ControlOf<SchemaView>(f, "RichEdit1")->SetText(kSchema.bytes);
    ControlOf<QAction>(f, "N2")->trigger();
    ControlOf<QAction>(f, "N3")->trigger();
    // Three commands of the selected module and two of the global one give five messages.
    EXPECT_EQ(messages, QStringList(5, QStringLiteral("Сначала выделите фрагмент текста для поиска")));
    EXPECT_EQ(Entries(), before);
    EXPECT_TRUE(questions.isEmpty()); // the selection is checked first
}

// Yes marks up the global module and adds its hits; No and Cancel both still give the overview of
// the selected module's schema. The last part shows that a schema flagged as current is searched
// without a question.
TEST_F(NavigationTest, OverviewWithTheGlobalModuleAsksWhenItsSchemaIsNotReady) {
    const std::string global = B("Перем Сумма;\r\nПроцедура А()\r\n  Сумма = 1;\r\nКонецПроцедуры\r\n");
    const struct {
        Answer answer;
        int globalHits;
    } cases[] = {{Answer::Yes, 2}, {Answer::No, 0}, {Answer::Cancel, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // Each case needs a fresh window, or the schema made after Yes would still be there for No
        // and Cancel.
        form.reset();
        SetUp();
        TForm1& f = *form;
        ControlOf<TextView>(f, "RichEdit2")->SetText(global);
        ControlOf<SchemaView>(f, "RichEdit5")->SetText(kSchema.bytes);
        Select(ControlOf<SchemaView>(f, "RichEdit5"), kSchema.At(2, ""), 5);
        answer = c.answer;
        ControlOf<QAction>(f, "N7")->trigger();
        // The whole list is compared, so a second question would fail the test as well.
        EXPECT_EQ(questions,
                  QStringList{QStringLiteral("Чтобы включить в обзор глобальный модуль нужна разметка "
                                             "глобального модуля, выполнить разметку сейчас?")});
        EXPECT_EQ(f.GlobalSchemaCurrent(), c.answer == Answer::Yes);
        const QStringList entries = Entries();
        // The global module has the word in its first and third line. The selected module adds the
        // hits at 0, 12 and 20 and the origin at 39, which makes the 4.
        ASSERT_EQ(entries.size(), c.globalHits + 4);
        for (int i = 0; i < c.globalHits; ++i) EXPECT_TRUE(entries[i].startsWith(QStringLiteral("gl ")));
        EXPECT_EQ(entries.last(), QStringLiteral("lc 2>> Исходная позиция"));
        // The cast gives both branches of the conditional one pointer type. Without global hits
        // the first entry belongs to the selected module's schema.
        EXPECT_EQ(panel->Entry(0)->view, c.globalHits
                                             ? static_cast<TextView*>(ControlOf<SchemaView>(f, "RichEdit1"))
                                             : ControlOf<SchemaView>(f, "RichEdit5"));
        // The sink keeps appending, and no SetUp() follows the last case, so the check for no
        // question below relies on this.
        questions.clear();
    }
    // Ready: no question; a global view that holds text is searched as it is.
    TForm1& f = *form;
    f.SetGlobalSchemaCurrent(true);
    // This text differs from the module in RichEdit2 on purpose: its 6 hits, against 2 in the
    // module, show that the view was searched and not filled anew.
    ControlOf<SchemaView>(f, "RichEdit1")->SetText(kSchema.bytes);
    ControlOf<QAction>(f, "N7")->trigger();
    EXPECT_TRUE(questions.isEmpty());
    // Six global hits, three before the selection still set from the last case, and the origin.
    EXPECT_EQ(Entries().size(), 6 + 3 + 1);
}

// Follows one overview through the panel. Stepping switches tab and selection to the entry's
// place, and the ways of closing differ: BitBtn2 drops the entries and stays, BitBtn3 goes back to
// the origin, and the close box keeps the entries.
TEST_F(NavigationTest, PanelStepsAcrossBothSchemasStaysAndReturns) {
    TForm1& f = *form;
    ControlOf<SchemaView>(f, "RichEdit1")->SetText(kSchema.bytes);
    ControlOf<SchemaView>(f, "RichEdit5")->SetText(kSchema.bytes);
    f.SetGlobalSchemaCurrent(true);
    const int s = kSchema.At(3, "Итого = сумма1 + ");
    Select(ControlOf<SchemaView>(f, "RichEdit5"), s, 5);
    ControlOf<QAction>(f, "N7")->trigger();
    // Six global hits take indexes 0 to 5, the five hits before the selection 6 to 10, and the
    // origin 11.
    ASSERT_EQ(panel->EntryCount(), 6 + 5 + 1);
    // Starts on the other tab, so that the first step has to switch it.
    ControlOf<QTabWidget>(f, "PageControl1")->setCurrentWidget(ControlOf<QWidget>(f, "TabSheet5"));

    StepDown(); // the first global hit
    EXPECT_EQ(panel->ComboBox1->currentIndex(), 0);
    EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), ControlOf<QWidget>(f, "TabSheet2"));
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit1")->SelStart(), 0);
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit1")->SelLength(), 5);
    EXPECT_EQ(panel->Label1->text(), QStringLiteral("Глобальный модуль"));
    EXPECT_EQ(panel->Label2->text(), QStringLiteral("Строка  0"));
    for (int i = 0; i < 6; ++i) StepDown(); // into the selected module's schema
    EXPECT_EQ(panel->ComboBox1->currentIndex(), 6);
    EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), ControlOf<QWidget>(f, "TabSheet5"));
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit5")->SelStart(), 0);
    EXPECT_EQ(panel->Label1->text(), QStringLiteral("Локальный модуль"));
    // Five steps lead from index 6 to 11.
    for (int i = 0; i < 5; ++i) StepDown();
    EXPECT_EQ(panel->Label2->text(), QStringLiteral("Строка  3")); // the origin entry
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit5")->SelStart(), s);
    StepDown(); // past the last entry: stays
    EXPECT_EQ(panel->ComboBox1->currentIndex(), 11);

    // Enter and Esc press no button.
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        // A plain QDialog would close on Esc and press its default button on Return, so both keys
        // are sent to the dialog itself.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(panel, &press);
    }
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->EntryCount(), 12);

    // "Остаться": the last place stays selected.
    panel->ComboBox1->setCurrentIndex(1);
    // Setting the index from code does not emit the combo box's activated() signal, so the handler
    // is called by hand.
    panel->ComboBox1Select();
    panel->BitBtn2->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->EntryCount(), 0);
    EXPECT_EQ(panel->ComboBox1->currentText(), QString());
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit1")->SelStart(), kSchema.At(1, ""));
    EXPECT_EQ(panel->Label1->text(), QStringLiteral("Глобальный модуль")); // labels keep their text

    // "Панель обзора" shows it empty; "Вернуться" still goes to the origin.
    ControlOf<QAction>(f, "N8")->trigger();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->EntryCount(), 0);
    // Moves away from the origin's tab first, so that the return has something to undo.
    ControlOf<QTabWidget>(f, "PageControl1")->setCurrentWidget(ControlOf<QWidget>(f, "TabSheet2"));
    panel->BitBtn3->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), ControlOf<QWidget>(f, "TabSheet5"));
    // The origin's place and the selection length outlive the entries, which BitBtn2 has already
    // dropped.
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit5")->SelStart(), s);
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit5")->SelLength(), 5);

    // The close box keeps the entries; "Панель обзора" shows them again.
    ControlOf<QAction>(f, "N7")->trigger();
    panel->close();
    EXPECT_FALSE(panel->isVisible());
    // The colour changes while the panel is hidden, so N9 has to hand over the new one when it
    // shows the panel.
    f.SetPanelColour(Rgb(1, 2, 3));
    ControlOf<QAction>(f, "N9")->trigger();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->EntryCount(), 12);
    EXPECT_EQ(panel->PanelColour(), Rgb(1, 2, 3));
}

TEST_F(NavigationTest, ReturnBeforeAnyOverviewOnlyCloses) {
    panel->show();
    panel->BitBtn3->click();
    panel->BitBtn1->click(); // nothing chosen: nothing added
    EXPECT_FALSE(panel->isVisible());
    // The counts of both bookmark lists are added, so an entry in either one fails the test.
    EXPECT_EQ(ControlOf<BookmarkComboBox>(*form, "ComboBox3")->count() +
                  ControlOf<BookmarkComboBox>(*form, "ComboBox5")->count(),
              0);
}

TEST_F(NavigationTest, StaticBookmarksSortByCaptionAndOutliveTheirOrigin) {
    TForm1& f = *form;
    std::string schema;
    for (int i = 0; i < 12; ++i) schema += B("Строка ") + std::to_string(i) + "\r\n";
    ControlOf<SchemaView>(f, "RichEdit5")->SetText(schema);
    ControlOf<SchemaView>(f, "RichEdit1")->SetText(schema);
    // Three characters into the line: the bookmark still gets the caption of the whole line, not
    // of the text from the caret on.
    const auto at = [&](int line) { return ControlOf<SchemaView>(f, "RichEdit5")->LineIndex(line) + 3; };
    for (int line : {2, 10, 9, 2}) {
        Select(ControlOf<SchemaView>(f, "RichEdit5"), at(line), 0);
        ControlOf<QAction>(f, "N11")->trigger();
    }
    const QString two = QStringLiteral("lc 2>>Строка 2");
    EXPECT_EQ(Items(ControlOf<BookmarkComboBox>(f, "ComboBox3")),
              (QStringList{QStringLiteral("lc 10>>Строка 10"), two, two, QStringLiteral("lc 9>>Строка 9")}));
    EXPECT_EQ(ControlOf<BookmarkComboBox>(f, "ComboBox3")->currentIndex(), -1);
    Select(ControlOf<SchemaView>(f, "RichEdit1"), 0, 0);
    ControlOf<QAction>(f, "N12")->trigger();
    EXPECT_EQ(Items(ControlOf<BookmarkComboBox>(f, "ComboBox5")),
              QStringList{QStringLiteral("gl 0>>Строка 0")});

    // An entry copied from the panel keeps its caption after the panel drops it.
    Select(ControlOf<SchemaView>(f, "RichEdit5"), ControlOf<SchemaView>(f, "RichEdit5")->LineIndex(4), 6);
    // The overview of what follows puts the origin first, so index 0 below is the origin entry.
    ControlOf<QAction>(f, "N6")->trigger();
    panel->ComboBox1->setCurrentIndex(0);
    panel->BitBtn1->click();
    ControlOf<QAction>(f, "N5")->trigger(); // the panel's entries are released
    EXPECT_TRUE(Items(ControlOf<BookmarkComboBox>(f, "ComboBox3"))
                    .contains(QStringLiteral("lc 4>> Исходная позиция")));
    // Four bookmarks set by hand and the one copied from the panel.
    EXPECT_EQ(ControlOf<BookmarkComboBox>(f, "ComboBox3")->count(), 5);

    // Choosing selects the line from its second character through its break.
    ControlOf<BookmarkComboBox>(f, "ComboBox5")->setCurrentIndex(0);
    Q_EMIT ControlOf<BookmarkComboBox>(f, "ComboBox5")->activated(0);
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit1")->SelStart(), 1);
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit1")->SelLength(),
              ControlOf<SchemaView>(f, "RichEdit1")->LineIndex(1) - 1);

    // Removing: nothing chosen does nothing; the other list stays.
    ControlOf<BookmarkComboBox>(f, "ComboBox3")->setCurrentIndex(-1);
    ControlOf<QPushButton>(f, "BitBtn7")->click();
    EXPECT_EQ(ControlOf<BookmarkComboBox>(f, "ComboBox3")->count(), 5);
    ControlOf<BookmarkComboBox>(f, "ComboBox3")->setCurrentIndex(0);
    ControlOf<QPushButton>(f, "BitBtn7")->click();
    EXPECT_EQ(Items(ControlOf<BookmarkComboBox>(f, "ComboBox3")).first(), two);
    // Empties the list with nothing chosen, unlike BitBtn7, which removes the chosen entry.
    ControlOf<QPushButton>(f, "BitBtn4")->click();
    EXPECT_EQ(ControlOf<BookmarkComboBox>(f, "ComboBox3")->count(), 0);
    EXPECT_EQ(ControlOf<BookmarkComboBox>(f, "ComboBox3")->currentText(), QString());
    EXPECT_EQ(Items(ControlOf<BookmarkComboBox>(f, "ComboBox5")),
              QStringList{QStringLiteral("gl 0>>Строка 0")});
    ControlOf<QPushButton>(f, "BitBtn5")->click();
    EXPECT_EQ(ControlOf<BookmarkComboBox>(f, "ComboBox5")->count(), 0);
}

TEST_F(NavigationTest, BookmarkPastTheEndOfAShorterSchemaSelectsTheLastLine) {
    TForm1& f = *form;
    std::string schema;
    for (int i = 0; i < 50; ++i) schema += "line " + std::to_string(i) + "\r\n";
    ControlOf<SchemaView>(f, "RichEdit5")->SetText(schema);
    Select(ControlOf<SchemaView>(f, "RichEdit5"), ControlOf<SchemaView>(f, "RichEdit5")->LineIndex(40), 0);
    ControlOf<QAction>(f, "N11")->trigger();
    ControlOf<SchemaView>(f, "RichEdit5")->SetText("short\r\nlast");
    ControlOf<BookmarkComboBox>(f, "ComboBox3")->setCurrentIndex(0);
    Q_EMIT ControlOf<BookmarkComboBox>(f, "ComboBox3")->activated(0);
    // The last line starts at 7, behind "short" and its break. Selecting from its second character
    // gives start 8 and the 3 characters "ast".
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit5")->SelStart(), 8);
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit5")->SelLength(), 3);
    ControlOf<SchemaView>(f, "RichEdit5")->SetText("");
    // An empty text has no second character to start from, so the same bookmark has to end in an
    // empty selection.
    Q_EMIT ControlOf<BookmarkComboBox>(f, "ComboBox3")->activated(0);
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit5")->SelLength(), 0);
}

// A condition with ИначеЕсли and Иначе branches and a condition nested in
// its first branch, gap width 4.
const Text kChain{
    "    Если А > 0 Тогда",      // 0
    "1i_    Б = 1;",             // 1
    "1i_    Если В Тогда",       // 2
    "1i_2i_    Г = 2;",          // 3
    "1i_    КонецЕсли;",         // 4
    "    ИначеЕсли А < 0 Тогда", // 5
    "1i_    Б = 2;",             // 6
    "    Иначе",                 // 7
    "1i_    Б = 3;",             // 8
    "    КонецЕсли;",            // 9
};

TEST_F(NavigationTest, ConditionChainListsTheBranchesOfTheBlockAtTheCaret) {
    TForm1& f = *form;
    ControlOf<SchemaView>(f, "RichEdit5")->SetText(kChain.bytes);
    const auto entry = [&](int line, const char* text) {
        return QStringLiteral("lc %1>>").arg(line) + U(text);
    };

    Select(ControlOf<SchemaView>(f, "RichEdit5"), kChain.At(6, "1"), 0);
    DoubleClick(ControlOf<QPlainTextEdit>(f, "Memo2"));
    EXPECT_EQ(Entries(), (QStringList{entry(0, "    Если А > 0 Тогда"), entry(5, "    ИначеЕсли А < 0 Тогда"),
                                      QStringLiteral("lc 6>> Исходная позиция"), entry(7, "    Иначе"),
                                      entry(9, "    КонецЕсли;")}));
    // A branch line is entered at its second character, hence the + 1, while the origin keeps the
    // exact caret position.
    EXPECT_EQ(Positions(), (std::vector<int>{kChain.starts[0] + 1, kChain.starts[5] + 1, kChain.At(6, "1"),
                                             kChain.starts[7] + 1, kChain.starts[9] + 1}));
    EXPECT_EQ(panel->SelectionLength(), 5);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->PanelColour(), form->PanelColour());

    // The nested block, by a real double click on the header field.
    Select(ControlOf<SchemaView>(f, "RichEdit5"), kChain.At(3, "1i_2"), 0);
    DoubleClick(ControlOf<QPlainTextEdit>(f, "Memo2"));
    EXPECT_EQ(Entries(),
              (QStringList{entry(2, "1i_    Если В Тогда"), QStringLiteral("lc 3>> Исходная позиция"),
                           entry(4, "1i_    КонецЕсли;")}));
    // Longer than the 5 of the outer chain by the three characters of the 1i_ label.
    EXPECT_EQ(panel->SelectionLength(), 8);

    // Right of the first blank behind the labels: nothing changes.
    Select(ControlOf<SchemaView>(f, "RichEdit5"), kChain.At(6, "1i_  "), 0);
    DoubleClick(ControlOf<QPlainTextEdit>(f, "Memo2"));
    // The three entries are those of the nested chain above.
    EXPECT_EQ(Entries().size(), 3);
    // The empty line at the end has an empty key, which only empty lines
    // match: the КонецЕсли line above counts as a boundary, nothing below.
    Select(ControlOf<SchemaView>(f, "RichEdit5"), kChain.starts[10], 0);
    DoubleClick(ControlOf<QPlainTextEdit>(f, "Memo2"));
    EXPECT_EQ(Entries(),
              (QStringList{entry(9, "    КонецЕсли;"), QStringLiteral("lc 10>> Исходная позиция")}));
}

TEST_F(NavigationTest, ConditionChainCases) {
    const struct {
        const char* name;
        std::vector<const char*> lines;
        int caretLine;
        const char* beforeCaret;
        // Line numbers in the order of the text; the loop below turns them into positions.
        std::vector<int> boundaries; // with the caret's line as the origin
    } cases[] = {
        {"a loop", {"    Пока Х < 10 Цикл", "1с_    Х = Х + 1;", "    КонецЦикла;"}, 1, "", {0, 1, 2}},
        {"mixed-case keywords",
         {"    ЕСЛИ А ТОГДА", "1i_    Б = 1;", "    иНаЧе", "1i_    Б = 2;", "    конецЕСЛИ;"},
         3,
         "",
         {0, 2, 3, 4}},
        {"English keywords give the origin alone",
         {"    If A Then", "1i_    B = 1;", "    Else", "1i_    B = 2;", "    EndIf;"},
         3,
         "",
         {3}},
        {"an empty first branch hides the ЕСЛИ line",
         {"    Если А Тогда", "    ИначеЕсли Б Тогда", "1i_    В = 1;", "    КонецЕсли;"},
         2,
         "",
         {1, 2, 3}},
        {"an empty middle branch ends the walk on its side",
         {"    Если А Тогда", "1i_    В = 0;", "    Иначе", "    КонецЕсли;", "1i_    В = 1;"},
         1,
         "",
         {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        std::vector<int> starts;
        for (const char* line : c.lines) {
            starts.push_back(static_cast<int>(bytes.size()));
            bytes += B(line) + "\r\n";
        }
        // RichEdit1 and Memo1 are the global pair, so these cases also cover the chain on that
        // side and its "gl" tag.
        ControlOf<SchemaView>(*form, "RichEdit1")->SetText(bytes);
        const int caret =
            starts[static_cast<size_t>(c.caretLine)] + static_cast<int>(B(c.beforeCaret).size());
        Select(ControlOf<SchemaView>(*form, "RichEdit1"), caret, 0);
        DoubleClick(ControlOf<QPlainTextEdit>(*form, "Memo1"));
        std::vector<int> expected;
        for (int line : c.boundaries)
            expected.push_back(line == c.caretLine ? caret : starts[static_cast<size_t>(line)] + 1);
        EXPECT_EQ(Positions(), expected);
        EXPECT_TRUE(Entries().first().startsWith(QStringLiteral("gl ")));
    }
}

TEST_F(NavigationTest, LongChainsAndHugeSelectionsAreHeldWhole) {
    // Forty ИНАЧЕЕСЛИ branches above the caret: every one is listed.
    std::string bytes = B("    Если А = 0 Тогда\r\n1i_    Б = 0;\r\n");
    for (int i = 1; i <= 40; ++i)
        bytes += B("    ИначеЕсли А = ") + std::to_string(i) + B(" Тогда\r\n1i_    Б = 1;\r\n");
    bytes += B("    КонецЕсли;\r\n");
    ControlOf<SchemaView>(*form, "RichEdit5")->SetText(bytes);
    Select(ControlOf<SchemaView>(*form, "RichEdit5"),
           ControlOf<SchemaView>(*form, "RichEdit5")->LineIndex(81), 0);
    DoubleClick(ControlOf<QPlainTextEdit>(*form, "Memo2"));
    // The Если line and forty ИначеЕсли lines above, the origin, and the КонецЕсли line below.
    EXPECT_EQ(panel->EntryCount(), 41 + 1 + 1);

    // The whole text selected: the origin alone, before and after.
    Select(ControlOf<SchemaView>(*form, "RichEdit5"), 0,
           ControlOf<SchemaView>(*form, "RichEdit5")->TextLength());
    ControlOf<QAction>(*form, "N5")->trigger();
    EXPECT_EQ(panel->EntryCount(), 1);
    ControlOf<QAction>(*form, "N6")->trigger();
    EXPECT_EQ(panel->EntryCount(), 1);
}

} // namespace
} // namespace kesta
