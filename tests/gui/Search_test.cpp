// Search in all texts, definitions, the visited places and usages through the
// real window on the sample configuration: the page "Поиск", its keys and the
// schema pages they lead to.
#include "CompoundWriter.h"
#include "DamagedFiles.h"
#include "ShellFixture.h"
#include "TestFiles.h"

#include "platform/Cp1251.h"
#include "shell/IndexBuilder.h"
#include "shell/SearchPage.h"
#include "shell/SearchResultsModel.h"
#include "shell/SchemaView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <optional>
#include <vector>

namespace kesta {
namespace {

const QString kSample = QStringLiteral(KESTA_SAMPLES "/1cv7.md");

class SearchTest : public ShellTest {
protected:
    // The window with the sample open and its index built.
    TForm1& Open() {
        TForm1& f = Start();
        f.OpenConfiguration(kSample);
        page = f.findChild<SearchPage*>(QStringLiteral("SearchPage"));
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(WaitForIndex());
        return f;
    }
    bool WaitForIndex() {
        return QTest::qWaitFor([&] { return page->Index() != nullptr; }, 30000);
    }
    // As ControlOf, but null for a missing control.
    template <class W> W* Control(const char* name) {
        MakeControl(*form, name, W::staticMetaObject);
        return form->findChild<W*>(QString::fromLatin1(name));
    }
    void Press(const char* shortcut) {
        auto* s = Control<QShortcut>(shortcut);
        ASSERT_NE(s, nullptr) << shortcut;
        Q_EMIT s->activated();
        QApplication::processEvents();
    }
    void WaitForSearch() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->Searching(); }, 30000));
        QApplication::processEvents();
    }
    // The selected text of a view and the whole line it stands on, UTF-8.
    static std::string Selected(TextView* view) { return cp1251::ToUtf8(view->SelectedText()); }
    static std::string CaretLine(TextView* view) {
        return cp1251::ToUtf8(view->Line(view->LineFromChar(view->SelStart())));
    }
    // Puts the caret inside the first `word` of a line holding `context`.
    static void CaretOn(TextView* view, const char* context, const char* word) {
        const std::string text = view->Text();
        const size_t line = text.find(cp1251::FromUtf8(context));
        ASSERT_NE(line, std::string::npos) << context;
        const size_t at = text.find(cp1251::FromUtf8(word), text.rfind('\n', line) + 1);
        ASSERT_NE(at, std::string::npos) << word;
        view->SetSelection(static_cast<int>(at) + 2, 0);
        view->setFocus();
    }

    SearchPage* page = nullptr;
};

