// The main window driven through its real widgets, found by object name.
#include "ShellFixture.h"

#include "markup/Schema.h"
#include "navigation/BookM.h"
#include "navigation/BookmarkComboBox.h"
#include "navigation/TOKBottomDlg.h"
#include "platform/qt/Registry.h"
#include "shell/CaptionTreeModel.h"
#include "platform/qt/Cp1251Text.h"
#include "config/MDObTree.h"
#include "config/ModuleAddress.h"
#include "shell/TForm1.h"
#include "shell/TForm2.h"
#include "platform/qt/UserMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kesta {
namespace {

const QString kSampleConfiguration = QStringLiteral(KESTA_SAMPLES "/1cv7.md");
const QString kSampleReport = QStringLiteral(KESTA_SAMPLES "/report.ert");

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

class MainWindowTest : public ShellTest {
protected:
    TForm1& Form() {
        if (!form) Start();
        return *form;
    }

    // As ControlOf, but null for a missing control.
    template <class T> T* Control(const char* name) {
        MakeControl(Form(), name, T::staticMetaObject);
        return Form().findChild<T*>(QString::fromLatin1(name));
    }

    QAbstractItemModel& Tree() { return *ControlOf<QTreeView>(Form(), "TreeView2")->model(); }
    int TopLevelRows() { return Tree().rowCount(); }

    // The row `caption` under a row `parentCaption`, found by walking every row.
    QModelIndex Leaf(const QString& parentCaption, const QString& caption) {
        return FindRow(Tree(), [&](const QModelIndex& row) {
            return row.data().toString() == caption && row.parent().data().toString() == parentCaption;
        });
    }

    void ClickLeaf(const QModelIndex& index) {
        ControlOf<QTreeView>(Form(), "TreeView2")->setCurrentIndex(index);
        Q_EMIT ControlOf<QTreeView>(Form(), "TreeView2")->clicked(index);
    }

    // Presses and releases a mouse button on the character at `position`.
    static void ClickAt(TextView* view, int position) {
        const Qt::MouseButton button = Qt::LeftButton;
        view->SetSelection(position, 0);
        view->ScrollCaret();
        const QPoint at = view->cursorRect().center();
        view->SetSelection(0, 0);
        const QPoint global = view->viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &release);
    }

    QString MemoText(QPlainTextEdit* memo) { return memo->toPlainText(); }
};

TEST_F(MainWindowTest, EveryNamedControlExistsWithItsCaption) {
    const char* names[] = {
        "PageControl1", "TabSheet1",   "TabSheet2",   "TabSheet3",  "TabSheet4",  "TabSheet5",  "TabSheet6",
        "TreeView2",    "Memo3",       "ListBox1",    "Button14",   "Edit1",      "BitBtn8",    "BitBtn27",
        "BitBtn13",     "BitBtn9",     "BitBtn10",    "RichEdit2",  "BitBtn1",    "BitBtn22",   "BitBtn26",
        "RichEdit4",    "BitBtn3",     "BitBtn21",    "BitBtn25",   "Memo1",      "ComboBox5",  "BitBtn5",
        "BitBtn6",      "RichEdit1",   "CheckBox3",   "ComboBox1",  "BitBtn20",   "BitBtn14",   "BitBtn15",
        "BitBtn24",     "Memo2",       "ComboBox3",   "BitBtn4",    "BitBtn7",    "RichEdit5",  "CheckBox4",
        "ComboBox2",    "BitBtn19",    "BitBtn12",    "BitBtn11",   "BitBtn23",   "CheckBox2",  "CheckBox5",
        "CheckBox1",    "CheckBox6",   "GroupBox1",   "Label3",     "Label4",     "Label5",     "GroupBox2",
        "Edit3",        "UpDown1",     "CheckBox7",   "CheckBox8",  "BitBtn18",   "Memo5",      "StatusBar1",
        "ProgressBar1", "OpenDialog1", "SaveDialog1", "PopupMenu1", "PopupMenu2", "PopupMenu3", "PopupMenu4"};
    for (const char* name : names) EXPECT_NE(Control<QObject>(name), nullptr) << name;
    for (int n = 1; n <= 19; ++n)
        EXPECT_NE(Form().findChild<QAction*>(QStringLiteral("N%1").arg(n)), nullptr) << n;

    EXPECT_EQ(Form().windowTitle(), QStringLiteral("Кеста Мирвенталей v.2.0.0.14"));
    const QStringList tabs = {QStringLiteral("Выбор"),
                              QStringLiteral("глобальный модуль"),
                              QStringLiteral("выбранный модуль"),
                              QStringLiteral("схема глобального модуля"),
                              QStringLiteral("схема выбранного модуля"),
                              QStringLiteral("Поиск"),
                              QStringLiteral("Замечания"),
                              QStringLiteral("Опции")};
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(ControlOf<QTabWidget>(Form(), "PageControl1")->tabText(i), tabs[i]);
    EXPECT_EQ(ControlOf<QTabWidget>(Form(), "PageControl1")->currentWidget(),
              ControlOf<QWidget>(Form(), "TabSheet3"));
    EXPECT_EQ(ControlOf<QListWidget>(Form(), "ListBox1")->toolTip(),
              QStringLiteral("Щелкните мышью два раза  для открытия конфигурации"));
    EXPECT_EQ(ControlOf<QSpinBox>(Form(), "UpDown1")->value(), 15);
    EXPECT_TRUE(ControlOf<QCheckBox>(Form(), "CheckBox2")->isChecked());
    EXPECT_FALSE(ControlOf<QCheckBox>(Form(), "CheckBox5")->isChecked());
    EXPECT_EQ(ControlOf<QProgressBar>(Form(), "ProgressBar1")->maximum(), 10);
}

