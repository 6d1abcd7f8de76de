// A damaged file in the window: it opens as far as it reads, the status bar
// counts what could not be read, a notice beside the window lists it by place
// (no modal box), and a module text that is missing or cut is headed by a
// marker line in its preview and in its schema.
#include "platform/Cp1251.h"
#include "platform/qt/Cp1251Text.h"
#include "config/MDObTree.h"
#include "shell/CaptionTreeModel.h"
#include "shell/DamageNotice.h"
#include "shell/SearchPage.h"
#include "shell/TForm1.h"

#include "CompoundWriter.h"
#include "DamagedFiles.h"
#include "ShellFixture.h"
#include "TestFiles.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QAbstractItemModel>
#include <QTabWidget>
#include <QTextBlock>
#include <QTreeView>

#include <vector>

namespace kesta {
namespace {

using testing::Harm;

// The tests write a configuration or report with a chosen harm into a temporary folder, open it
// through the main window and compare what the window shows with what was broken. Opening a
// configuration fills the tree first and the module check ends later, so final statuses and
// notices are read after WaitForModuleCheck. A click on a tree row puts that module's text in
// Memo3, and AnalyseSelectedModule then carries the selected module to the schema in RichEdit5.
// Several tests open file after file in one window, so every opening also has to replace the
// status and notice left by the last.
class DamageTest : public ShellTest {
protected:
    // The row "Модуль формы" under the row `object`, found by walking every row.
    QModelIndex FormModuleOf(const QString& object) {
        // The caption is shared by the form modules of different objects, so the parent's caption
        // decides which one is meant. A top-level row has no parent and is passed over. The tests
        // read an invalid index as "no such leaf".
        return FindRow(*ControlOf<QTreeView>(*form, "TreeView2")->model(), [&](const QModelIndex& row) {
            return row.data().toString() == QStringLiteral("Модуль формы") && row.parent().isValid() &&
                   row.parent().data().toString() == object;
        });
    }
    // Setting the current index from code does not emit clicked(), so the signal is sent by hand.
    // The row is made current first, so that a handler sees the same row whether it reads the view
    // or the signal's argument.
    void Click(const QModelIndex& index) {
        ControlOf<QTreeView>(*form, "TreeView2")->setCurrentIndex(index);
        Q_EMIT ControlOf<QTreeView>(*form, "TreeView2")->clicked(index);
    }
    // Looked up by object name at each call. Null means that no notice has been made yet; one that
    // has been put away still exists, so its visibility has to be asked separately.
    DamageNotice* Notice() { return form->findChild<DamageNotice*>(QStringLiteral("DamageNotice")); }
    // Empty when there is no notice, so that a check for a line fails instead of reading through a
    // null pointer.
    QString NoticeText() {
        DamageNotice* notice = Notice();
        return notice ? notice->findChild<QPlainTextEdit*>(QStringLiteral("DamageList"))->toPlainText()
                      : QString();
    }
    // Gives only the start of the marker line. The real line may go on with a reason and a byte
    // count: Marker("прочитан не полностью") also matches a line that continues with " - сжатые
    // данные обрываются".
    static QString Marker(const char* how) {
        return QStringLiteral("//!!! KESTA: модуль ") + QString::fromUtf8(how);
    }
};

TEST_F(DamageTest, StatusNoticeAndMarkerLineForEachKind) {
    // Both texts are matched as parts: the notice line anywhere in the list, the marker at the
    // head of the preview. Entries such as "текст обрезан после" stop before the byte count, so
    // the table does not depend on how much text was recovered.
    const struct {
        Harm harm;
        const char* line;   // in the notice
        const char* marker; // heads Склады's form module; null: the leaf is gone
    } cases[] = {
        {Harm::UnreadableStream, "Справочник Склады — Модуль формы [36/form]: поток не читается",
         "не прочитан - поток не читается"},
        {Harm::BadCompressedData, "[36/form]: сжатые данные повреждены, текст не получен",
         "не прочитан - сжатые данные повреждены"},
        {Harm::BrokenCompressedData, "[36/form]: сжатые данные повреждены, текст обрезан после",
         "прочитан не полностью - сжатые данные повреждены, текст обрезан после"},
        {Harm::CompressedDataEndsEarly, "[36/form]: сжатые данные обрываются",
         "прочитан не полностью - сжатые данные обрываются"},
        {Harm::UnreachableElement, "«Subconto_Number36» (запись каталога", nullptr},
        {Harm::OtherType, "Subconto/Subconto_Number36: элемент не открывается", nullptr},
        {Harm::NumberOutOfRange, "Subconto/Subconto_Number2147483648: номер объекта", nullptr},
        {Harm::MetadataUnbalanced, "Metadata/Main MetaData Stream: текст метаданных поврежден", nullptr},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string dir = testing::MakeTempDir();
        const QString file = QString::fromStdString(testing::WriteDamagedConfiguration(dir, c.harm));
        form->OpenConfiguration(file);
        // Before the check ends the status carries the "идет проверка модулей" ending and damage
        // inside compressed data may not be listed yet, so the checks below would be too early.
        WaitForModuleCheck(*form);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        // One harm has to count as one damage, also where it takes a whole object out of the tree.
        // This is read before the clicks below, which replace the text in this part of the status
        // bar.
        EXPECT_EQ(form->StatusText(2), DamageStatus(1));
        ASSERT_NE(Notice(), nullptr);
        EXPECT_TRUE(Notice()->isVisible());
        EXPECT_FALSE(Notice()->isModal());
        EXPECT_TRUE(NoticeText().contains(QString::fromUtf8(c.line))) << NoticeText().toStdString();
        EXPECT_TRUE(Notice()->heading->text().contains(file));

        // The undamaged neighbour: its module must stay reachable and unmarked whatever happened
        // elsewhere. Clicking it first also leaves an unmarked text in Memo3, so a marker found
        // later must come from the click on Склады.
        ASSERT_TRUE(FormModuleOf(QStringLiteral("Сотрудники")).isValid());
        Click(FormModuleOf(QStringLiteral("Сотрудники")));
        EXPECT_FALSE(
            FromCp1251(ControlOf<TextView>(*form, "Memo3")->Text()).startsWith(QStringLiteral("//!!!")));
        const QModelIndex stores = FormModuleOf(QStringLiteral("Склады"));
        if (!c.marker) {
            // In these two cases the damage lies in another element or in the metadata text, not
            // in Subconto_Number36, so nothing is claimed about the Склады row.
            if (c.harm != Harm::NumberOutOfRange && c.harm != Harm::MetadataUnbalanced) {
                EXPECT_FALSE(stores.isValid());
            }
            continue;
        }
        ASSERT_TRUE(stores.isValid());
        Click(stores);
        const QString preview = FromCp1251(ControlOf<TextView>(*form, "Memo3")->Text());
        EXPECT_TRUE(preview.startsWith(Marker(c.marker))) << preview.left(200).toStdString();
        EXPECT_TRUE(form->StatusText(2).startsWith(QStringLiteral("Модуль ")))
            << form->StatusText(2).toStdString();
        // Works on the selected module, so it has to follow the click. The marker is looked for
        // anywhere in the schema, not at its very start.
        form->AnalyseSelectedModule();
        EXPECT_TRUE(FromCp1251(ControlOf<SchemaView>(*form, "RichEdit5")->Text()).contains(Marker(c.marker)));
    }
}

TEST_F(DamageTest, GlobalModuleAndMissingMetadata) {
    Start();
    std::string dir = testing::MakeTempDir();
    form->OpenConfiguration(
        QString::fromStdString(testing::WriteDamagedConfiguration(dir, Harm::GlobalUnreadable)));
    WaitForModuleCheck(*form);
    // The global module is shown by the opening itself, without a click in the tree, and carries
    // the same marker line as an object's module.
    EXPECT_TRUE(FromCp1251(ControlOf<TextView>(*form, "RichEdit2")->Text())
                    .startsWith(Marker("не прочитан - поток не читается")));
    EXPECT_EQ(form->StatusText(2), DamageStatus(1));

    // Without metadata the modules are still there, under their storages' names.
    dir = testing::MakeTempDir();
    form->OpenConfiguration(
        QString::fromStdString(testing::WriteDamagedConfiguration(dir, Harm::MetadataUnreadable)));
    WaitForModuleCheck(*form);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(form->StatusText(2), DamageStatus(1));
    EXPECT_TRUE(FormModuleOf(QStringLiteral("Subconto_Number36")).isValid());
    EXPECT_TRUE(NoticeText().contains(QStringLiteral("метаданные не прочитаны")));

    // An intact file afterwards: the usual status, the notice put away.
    dir = testing::MakeTempDir();
    // This has to come after the damaged files: they made the notice, and the check below needs an
    // existing one to show that it was hidden.
    form->OpenConfiguration(QString::fromStdString(testing::WriteDamagedConfiguration(dir, Harm::None)));
    WaitForModuleCheck(*form);
    EXPECT_EQ(form->StatusText(2), QStringLiteral("Глобальный модуль открыт - локальные модули "
                                                  "открываются в дереве метаданных"));
    EXPECT_FALSE(Notice()->isVisible());
    EXPECT_FALSE(
        FromCp1251(ControlOf<TextView>(*form, "RichEdit2")->Text()).startsWith(QStringLiteral("//!!!")));
}

TEST_F(DamageTest, TheTreeComesFirstAndTheModuleCheckAfter) {
    Start();
    const std::string dir = testing::MakeTempDir();
    const QString file =
        QString::fromStdString(testing::WriteDamagedConfiguration(dir, Harm::BrokenCompressedData));
    form->OpenConfiguration(file);
    // The tree is there; the module texts are still being checked.
    ASSERT_TRUE(form->CheckingModules());
    EXPECT_TRUE(form->StatusText(2).endsWith(QStringLiteral("; идет проверка модулей")));
    EXPECT_TRUE(Notice() == nullptr || !Notice()->isVisible());
    // A damaged module clicked meanwhile is marked from its own reading.
    Click(FormModuleOf(QStringLiteral("Склады")));
    EXPECT_TRUE(FromCp1251(ControlOf<TextView>(*form, "Memo3")->Text())
                    .startsWith(Marker("прочитан не полностью - сжатые данные повреждены")));
    // Taken after the click and before the wait, to show that the end of the check fills the
    // notice without overwriting the status of the module on view.
    const QString moduleStatus = form->StatusText(2);
    WaitForModuleCheck(*form);
    EXPECT_TRUE(NoticeText().contains(QStringLiteral("[36/form]: сжатые данные повреждены")));
    EXPECT_EQ(form->StatusText(2), moduleStatus); // what the click told stays

    // The whole list is the one the configuration's own check gives.
    MDObTree checked;
    // A second tree reads the same file without the window and runs the check directly, giving a
    // list to compare with.
    checked.Open(dir + "/1cv7.md", nullptr);
    checked.CheckModules();
    ASSERT_NE(form->Configuration(), nullptr);
    // Compared as described text and in order: a damage missing, listed twice or put in another
    // place by the background check makes the vectors differ.
    std::vector<std::string> shown, expected;
    for (const Damage& d : form->Configuration()->damage) shown.push_back(DescribeDamage(d));
    for (const Damage& d : checked.damage) expected.push_back(DescribeDamage(d));
    EXPECT_EQ(shown, expected);

    // Another file opened before the check ends: the first one's result never reaches it.
    form->OpenConfiguration(file);
    const std::string intact = testing::MakeTempDir();
    // There is no wait between the two openings, so the damaged file's check is overtaken. A late
    // result would show in the status, the notice or the damage list, and all three are examined
    // after the wait.
    form->OpenConfiguration(QString::fromStdString(testing::WriteDamagedConfiguration(intact, Harm::None)));
    WaitForModuleCheck(*form);
    EXPECT_EQ(form->StatusText(2), QStringLiteral("Глобальный модуль открыт - локальные модули "
                                                  "открываются в дереве метаданных"));
    EXPECT_FALSE(Notice()->isVisible());
    EXPECT_TRUE(form->Configuration()->damage.empty());
    form->OpenConfiguration(file);
    form->OpenExternalReport(QString::fromStdString(
        testing::WriteExternalReport(intact, testing::DeflateRaw(testing::ModuleText("report")))));
    // A report opened over a running check ends it at once, so WaitForModuleCheck would have
    // nothing to wait for here.
    EXPECT_FALSE(form->CheckingModules());
    auto* search = form->findChild<SearchPage*>(QStringLiteral("SearchPage"));
    // Waits up to 30 seconds for the search index instead, then handles the events still queued,
    // so that a late result has had its chance to bring up the notice.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search->IndexBuilding(); }, 30000));
    QApplication::processEvents();
    EXPECT_FALSE(Notice()->isVisible());
}

TEST_F(DamageTest, ExternalReportReadInPart) {
    Start();
    const std::string text = testing::ModuleText("report");
    const std::string dir = testing::MakeTempDir();
    form->OpenExternalReport(
        QString::fromStdString(testing::WriteExternalReport(dir, testing::DeflateWithoutEnd(text, false))));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // Only the end of the compressed stream is missing, so the whole text is recovered and the
    // count equals its full size: a text of 500 bytes gives "после 500 байт". The marker takes one
    // line of its own, and the text follows unchanged.
    EXPECT_EQ(ControlOf<TextView>(*form, "RichEdit4")->Text(),
              cp1251::FromUtf8("//!!! KESTA: модуль прочитан не полностью - сжатые "
                               "данные обрываются, текст обрезан после ") +
                  std::to_string(text.size()) + cp1251::FromUtf8(" байт") + "\r\n" + text);
    EXPECT_TRUE(FromCp1251(ControlOf<SchemaView>(*form, "RichEdit5")->Text())
                    .contains(Marker("прочитан не полностью")));
    EXPECT_EQ(form->StatusText(2), DamageStatus(1));
    EXPECT_TRUE(
        NoticeText().contains(QStringLiteral("Модуль внешнего отчета [report]: сжатые данные обрываются")));
}

TEST_F(DamageTest, OpeningALineOfTheNoticeShowsItsModuleFromTheFirstLine) {
    Start();
    auto* pages = ControlOf<QTabWidget>(*form, "PageControl1");
    const struct {
        Harm harm;
        const char* line; // of the notice
        bool opens;       // the line names a module
    } cases[] = {{Harm::BrokenCompressedData, "[36/form]", true},
                 {Harm::UnreachableElement, "Subconto_Number36", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string dir = testing::MakeTempDir();
        form->OpenConfiguration(QString::fromStdString(testing::WriteDamagedConfiguration(dir, c.harm)));
        WaitForModuleCheck(*form);
        ASSERT_NE(Notice(), nullptr);
        auto* list = Notice()->findChild<QPlainTextEdit*>(QStringLiteral("DamageList"));
        // A fragment that is not found gives a null cursor, whose block is invalid; the assertion
        // then prints the whole notice.
        const QTextBlock block = list->document()->find(QString::fromUtf8(c.line)).block();
        ASSERT_TRUE(block.isValid()) << NoticeText().toStdString();
        QTextCursor onLine(block);
        list->setTextCursor(onLine);
        // True when the module page is in front and the position is the very start of 36/form.
        // Here() may give nothing, so it is tested before its address is read.
        const auto opened = [&] {
            const auto here = form->SelectedPane().Here();
            return pages->currentWidget() == ControlOf<QWidget>(*form, "TabSheet5") && here &&
                   here->address.ToString() == "36/form" && here->offset == 0;
        };

        // A double click on the line, then Enter on it.
        pages->setCurrentWidget(ControlOf<QWidget>(*form, "TabSheet3"));
        // cursorRect is in viewport coordinates, so the double click goes to the viewport; the key
        // press further down goes to the list itself.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->cursorRect(onLine).center());
        EXPECT_EQ(opened(), c.opens);
        // Back to another page first, or the page opened by the double click would make opened()
        // true even if Enter did nothing.
        pages->setCurrentWidget(ControlOf<QWidget>(*form, "TabSheet3"));
        // A double click can move the cursor or select a word, so the line is chosen again before
        // Enter.
        list->setTextCursor(onLine);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_EQ(opened(), c.opens);
        if (c.opens) {
            const auto here = form->SelectedPane().Here();
            ASSERT_TRUE(here);
            EXPECT_EQ(here->lineColumn.line, 1u);
        }
    }
}

} // namespace
} // namespace kesta