TEST_F(SearchTest, SearchOpensHitsAndStepsThroughThemWithF4) {
    TForm1& f = Open();
    auto* tabs = ControlOf<QTabWidget>(f, "PageControl1");
    EXPECT_EQ(tabs->tabText(tabs->indexOf(page->Page())), QStringLiteral("Поиск"));
    EXPECT_EQ(tabs->indexOf(page->Page()), tabs->indexOf(ControlOf<QWidget>(f, "TabSheet5")) + 1);

    Control<QLineEdit>("SearchText")->setText(QStringLiteral("ценатовара"));
    Control<QCheckBox>("SearchWholeWords")->setChecked(true);
    Control<QPushButton>("SearchFind")->click();
    WaitForSearch();

    // The definition and its end comment in the global module, four calls in two forms.
    SearchResultsModel& results = page->Results();
    ASSERT_EQ(results.HitCount(), 6u);
    ASSERT_EQ(results.ModuleCount(), 3u);
    EXPECT_EQ(results.Heading(0).data().toString(), QStringLiteral("Глобальный модуль: 2"));
    EXPECT_TRUE(results.Heading(1).data().toString().endsWith(QStringLiteral("Модуль формы: 1")));
    EXPECT_EQ(Control<QLabel>("SearchCounts")->text(), QStringLiteral("Найдено: 6 в 3 модулях"));
    // A hit row: line, procedure, labels, the line with the hit.
    const auto cell = [&](int column) { return results.HitRow(2, 2, column); };
    EXPECT_EQ(cell(SearchResultsModel::kLine).data().toInt(), 91);
    EXPECT_EQ(cell(SearchResultsModel::kLabels).data().toString(), QStringLiteral("9с_10i_13i_"));
    EXPECT_FALSE(cell(SearchResultsModel::kProcedure).data().toString().isEmpty());
    const QString shown = cell(SearchResultsModel::kText).data().toString();
    const QPoint range = cell(SearchResultsModel::kText).data(SearchResultsModel::kHitRangeRole).toPoint();
    EXPECT_EQ(shown.mid(range.x(), range.y()), QStringLiteral("ЦенаТовара"));

    // Enter on a hit of a form: that module's schema, the hit selected.
    auto* list = Control<QTreeView>("SearchResults");
    const QModelIndex form40Hit = results.HitRow(1, 0);
    list->setCurrentIndex(form40Hit);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(tabs->currentWidget(), ControlOf<QWidget>(f, "TabSheet5"));
    EXPECT_EQ(Selected(ControlOf<SchemaView>(f, "RichEdit5")), "ЦенаТовара");
    EXPECT_NE(CaretLine(ControlOf<SchemaView>(f, "RichEdit5")).find("Цена = ЦенаТовара(Товар, \"Закупки\")"),
              std::string::npos);
    EXPECT_EQ(CaretLine(ControlOf<SchemaView>(f, "RichEdit5")).rfind("7i_", 0), 0u);

    // F4 from anywhere: the next hit, in the next form; Shift+F4 back.
    Press("ShortcutNextHit");
    EXPECT_EQ(Selected(ControlOf<SchemaView>(f, "RichEdit5")), "ЦенаТовара");
    EXPECT_NE(CaretLine(ControlOf<SchemaView>(f, "RichEdit5")).find("4с_"), std::string::npos);
    EXPECT_NE(CaretLine(ControlOf<SchemaView>(f, "RichEdit5")).find("\"Продажи\""), std::string::npos);
    Press("ShortcutPreviousHit");
    EXPECT_NE(CaretLine(ControlOf<SchemaView>(f, "RichEdit5")).find("\"Закупки\""), std::string::npos);
    // Before it, the global module's hits, in its own schema page.
    Press("ShortcutPreviousHit");
    EXPECT_EQ(tabs->currentWidget(), ControlOf<QWidget>(f, "TabSheet2"));
    EXPECT_EQ(Selected(ControlOf<SchemaView>(f, "RichEdit1")), "ЦенаТовара");
    EXPECT_NE(CaretLine(ControlOf<SchemaView>(f, "RichEdit1")).find("КонецФункции"), std::string::npos);
    EXPECT_EQ(list->currentIndex(), results.HitRow(0, 1));
}

TEST_F(SearchTest, RegexErrorsNameTheirPlaceAndEmptyTextFindsNothing) {
    Open();
    auto* text = Control<QLineEdit>("SearchText");
    auto* message = Control<QLabel>("SearchMessage");
    Control<QCheckBox>("SearchRegex")->setChecked(true);
    text->setText(QStringLiteral("Цена(Товар"));
    Control<QPushButton>("SearchFind")->click();
    EXPECT_FALSE(page->Searching());
    EXPECT_TRUE(message->text().contains(QStringLiteral("позиции")));
    EXPECT_EQ(text->cursorPosition(), 10);

    // A valid expression then searches, letter case folded in Cyrillic.
    text->setText(QStringLiteral("^\\s*функция\\s+цена"));
    Control<QComboBox>("SearchScope")->setCurrentIndex(1); // the global module
    Control<QPushButton>("SearchFind")->click();
    WaitForSearch();
    EXPECT_EQ(page->Results().HitCount(), 1u);

    text->clear();
    Control<QPushButton>("SearchFind")->click();
    EXPECT_EQ(page->Results().HitCount(), 1u); // nothing was searched
    EXPECT_FALSE(message->text().isEmpty());
}