TEST_F(MainWindowTest, PageButtonsSwitchPages) {
    TForm1& f = Form();
    const struct {
        QPushButton* button;
        QWidget* page;
    } cases[] = {{ControlOf<QPushButton>(f, "BitBtn9"), ControlOf<QWidget>(f, "TabSheet6")},
                 {ControlOf<QPushButton>(f, "BitBtn18"), ControlOf<QWidget>(f, "TabSheet3")},
                 {ControlOf<QPushButton>(f, "BitBtn27"), ControlOf<QWidget>(f, "TabSheet6")},
                 {ControlOf<QPushButton>(f, "BitBtn23"), ControlOf<QWidget>(f, "TabSheet3")},
                 {ControlOf<QPushButton>(f, "BitBtn24"), ControlOf<QWidget>(f, "TabSheet3")},
                 {ControlOf<QPushButton>(f, "BitBtn25"), ControlOf<QWidget>(f, "TabSheet3")},
                 {ControlOf<QPushButton>(f, "BitBtn26"), ControlOf<QWidget>(f, "TabSheet3")}};
    for (const auto& c : cases) {
        ControlOf<QTabWidget>(f, "PageControl1")->setCurrentWidget(ControlOf<QWidget>(f, "TabSheet2"));
        c.button->click();
        EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), c.page)
            << c.button->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, ExitEndsTheMessageLoopWithCodeZero) {
    TForm1& f = Form();
    QTimer::singleShot(0, ControlOf<QPushButton>(f, "BitBtn13"), &QPushButton::click);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(f.isVisible()); // the window is not closed first
}