TEST_F(SearchTest, DefinitionsLocalAndGlobalBackForwardAndUsages) {
    TForm1& f = Open();
    // The form of document 40 in its schema.
    Control<QLineEdit>("SearchText")->setText(QStringLiteral("ПересчитатьСумму();"));
    Control<QPushButton>("SearchFind")->click();
    WaitForSearch();
    ASSERT_GE(page->Results().HitCount(), 1u);
    auto* list = Control<QTreeView>("SearchResults");
    list->setCurrentIndex(page->Results().HitRow(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), ControlOf<QWidget>(f, "TabSheet5"));

    // F12 on a call of a local procedure: its header in the same schema.
    CaretOn(ControlOf<SchemaView>(f, "RichEdit5"), "ПересчитатьСумму();", "ПересчитатьСумму");
    const int call = ControlOf<SchemaView>(f, "RichEdit5")->SelStart();
    Press("ShortcutDefinition");
    EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), ControlOf<QWidget>(f, "TabSheet5"));
    EXPECT_EQ(Selected(ControlOf<SchemaView>(f, "RichEdit5")), "ПересчитатьСумму");
    EXPECT_NE(CaretLine(ControlOf<SchemaView>(f, "RichEdit5")).find("Процедура ПересчитатьСумму"),
              std::string::npos);

    // Alt+Left: back at the call; Alt+Right: the header again.
    Press("ShortcutBack");
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit5")
                  ->LineFromChar(ControlOf<SchemaView>(f, "RichEdit5")->SelStart()),
              ControlOf<SchemaView>(f, "RichEdit5")->LineFromChar(call));
    Press("ShortcutForward");
    EXPECT_NE(CaretLine(ControlOf<SchemaView>(f, "RichEdit5")).find("Процедура ПересчитатьСумму"),
              std::string::npos);

    // Ctrl+click on a call of an exported procedure of the global module:
    // its header in the global module's schema.
    CaretOn(ControlOf<SchemaView>(f, "RichEdit5"), "\"Закупки\"", "ЦенаТовара");
    const int globalCall = ControlOf<SchemaView>(f, "RichEdit5")->SelStart();
    Press("ShortcutDefinition");
    EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), ControlOf<QWidget>(f, "TabSheet2"));
    EXPECT_EQ(Selected(ControlOf<SchemaView>(f, "RichEdit1")), "ЦенаТовара");
    EXPECT_NE(CaretLine(ControlOf<SchemaView>(f, "RichEdit1")).find("Функция ЦенаТовара"), std::string::npos);
    Press("ShortcutBack");
    EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), ControlOf<QWidget>(f, "TabSheet5"));
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit5")
                  ->LineFromChar(ControlOf<SchemaView>(f, "RichEdit5")->SelStart()),
              ControlOf<SchemaView>(f, "RichEdit5")->LineFromChar(globalCall));

    // Shift+F12 on the global function's header: its calls in every module,
    // on the search page.
    CaretOn(ControlOf<SchemaView>(f, "RichEdit1"), "Функция ЦенаТовара", "ЦенаТовара");
    Press("ShortcutUsages");
    WaitForSearch();
    EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), page->Page());
    EXPECT_EQ(page->Results().HitCount(), 4u);
    EXPECT_EQ(page->Results().ModuleCount(), 2u);
    EXPECT_TRUE(Control<QLabel>("SearchCaption")->text().startsWith(QStringLiteral("Вызовы ЦенаТовара")));
}

TEST_F(SearchTest, ResolvedNamesLeadToVariablesMetadataRowsAndDialogFormulas) {
    TForm1& f = Open();
    // The form of document 40 in its schema.
    Control<QLineEdit>("SearchText")->setText(QStringLiteral("ПересчитатьСумму();"));
    Control<QPushButton>("SearchFind")->click();
    WaitForSearch();
    ASSERT_GE(page->Results().HitCount(), 1u);
    auto* list = Control<QTreeView>("SearchResults");
    list->setCurrentIndex(page->Results().HitRow(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    SchemaView* schema = ControlOf<SchemaView>(f, "RichEdit5");

    // A variable the global module exports: its declaration there.
    CaretOn(schema, "Склад = глОсновнойСклад;", "глОсновнойСклад");
    Press("ShortcutDefinition");
    EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), ControlOf<QWidget>(f, "TabSheet2"));
    EXPECT_NE(CaretLine(ControlOf<SchemaView>(f, "RichEdit1")).find("Перем глОсновнойСклад Экспорт"),
              std::string::npos);
    Press("ShortcutBack");

    // The document's attribute (its dialog shows it): its row in the metadata tree.
    CaretOn(schema, "Склад = глОсновнойСклад;", "Склад");
    Press("ShortcutDefinition");
    auto* tree = f.findChild<QTreeView*>(QStringLiteral("TreeView2"));
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget()->isAncestorOf(tree));
    EXPECT_TRUE(tree->currentIndex().data().toString().contains(QStringLiteral("Склад")))
        << tree->currentIndex().data().toString().toStdString();
    EXPECT_TRUE(Control<QLabel>("SearchCounts")->text().startsWith(QStringLiteral("реквизит")));

    // Shift+F12 on a procedure the table part's columns call: the dialog rows too.
    Press("ShortcutBack");
    CaretOn(schema, "Процедура ПересчитатьСумму", "ПересчитатьСумму");
    Press("ShortcutUsages");
    WaitForSearch();
    const SearchResultsModel& results = page->Results();
    int dialogRows = 0;
    for (size_t i = 0; i < results.HitCount(); ++i)
        dialogRows +=
            results.data(results.RowOfHit(i).siblingAtColumn(SearchResultsModel::kLine)).toString() ==
            QStringLiteral("диалог");
    EXPECT_EQ(dialogRows, 2);
    EXPECT_EQ(results.ModuleCount(), 1u);
}

TEST_F(SearchTest, CtrlShiftFSearchesTheSelectionAndCtrlClickGoesToTheDefinition) {
    TForm1& f = Open();
    f.AnalyseGlobalModule();
    CaretOn(ControlOf<SchemaView>(f, "RichEdit1"), "Функция ЦенаТовара", "ЦенаТовара");
    const int at = ControlOf<SchemaView>(f, "RichEdit1")->SelStart() - 2;
    ControlOf<SchemaView>(f, "RichEdit1")->SetSelection(at, 10);
    Press("ShortcutFindInAll");
    WaitForSearch();
    EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), page->Page());
    EXPECT_EQ(Control<QLineEdit>("SearchText")->text(), QStringLiteral("ЦенаТовара"));
    EXPECT_EQ(page->Results().HitCount(), 6u);

    // Ctrl+click on a call in the text of a form: the global definition.
    Press("ShortcutNextHit"); // the global module's header
    Press("ShortcutNextHit");
    Press("ShortcutNextHit"); // the call in document 40's form
    ASSERT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), ControlOf<QWidget>(f, "TabSheet5"));
    TextView* view = ControlOf<SchemaView>(f, "RichEdit5");
    const QRect caret = view->cursorRect();
    const QPoint point = caret.center() + QPoint(2, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, point);
    QApplication::processEvents();
    EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), ControlOf<QWidget>(f, "TabSheet2"));
    EXPECT_EQ(Selected(ControlOf<SchemaView>(f, "RichEdit1")), "ЦенаТовара");

    // F12 in a module's own text (the global module's page): the definition in its schema.
    ControlOf<QTabWidget>(f, "PageControl1")->setCurrentWidget(ControlOf<QWidget>(f, "TabSheet1"));
    CaretOn(ControlOf<TextView>(f, "RichEdit2"), "ПустаяСтрока(глОсновнаяВалюта)", "ПустаяСтрока");
    Press("ShortcutDefinition");
    EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), ControlOf<QWidget>(f, "TabSheet2"));
    EXPECT_EQ(Selected(ControlOf<SchemaView>(f, "RichEdit1")), "ПустаяСтрока");
    EXPECT_NE(CaretLine(ControlOf<SchemaView>(f, "RichEdit1")).find("Функция ПустаяСтрока"),
              std::string::npos);
    // Back leads to the text's place, shown in the schema.
    Press("ShortcutBack");
    EXPECT_NE(CaretLine(ControlOf<SchemaView>(f, "RichEdit1")).find("ПустаяСтрока(глОсновнаяВалюта)"),
              std::string::npos);
}