TEST_F(MainWindowTest, OpeningTheSampleFillsTreeAndGlobalModule) {
    TForm1& f = Form();
    f.SetGlobalSchemaCurrent(true);
    f.OpenConfiguration(kSampleConfiguration);
    ASSERT_GT(TopLevelRows(), 0);
    const QModelIndex first = Tree().index(0, 0);
    EXPECT_TRUE(ControlOf<QTreeView>(f, "TreeView2")->isExpanded(first));
    EXPECT_FALSE(
        ControlOf<QTreeView>(f, "TreeView2")->isExpanded(Tree().index(0, 0, first))); // one level only
    EXPECT_TRUE(Leaf(QStringLiteral("ЗакрытиеМесяца"), QStringLiteral("Модуль формы")).isValid());
    EXPECT_EQ(ControlOf<TextView>(f, "RichEdit2")->Text(), ReadBytes(KESTA_SAMPLES "/global-module.txt"));
    EXPECT_FALSE(f.GlobalSchemaCurrent());
    const QString opened = QStringLiteral("Глобальный модуль открыт - локальные модули "
                                          "открываются в дереве метаданных");
    // The tree is shown before the module texts are checked.
    EXPECT_TRUE(f.CheckingModules());
    EXPECT_EQ(f.StatusText(2), opened + QStringLiteral("; идет проверка модулей"));
    WaitForModuleCheck(f);
    EXPECT_EQ(f.StatusText(2), opened);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MainWindowTest, LeafClickPreviewsOnceAndDoubleClickStudiesTheModule) {
    TForm1& f = Form();
    f.OpenConfiguration(kSampleConfiguration);
    const std::string before = ControlOf<TextView>(f, "RichEdit4")->Text();
    ClickLeaf(Tree().index(0, 0)); // a category: nothing changes
    EXPECT_EQ(ControlOf<TextView>(f, "RichEdit4")->Text(), before);

    const QModelIndex leaf = Leaf(QStringLiteral("ЗакрытиеМесяца"), QStringLiteral("Модуль формы"));
    ASSERT_TRUE(leaf.isValid());
    ClickLeaf(leaf);
    const std::string module = ControlOf<TextView>(f, "RichEdit4")->Text();
    ASSERT_FALSE(module.empty());
    EXPECT_EQ(ControlOf<TextView>(f, "Memo3")->Text(), module);
    EXPECT_EQ(ControlOf<TextView>(f, "Memo3")->toolTip(), QStringLiteral("Щелкните мышью два раза"));
    const mdextract* extracted = CaptionTreeModel::RecordOf(leaf)->stream->extractor.get();
    ClickLeaf(leaf);
    EXPECT_EQ(CaptionTreeModel::RecordOf(leaf)->stream->extractor.get(), extracted); // read once

    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ControlOf<TextView>(f, "Memo3")->viewport(), &twice);
    EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), ControlOf<QWidget>(f, "TabSheet5"));

    // The schema is the command line's, byte for byte.
    const QString moduleFile = temp.filePath(QStringLiteral("module.txt"));
    {
        QFile out(moduleFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(module.data(), static_cast<qint64>(module.size()));
    }
    QProcess cli;
    cli.start(QStringLiteral(KESTA_CLI), {QStringLiteral("schema"), QStringLiteral("--cp1251"), moduleFile});
    ASSERT_TRUE(cli.waitForFinished());
    const QByteArray printed = cli.readAllStandardOutput();
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit5")->Text(),
              std::string(printed.constData(), static_cast<size_t>(printed.size())));

    const Schema schema = MarkUpModule(module, 15);
    const int32_t kindColour[] = {0, 0x0000FF, 0xFF0000, Rgb(0, 127, 127)};
    for (size_t i = 0; i < schema.runs.size(); ++i) {
        const ColorPos& run = schema.runs[i];
        const size_t end = i + 1 < schema.runs.size() ? static_cast<size_t>(schema.runs[i + 1].position)
                                                      : schema.text.size();
        // Empty runs and runs that are only a line break show nothing.
        if (static_cast<size_t>(run.position) >= end ||
            schema.text[static_cast<size_t>(run.position)] == '\r')
            continue;
        SCOPED_TRACE(run.position);
        EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit5")->ColourAt(run.position), kindColour[run.kind]);
        EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit5")->BoldAt(run.position), run.kind != kComment);
    }
    ASSERT_EQ(ControlOf<BookmarkComboBox>(f, "ComboBox2")->count(),
              static_cast<int>(schema.procedures.size()));
    for (size_t i = 0; i < schema.procedures.size(); ++i) {
        const BookM* bookmark = ControlOf<BookmarkComboBox>(f, "ComboBox2")->Bookmark(static_cast<int>(i));
        EXPECT_EQ(bookmark->caption, FromCp1251(schema.procedures[i].name));
        EXPECT_EQ(bookmark->position, schema.procedures[i].position);
        EXPECT_EQ(bookmark->view, ControlOf<SchemaView>(f, "RichEdit5"));
    }
    EXPECT_EQ(f.SelectedPane().LineMap(), schema.lineMap);
}

// The start makes the first page only. Every other page, and every dialog,
// is made when the user first reaches it, laid out and holding what it
// would have held had it been there all along; a click in the tree fills
// only the preview.
TEST_F(MainWindowTest, PagesAndDialogsAreMadeWhenFirstReached) {
    TForm1& f = Form();
    const auto made = [&f](const char* name) { return f.findChild<QWidget*>(QString::fromLatin1(name)); };
    for (const char* name :
         {"RichEdit2", "RichEdit4", "RichEdit1", "RichEdit5", "CheckBox2", "MetricsTable", "ComparisonTree",
          "SearchResults", "OpenDialog1", "SaveDialog1", "ColorDialog1", "PrintDialog1", "FindDialog1"})
        EXPECT_FALSE(made(name)) << name;

    f.OpenConfiguration(kSampleConfiguration);
    ClickLeaf(Leaf(QStringLiteral("ЗакрытиеМесяца"), QStringLiteral("Модуль формы")));
    const std::string module = ControlOf<TextView>(f, "Memo3")->Text();
    ASSERT_FALSE(module.empty());
    EXPECT_FALSE(made("RichEdit2"));
    EXPECT_FALSE(made("RichEdit4"));

    auto* pages = ControlOf<QTabWidget>(f, "PageControl1");
    const struct {
        const char* page;
        const char* control;
    } cases[] = {{"TabSheet1", "RichEdit2"},           {"TabSheet4", "RichEdit4"},
                 {"TabSheet2", "RichEdit1"},           {"TabSheet5", "RichEdit5"},
                 {"TabSheet6", "CheckBox2"},           {"MetricsPage", "MetricsTable"},
                 {"ComparisonPage", "ComparisonTree"}, {"TabSheetSearch", "SearchResults"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        pages->setCurrentWidget(ControlOf<QWidget>(f, c.page));
        QApplication::processEvents();
        const QWidget* control = made(c.control);
        ASSERT_TRUE(control);
        EXPECT_TRUE(control->isVisible());
        EXPECT_GT(control->width(), 100); // laid out in its page, not left at its first size
        EXPECT_TRUE(control->parentWidget()->rect().contains(control->geometry()));
    }
    // Fonts come from the page as they did when every page was made at the start.
    EXPECT_TRUE(made("CheckBox4")->font().bold());
    EXPECT_EQ(ControlOf<TextView>(f, "RichEdit2")->Text(), ReadBytes(KESTA_SAMPLES "/global-module.txt"));
    EXPECT_EQ(ControlOf<TextView>(f, "RichEdit4")->Text(), module);

    // Another click while the module page is hidden: the double click marks
    // up the module clicked, and the view has it when it is used.
    pages->setCurrentWidget(ControlOf<QWidget>(f, "TabSheet3"));
    ClickLeaf(Leaf(QStringLiteral("ПриходнаяНакладная"), QStringLiteral("Модуль документа")));
    const std::string second = static_cast<TextView*>(made("Memo3"))->Text();
    ASSERT_NE(second, module);
    EXPECT_EQ(static_cast<TextView*>(made("RichEdit4"))->Text(), module); // nothing hidden is filled
    f.Memo3DblClick();
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit5")->Text(), MarkUpModule(second, 15).text);
    EXPECT_EQ(ControlOf<TextView>(f, "RichEdit4")->Text(), second);
}

TEST_F(MainWindowTest, ProcedureListSortsJumpsAndReleasesItsBookmarks) {
    TForm1& f = Form();
    ControlOf<TextView>(f, "RichEdit4")
        ->SetText("\xcf\xf0\xee\xf6\xe5\xe4\xf3\xf0\xe0 "
                  "\xc2()\r\n\xca\xee\xed\xe5\xf6\xcf\xf0\xee\xf6\xe5\xe4\xf3\xf0\xfb\r\n"
                  "\xcf\xf0\xee\xf6\xe5\xe4\xf3\xf0\xe0 "
                  "\xc0()\r\n\xca\xee\xed\xe5\xf6\xcf\xf0\xee\xf6\xe5\xe4\xf3\xf0\xfb\r\n"
                  "\xcf\xf0\xee\xf6\xe5\xe4\xf3\xf0\xe0 "
                  "\xc2()\r\n\xca\xee\xed\xe5\xf6\xcf\xf0\xee\xf6\xe5\xe4\xf3\xf0\xfb\r\n");
    ControlOf<QPushButton>(f, "BitBtn3")->click();
    const auto captions = [&] {
        QStringList all;
        for (int i = 0; i < ControlOf<BookmarkComboBox>(f, "ComboBox2")->count(); ++i)
            all << ControlOf<BookmarkComboBox>(f, "ComboBox2")->itemText(i);
        return all;
    };
    const QString a = QStringLiteral("А()"), b = QStringLiteral("В()");
    EXPECT_EQ(captions(), (QStringList{b, a, b}));
    QPointer<BookM> first = ControlOf<BookmarkComboBox>(f, "ComboBox2")->Bookmark(0);

    ControlOf<QCheckBox>(f, "CheckBox4")->setChecked(true);
    EXPECT_EQ(captions(), (QStringList{a, b, b}));
    // The status bar still follows schema order: the last header at or before.
    f.ShowStatus(ControlOf<SchemaView>(f, "RichEdit5"), f.SelectedPane().Procedures()[1].position + 1);
    EXPECT_EQ(f.StatusText(2), a);

    ControlOf<QCheckBox>(f, "CheckBox4")->setChecked(false);
    EXPECT_EQ(captions(), (QStringList{b, a, b}));
    EXPECT_TRUE(first.isNull()); // the old items' bookmarks are released

    // Two headers of one name jump to their own lines.
    for (int item : {0, 2}) {
        ControlOf<BookmarkComboBox>(f, "ComboBox2")->setCurrentIndex(item);
        Q_EMIT ControlOf<BookmarkComboBox>(f, "ComboBox2")->activated(item);
        const int line =
            ControlOf<SchemaView>(f, "RichEdit5")
                ->LineFromChar(f.SelectedPane().Procedures()[static_cast<size_t>(item)].position);
        const int start = ControlOf<SchemaView>(f, "RichEdit5")->LineIndex(line);
        EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit5")->SelStart(), start + 1);
        EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit5")->SelLength(),
                  ControlOf<SchemaView>(f, "RichEdit5")->LineIndex(line + 1) - start - 1);
    }
    first = ControlOf<BookmarkComboBox>(f, "ComboBox2")->Bookmark(0);
    ControlOf<QPushButton>(f, "BitBtn3")->click();
    EXPECT_TRUE(first.isNull());
}