TEST_F(SearchTest, UnreadModulesAreListedAndCutOnesOpenAtTheirHits) {
    Start();
    page = form->findChild<SearchPage*>(QStringLiteral("SearchPage"));
    const auto openDamaged = [&](testing::Harm harm) {
        const std::string dir = testing::MakeTempDir();
        form->OpenConfiguration(QString::fromStdString(testing::WriteDamagedConfiguration(dir, harm)));
        ASSERT_TRUE(WaitForIndex());
        Control<QLineEdit>("SearchText")->setText(QStringLiteral("П1"));
        Control<QCheckBox>("SearchWholeWords")->setChecked(true);
        Control<QPushButton>("SearchFind")->click();
        WaitForSearch();
    };

    openDamaged(testing::Harm::UnreadableStream);
    const QString note = Control<QLabel>("SearchMessage")->text();
    EXPECT_TRUE(note.contains(QStringLiteral("Прочитаны не все модули (1)"))) << note.toStdString();
    // Worded as the damage notice words it.
    EXPECT_TRUE(
        note.contains(QStringLiteral("Справочник Склады — Модуль формы: поток не читается (прочитано 0 из")))
        << note.toStdString();
    EXPECT_EQ(page->Results().ModuleCount(), 4u); // every other module

    // A cut text is shown headed by a marker line: a hit still opens at its place.
    openDamaged(testing::Harm::BrokenCompressedData);
    const QString cutNote = Control<QLabel>("SearchMessage")->text();
    EXPECT_TRUE(cutNote.contains(
        QStringLiteral("Справочник Склады — Модуль формы: сжатые данные повреждены, текст обрезан после ")))
        << cutNote.toStdString();
    SearchResultsModel& results = page->Results();
    QModelIndex stores;
    for (int row = 0; row < results.rowCount(); ++row)
        if (results.index(row, 0).data().toString().contains(QStringLiteral("Склады")))
            stores = results.index(row + 1, 0);
    ASSERT_TRUE(stores.isValid());
    page->OpenRow(stores);
    EXPECT_EQ(ControlOf<QTabWidget>(*form, "PageControl1")->currentWidget(),
              ControlOf<QWidget>(*form, "TabSheet5"));
    EXPECT_EQ(Selected(ControlOf<SchemaView>(*form, "RichEdit5")), "П1");
    EXPECT_NE(CaretLine(ControlOf<SchemaView>(*form, "RichEdit5")).find("Процедура П1()"), std::string::npos);
}

TEST_F(SearchTest, AnExternalReportsModuleIsSearchedAndItsDefinitionsFound) {
    TForm1& f = Start();
    page = f.findChild<SearchPage*>(QStringLiteral("SearchPage"));
    // Opened while the configuration's index is still being built: that
    // build is dropped, the report's is the one kept.
    f.OpenConfiguration(kSample);
    f.OpenExternalReport(QStringLiteral(KESTA_SAMPLES "/report.ert"));
    ASSERT_TRUE(WaitForIndex());
    // The dropped build's result, once it has come, changes nothing.
    const auto* builder = page->findChild<IndexBuilder*>();
    ASSERT_NE(builder, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return builder->AllEnded(); }, 30000));
    QApplication::processEvents();
    EXPECT_EQ(page->Index()->Modules().size(), 1u);
    Control<QLineEdit>("SearchText")->setText(QStringLiteral("группапоДоле("));
    Control<QPushButton>("SearchFind")->click();
    WaitForSearch();
    ASSERT_EQ(page->Results().HitCount(), 2u); // the header and the call
    EXPECT_TRUE(
        page->Results().Heading(0).data().toString().startsWith(QStringLiteral("Внешний отчет report.ert")));
    Press("ShortcutNextHit");
    Press("ShortcutNextHit");
    EXPECT_NE(CaretLine(ControlOf<SchemaView>(f, "RichEdit5")).find("Группа = "), std::string::npos);
    EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), ControlOf<QWidget>(f, "TabSheet5"));
    EXPECT_EQ(Selected(ControlOf<SchemaView>(f, "RichEdit5")), "ГруппаПоДоле(");

    Press("ShortcutDefinition");
    EXPECT_EQ(Selected(ControlOf<SchemaView>(f, "RichEdit5")), "ГруппаПоДоле");
    EXPECT_NE(CaretLine(ControlOf<SchemaView>(f, "RichEdit5")).find("Функция ГруппаПоДоле"),
              std::string::npos);
    Press("ShortcutUsages");
    WaitForSearch();
    EXPECT_EQ(page->Results().HitCount(), 1u);
    EXPECT_EQ(page->Results().HitRow(0, 0).data().toInt(), 102);
}