// A module whose schema would pass its limit is shown up to there, and the
// window says so in the command line's words.
TEST_F(MainWindowTest, SchemaCutAtItsLimitIsTold) {
    TForm1& f = Form();
    std::string module;
    for (int i = 0; i < 1000; ++i) module += "If x Then\r\n";
    CodCursor::SetSchemaLimitForTests(200000);
    ControlOf<TextView>(f, "RichEdit4")->SetText(module);
    ControlOf<QPushButton>(f, "BitBtn3")->click();
    const Schema schema = MarkUpModule(module, 15);
    CodCursor::SetSchemaLimitForTests(0);

    ASSERT_FALSE(schema.complete);
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit5")->Text(), schema.text);
    EXPECT_EQ(f.SelectedPane().LineMap(), schema.lineMap);
    std::string told = IncompleteSchemaMessage(schema);
    ASSERT_EQ(told.rfind("схема модуля слишком велика: разметка остановлена на строке ", 0), 0u);
    told.replace(0, 2, "С");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QString::fromUtf8(told.data(), static_cast<qsizetype>(told.size())));
    EXPECT_EQ(f.StatusText(2), messages[0]);
}

// Beside the panels, the schema tells the complexity of the procedure the
// caret is in, and nothing outside every procedure.
TEST_F(MainWindowTest, StatusBarShowsTheProcedureComplexity) {
    TForm1& f = Form();
    ControlOf<TextView>(f, "RichEdit2")
        ->SetText(ToCp1251(QStringLiteral("Перем А;\r\n"
                                          "Процедура Б()\r\n"
                                          "\tПока А И В Цикл\r\n"
                                          "\t\tЕсли Г Тогда Д(); КонецЕсли;\r\n"
                                          "\tКонецЦикла;\r\n"
                                          "КонецПроцедуры\r\n")));
    ControlOf<QPushButton>(f, "BitBtn8")->click();
    auto* view = ControlOf<SchemaView>(f, "RichEdit1");
    const int inside = static_cast<int>(view->Text().find("\xc4()")); // Д()
    ASSERT_GT(inside, 0);
    f.ShowStatus(view, inside);
    EXPECT_EQ(f.StatusText(2), QStringLiteral("Б()"));
    // Пока, И, Если: 1 + 3; Пока +1, И +1, Если in the loop +2.
    EXPECT_EQ(f.ProcedureFigures(), QStringLiteral("Сложность 4, когнитивная 4"));
    f.ShowStatus(view, 0);
    EXPECT_EQ(f.ProcedureFigures(), QString());
}

TEST_F(MainWindowTest, StatusBarBeforeTheFirstHeaderAndOnTheLastEmptyLine) {
    TForm1& f = Form();
    ControlOf<TextView>(f, "RichEdit2")
        ->SetText("\xcf\xe5\xf0\xe5\xec \xc0;\r\n\xcf\xf0\xee\xf6\xe5\xe4\xf3\xf0\xe0 \xc1()\r\n"
                  "\xca\xee\xed\xe5\xf6\xcf\xf0\xee\xf6\xe5\xe4\xf3\xf0\xfb\r\n");
    ControlOf<QPushButton>(f, "BitBtn8")->click();
    EXPECT_TRUE(f.GlobalSchemaCurrent());
    EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), ControlOf<QWidget>(f, "TabSheet2"));
    EXPECT_EQ(f.StatusText(2), QStringLiteral("готово..."));

    f.ShowStatus(ControlOf<SchemaView>(f, "RichEdit1"), 0);
    EXPECT_EQ(f.StatusText(2), QString());
    EXPECT_EQ(f.StatusText(1), QStringLiteral("стр.%1").arg(f.GlobalPane().LineMap().at(1)));
    f.ShowStatus(ControlOf<SchemaView>(f, "RichEdit1"), ControlOf<SchemaView>(f, "RichEdit1")->TextLength());
    EXPECT_EQ(f.StatusText(1), QStringLiteral("стр.0"));
    EXPECT_EQ(f.StatusText(2), QStringLiteral("Б()"));

    f.GoToPosition(ControlOf<SchemaView>(f, "RichEdit1"), 0, 3);
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit1")->SelLength(), 3);
    EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), ControlOf<QWidget>(f, "TabSheet2"));
}