// The list keeps at most its cap of hits and says so; an expression too
// complex for a line stops the search with a message above the list.
TEST_F(SearchTest, TheListIsCappedAndABoundStopsTheSearchWithAMessage) {
    TForm1& f = Open();
    page->SetListedHits(2);
    Control<QLineEdit>("SearchText")->setText(QStringLiteral("ценатовара"));
    Control<QCheckBox>("SearchWholeWords")->setChecked(true);
    Control<QPushButton>("SearchFind")->click();
    WaitForSearch();
    EXPECT_EQ(page->Results().HitCount(), 2u);
    EXPECT_TRUE(Control<QLabel>("SearchCaption")
                    ->text()
                    .endsWith(QStringLiteral("найдено 6 в 3 модулях; показаны первые 2 вхождений")))
        << Control<QLabel>("SearchCaption")->text().toStdString();

    const std::string file = testing::MakeTempDir() + "/hostile.ert";
    testing::CompoundWriter writer;
    writer.AddStream("MD Programm text",
                     testing::DeflateRaw("ac\r\n" + std::string(1 << 20, 'a') + "\r\nac"));
    ASSERT_TRUE(writer.Write(file));
    const std::shared_ptr<const ConfigIndex> before = page->Index();
    f.OpenExternalReport(QString::fromStdString(file));
    for (int i = 0; i < 3000 && (!page->Index() || page->Index() == before); ++i) QTest::qWait(5);
    ASSERT_NE(page->Index(), nullptr);
    Control<QCheckBox>("SearchWholeWords")->setChecked(false);
    Control<QCheckBox>("SearchRegex")->setChecked(true);
    Control<QLineEdit>("SearchText")->setText(QStringLiteral("((((((a*)*)*)*)*)*)*c"));
    Control<QPushButton>("SearchFind")->click();
    WaitForSearch();
    EXPECT_EQ(page->Results().HitCount(), 1u);
    const QString message = Control<QLabel>("SearchMessage")->text();
    EXPECT_TRUE(message.contains(
        QStringLiteral("Поиск остановлен: регулярное выражение слишком сложно для строки 2 модуля report")))
        << message.toStdString();
    EXPECT_TRUE(Control<QLabel>("SearchCaption")->text().endsWith(QStringLiteral("(поиск остановлен)")));
}

TEST_F(SearchTest, SeveralDefinitionsGiveAListToChooseFrom) {
    const std::string module = cp1251::FromUtf8(
        "Процедура Дважды()\r\nКонецПроцедуры\r\n\r\nПроцедура Дважды()\r\n\tА = 1;\r\nКонецПроцедуры\r\n\r\n"
        "Процедура Вызов()\r\n\tДважды();\r\nКонецПроцедуры\r\n");
    const std::string file =
        testing::WriteExternalReport(testing::MakeTempDir(), testing::DeflateRaw(module));
    TForm1& f = Start();
    page = f.findChild<SearchPage*>(QStringLiteral("SearchPage"));
    f.OpenExternalReport(QString::fromStdString(file));
    ASSERT_TRUE(WaitForIndex());
    CaretOn(ControlOf<SchemaView>(f, "RichEdit5"), "Дважды();", "Дважды");
    const int call = ControlOf<SchemaView>(f, "RichEdit5")->SelStart();
    Press("ShortcutDefinition");
    auto* choice = Control<QMenu>("DefinitionChoice");
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->actions().size(), 2);
    EXPECT_TRUE(choice->actions()[1]->text().contains(QStringLiteral("стр. 4: Дважды")));
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit5")->SelStart(), call); // nothing chosen yet
    choice->actions()[1]->trigger();
    EXPECT_EQ(Selected(ControlOf<SchemaView>(f, "RichEdit5")), "Дважды");
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit5")
                  ->LineFromChar(ControlOf<SchemaView>(f, "RichEdit5")->SelStart()),
              3); // the second one
}