// The nested blocks module with a gap of 3: a click on line 5
// (1i_2с_ and a comment) between 1 and i, and after the с.
TEST_F(MainWindowTest, ClickOnALabelShowsTheHeaderOfItsBlock) {
    TForm1& f = Form();
    ControlOf<QSpinBox>(f, "UpDown1")->setValue(3);
    ControlOf<TextView>(f, "RichEdit4")->SetText(ReadBytes(KESTA_TEST_DATA "/nested-blocks.txt"));
    f.AnalyseSelectedModule();
    ASSERT_EQ(ControlOf<SchemaView>(f, "RichEdit5")->Text(),
              ReadBytes(KESTA_TEST_DATA "/nested-blocks.schema"));
    const auto line = [&](int index) {
        return FromCp1251(ControlOf<SchemaView>(f, "RichEdit5")->Line(index));
    };
    const int lineFive = ControlOf<SchemaView>(f, "RichEdit5")->LineIndex(4);

    ClickAt(ControlOf<SchemaView>(f, "RichEdit5"), lineFive + 1);
    EXPECT_EQ(MemoText(ControlOf<QPlainTextEdit>(f, "Memo2")), line(0) + u'\n' + line(1) + u'\n' + line(2));
    EXPECT_TRUE(line(1).startsWith(QStringLiteral("   Если")));

    ClickAt(ControlOf<SchemaView>(f, "RichEdit5"), lineFive + 6);
    const QString loopHeader = line(1) + u'\n' + line(2) + u'\n' + line(3);
    EXPECT_EQ(MemoText(ControlOf<QPlainTextEdit>(f, "Memo2")), loopHeader);

    // A right click leaves the caret where it is and shows its block again.
    ControlOf<QPlainTextEdit>(f, "Memo2")->clear();
    const QPoint corner(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, corner,
                      ControlOf<SchemaView>(f, "RichEdit5")->viewport()->mapToGlobal(corner), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(ControlOf<SchemaView>(f, "RichEdit5")->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, corner,
                        ControlOf<SchemaView>(f, "RichEdit5")->viewport()->mapToGlobal(corner),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(ControlOf<SchemaView>(f, "RichEdit5")->viewport(), &release);
    EXPECT_EQ(MemoText(ControlOf<QPlainTextEdit>(f, "Memo2")), loopHeader);

    ClickAt(ControlOf<SchemaView>(f, "RichEdit5"), lineFive + 12);
    EXPECT_EQ(MemoText(ControlOf<QPlainTextEdit>(f, "Memo2")),
              QStringLiteral("\nДля показа условий кликните в тексте на "
                             "символе разметки (Xi_Yc_...)"));
    EXPECT_EQ(f.StatusText(1), QStringLiteral("стр.%1").arg(f.SelectedPane().LineMap().at(5)));
}

TEST_F(MainWindowTest, ExternalReportReplacesOnlyTheSelectedModule) {
    TForm1& f = Form();
    f.OpenConfiguration(kSampleConfiguration);
    const int topLevel = TopLevelRows();
    f.OpenExternalReport(kSampleReport);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(ControlOf<TextView>(f, "RichEdit4")->Text().empty());
    EXPECT_GT(ControlOf<SchemaView>(f, "RichEdit5")->TextLength(), 0);
    EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), ControlOf<QWidget>(f, "TabSheet5"));
    EXPECT_EQ(TopLevelRows(), topLevel);
}

TEST_F(MainWindowTest, CommandLineInCapitalsOpensAtFirstActivationOnly) {
    const QString dir = temp.filePath(QStringLiteral("Base"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + QStringLiteral("/1CV7.MD");
    ASSERT_TRUE(QFile::copy(kSampleConfiguration, path));
    TForm1& f = Form();
    f.ExpectFirstActivation();
    f.SetCommandLineFile(path);
    f.FormActivate();
    EXPECT_EQ(ControlOf<QLineEdit>(f, "Edit1")->text(), path); // the file opened, as it is named
    EXPECT_GT(TopLevelRows(), 0);
    EXPECT_TRUE(messages.isEmpty());

    static_cast<CaptionTreeModel&>(Tree()).Show(nullptr);
    f.FormActivate();
    EXPECT_EQ(TopLevelRows(), 0);
}

TEST_F(MainWindowTest, CommandLineOpensThePathAsGivenAndItsLowerCaseOnlyWhenItIsMissing) {
    // A configuration and, beside it, a file that is not one: which of them
    // opened shows in the messages.
    // The lower-cased form stands for the whole path: the folder's must be lower case.
    const QString dir =
        (QDir::tempPath() + QStringLiteral("/kesta-case-%1").arg(QCoreApplication::applicationPid()))
            .toLower();
    struct RemovedAtEnd {
        QString dir;
        ~RemovedAtEnd() { QDir(dir).removeRecursively(); }
    } removed{dir};
    ASSERT_TRUE(QDir().mkpath(dir));
    auto plain = [](const QString& path) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write("not a configuration") > 0;
    };
    const struct {
        const char* name;
        QString configuration, other, argument;
    } cases[] = {
        {"both exist: the one named", dir + QStringLiteral("/Conf.md"), dir + QStringLiteral("/conf.md"),
         dir + QStringLiteral("/Conf.md")},
        {"both exist: the lower-cased one named", dir + QStringLiteral("/b.md"),
         dir + QStringLiteral("/B.md"), dir + QStringLiteral("/b.md")},
        {"only the lower-cased one exists", dir + QStringLiteral("/only.md"), QString(),
         dir + QStringLiteral("/ONLY.MD")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::copy(kSampleConfiguration, c.configuration));
        if (!c.other.isEmpty()) {
            ASSERT_TRUE(plain(c.other));
        }
        form.reset();
        messages.clear();
        TForm1& f = Form();
        f.ExpectFirstActivation();
        f.SetCommandLineFile(c.argument);
        f.FormActivate();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        EXPECT_GT(TopLevelRows(), 0);
        EXPECT_EQ(ControlOf<QLineEdit>(f, "Edit1")->text().toStdString(), c.configuration.toStdString());
    }
}

TEST_F(MainWindowTest, CommandLineOfAnotherKindOpensNothing) {
    for (const QString& argument : {QString(), QStringLiteral("/tmp/notes.txt"), QStringLiteral("/tmp/md")}) {
        SCOPED_TRACE(argument.toStdString());
        form.reset();
        TForm1& f = Form();
        f.ExpectFirstActivation();
        f.SetCommandLineFile(argument);
        f.FormActivate();
        EXPECT_EQ(ControlOf<QLineEdit>(f, "Edit1")->text(), QString());
        EXPECT_TRUE(messages.isEmpty());
    }
}

TEST_F(MainWindowTest, FailuresNameTheFileAndTheReason) {
    const QString notCompound = temp.filePath(QStringLiteral("plain.md"));
    {
        QFile out(notCompound);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("just text, no compound file");
    }
    const QString missing = temp.filePath(QStringLiteral("missing.md"));
    const QString missingReport = temp.filePath(QStringLiteral("missing.ert"));
    const struct {
        QString path;
        bool report;
        QString start;
    } cases[] = {
        {missing, false, QStringLiteral("Не удалось открыть конфигурацию «%1»: файл не найден").arg(missing)},
        {notCompound, false,
         QStringLiteral("Не удалось открыть конфигурацию «%1»: это не файл 1С:Предприятия").arg(notCompound)},
        {missingReport, true,
         QStringLiteral("Не удалось открыть внешний отчет «%1»: файл не найден").arg(missingReport)},
        {kSampleConfiguration, true,
         QStringLiteral("Во внешнем отчете «%1» нет текста модуля").arg(kSampleConfiguration)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        messages.clear();
        TForm1& f = Form();
        ControlOf<TextView>(f, "RichEdit4")->SetText("x");
        if (c.report)
            f.OpenExternalReport(c.path);
        else
            f.OpenConfiguration(c.path);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(c.start)) << messages[0].toStdString();
        EXPECT_EQ(f.StatusText(2), messages[0]);
        EXPECT_EQ(ControlOf<TextView>(f, "RichEdit4")->Text(), "x");
        if (!c.report) {
            EXPECT_EQ(TopLevelRows(), 0);
        }
    }
}

TEST_F(MainWindowTest, KnownConfigurationsFromTheRegistryAndWine) {
    {
        Registry registry;
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\SOFTWARE\\1C\\1Cv7\\7.7\\Titles"), true));
        registry.WriteString(QStringLiteral("C:\\Base\\"), QStringLiteral("Склад"));
        registry.WriteString(QStringLiteral("D:\\Other"), QStringLiteral("Без разделителя"));
    }
    const QString wine = temp.filePath(QStringLiteral("wine"));
    ASSERT_TRUE(QDir().mkpath(wine + QStringLiteral("/drive_c/Buh/Base")));
    ASSERT_TRUE(QFile::link(wine + QStringLiteral("/drive_c"), wine + QStringLiteral("/dosdevices/c:")) ||
                (QDir().mkpath(wine + QStringLiteral("/dosdevices")) &&
                 QFile::link(wine + QStringLiteral("/drive_c"), wine + QStringLiteral("/dosdevices/c:"))));
    ASSERT_TRUE(QFile::copy(kSampleConfiguration, wine + QStringLiteral("/drive_c/Buh/Base/1Cv7.MD")));
    {
        QFile reg(wine + QStringLiteral("/user.reg"));
        ASSERT_TRUE(reg.open(QIODevice::WriteOnly));
        reg.write("WINE REGISTRY Version 2\n\n[Software\\\\1C\\\\1Cv7\\\\7.7\\\\Titles] 1700000000\n"
                  "\"C:\\\\buh\\\\base\\\\\"=\"Wine base\"\n");
    }
    TForm1& f = Form();
    ASSERT_EQ(ControlOf<QListWidget>(f, "ListBox1")->count(), 3);
    EXPECT_EQ(ControlOf<QListWidget>(f, "ListBox1")->item(0)->text(), QStringLiteral("C:\\Base\\1cv7.md"));
    EXPECT_EQ(ControlOf<QListWidget>(f, "ListBox1")->item(1)->text(), QStringLiteral("D:\\Other1cv7.md"));
    const QString local = wine + QStringLiteral("/dosdevices/c:/Buh/Base/1Cv7.MD");
    EXPECT_EQ(ControlOf<QListWidget>(f, "ListBox1")->item(2)->text(), local);

    ControlOf<QListWidget>(f, "ListBox1")->setCurrentRow(2);
    f.ListBox1DblClick();
    EXPECT_GT(TopLevelRows(), 0);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(ControlOf<QLineEdit>(f, "Edit1")->text(), QString()); // the list leaves Edit1 alone
}

TEST_F(MainWindowTest, NoKnownConfigurationsLeavesTheListEmpty) {
    TForm1& f = Form();
    EXPECT_EQ(ControlOf<QListWidget>(f, "ListBox1")->count(), 0);
    f.ListBox1DblClick();
    EXPECT_EQ(TopLevelRows(), 0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST(SplashTest, CountsFiveTicksUnlessTheAboutModeStopsIt) {
    TForm2 splash;
    splash.ShowSplash();
    EXPECT_TRUE(splash.isVisible());
    EXPECT_TRUE(splash.Timer1->isActive());
    for (int i = 0; i < 4; ++i) splash.Timer1Timer();
    EXPECT_TRUE(splash.isVisible());
    splash.Timer1Timer();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.timerActive);

    TForm2 about;
    about.ShowSplash();
    about.Timer1Timer();
    about.ShowAbout();
    about.show();
    for (int i = 0; i < 10; ++i) about.Timer1Timer();
    EXPECT_TRUE(about.isVisible());
    EXPECT_TRUE(about.BitBtn2->isVisible());
    about.BitBtn2->click();
    EXPECT_FALSE(about.isVisible());
}

TEST(BookmarkTest, CopiesAndCaptions) {
    BkMk entry;
    entry.position = 42;
    auto original = std::make_unique<BookM>(entry, nullptr);
    EXPECT_EQ(original->caption, QString());
    EXPECT_EQ(original->position, 42);
    BookM copy(*original, nullptr);
    original.reset();
    EXPECT_EQ(copy.position, 42);
    EXPECT_EQ(EntryCaption(false, 57, "1i_   \xc0 = 1;"), QStringLiteral("lc 57>>1i_   А = 1;"));
    EXPECT_EQ(EntryCaption(true, 0, ""), QStringLiteral("gl 0>>"));
    EXPECT_EQ(OriginCaption(true, 3), QStringLiteral("gl 3>> Исходная позиция"));
}

} // namespace
} // namespace kesta