// Counts the events of some types an object gets (every object's, on the
// application).
class EventCounter : public QObject {
public:
    EventCounter(QObject* watched, std::initializer_list<QEvent::Type> types) : types(types) {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (std::find(types.begin(), types.end(), event->type()) != types.end()) ++count;
        return false;
    }

private:
    std::vector<QEvent::Type> types;
};

// Lets the window carry out the layouts its last changes asked for, however
// late the events that asked for them were handled: true once a pass of the
// event loop lays nothing out.
bool Settle() {
    const EventCounter layouts(QApplication::instance(), {QEvent::LayoutRequest});
    for (int pass = 0; pass < 100; ++pass) {
        const int before = layouts.count;
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        if (layouts.count == before) return true;
    }
    return false;
}

TEST_F(SearchTest, ASearchAgainRedoesNeitherTheTabsNorTheListsScrollBar) {
    TForm1& f = Open();
    f.resize(750, 507); // small enough for both searches to fill the list
    auto* tabs = ControlOf<QTabWidget>(f, "PageControl1");
    tabs->setCurrentWidget(page->Page());
    Control<QLineEdit>("SearchText")->setText(QStringLiteral("Товар"));
    Control<QPushButton>("SearchFind")->click();
    WaitForSearch();
    auto* list = Control<QTreeView>("SearchResults");
    // More hits than the list shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->verticalScrollBar()->isVisible(); }, 30000));
    ASSERT_TRUE(Settle());
    const size_t hits = page->Results().HitCount();

    // The list takes the hits in batches on a timer: on a loaded machine the
    // first batch may come before the search has found enough to fill the
    // list, which then rightly loses its scroll bar for a while. Held here,
    // the new hits come in one batch, as they do whenever the search ends
    // before the first batch is due.
    const QList<QTimer*> timers = page->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(timers.size(), 1);
    std::optional<QSignalBlocker> batchesHeld(timers.front());

    // The caption and the counts change, and the rows; the page's layout,
    // the tabs around it and the scroll bar do not.
    const EventCounter tabsLaidOut(tabs, {QEvent::LayoutRequest});
    const EventCounter scrollBarToggled(list->verticalScrollBar(), {QEvent::Show, QEvent::Hide});
    auto* caption = Control<QLabel>("SearchCaption");
    const int captionHeight = caption->height();
    Control<QLineEdit>("SearchText")->setText(QStringLiteral("Товара"));
    Control<QPushButton>("SearchFind")->click();
    // Until the new hits come, the old rows stay, not counted.
    EXPECT_EQ(page->Results().HitCount(), hits);
    EXPECT_EQ(Control<QLabel>("SearchCounts")->text(), QStringLiteral("Найдено: 0 в 0 модулях"));
    EXPECT_TRUE(caption->text().endsWith(QStringLiteral("идет поиск...")));
    WaitForSearch();
    ASSERT_TRUE(Settle());
    EXPECT_NE(page->Results().HitCount(), hits);
    EXPECT_TRUE(caption->text().startsWith(QStringLiteral("Поиск «Товара»: найдено ")));
    EXPECT_EQ(caption->height(), captionHeight);
    EXPECT_EQ(caption->width(), list->width());
    EXPECT_EQ(tabsLaidOut.count, 0);
    EXPECT_EQ(scrollBarToggled.count, 0);
    batchesHeld.reset();

    // A search that finds nothing empties the list all the same.
    Control<QLineEdit>("SearchText")->setText(QStringLiteral("НетТакогоСлова"));
    Control<QPushButton>("SearchFind")->click();
    WaitForSearch();
    EXPECT_EQ(page->Results().HitCount(), 0u);
    EXPECT_EQ(page->Results().rowCount(), 0);
}

} // namespace
} // namespace kesta
