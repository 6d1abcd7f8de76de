// The page "Замечания" through the real window on the sample configuration:
// the checks' findings by module, their filters and counts, the count in the
// status bar, and F8 / Shift+F8 to the findings' places in the schemas.
#include "ShellFixture.h"

#include "platform/Cp1251.h"
#include "shell/RemarksPage.h"
#include "shell/SearchPage.h"
#include "shell/SchemaView.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QShortcut>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTreeView>

#include <vector>

namespace kesta {
namespace {

const QString kSample = QStringLiteral(KESTA_SAMPLES "/1cv7.md");

class RemarksTest : public ShellTest {
protected:
    // The window with `path` open and its modules checked.
    TForm1& Open(const QString& path = kSample) {
        TForm1& f = form ? *form : Start();
        page = f.findChild<RemarksPage*>(QStringLiteral("RemarksPage"));
        EXPECT_NE(page, nullptr);
        f.OpenConfiguration(path);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page->Checking(); }, 30000));
        return f;
    }
    void Press(const char* shortcut) {
        auto* s = ControlOf<QShortcut>(*form, shortcut);
        Q_EMIT s->activated();
        QApplication::processEvents();
    }
    static void Choose(QComboBox* box, const QString& text) {
        const int at = box->findText(text);
        ASSERT_GE(at, 0) << text.toStdString();
        box->setCurrentIndex(at);
    }
    // The selected text of a schema view and the line it stands on, UTF-8.
    std::string Selected(const char* view) {
        return cp1251::ToUtf8(ControlOf<SchemaView>(*form, view)->SelectedText());
    }
    // The schema lines (from 0) with a mark, and the caret's.
    std::vector<int> MarkedLines(const char* view) {
        std::vector<int> lines;
        for (const QTextEdit::ExtraSelection& mark : ControlOf<SchemaView>(*form, view)->extraSelections())
            lines.push_back(mark.cursor.blockNumber());
        return lines;
    }
    int CaretLineNumber(const char* view) {
        auto* v = ControlOf<SchemaView>(*form, view);
        return v->LineFromChar(v->SelStart());
    }
    std::string CaretLine(const char* view) {
        auto* v = ControlOf<SchemaView>(*form, view);
        return cp1251::ToUtf8(v->Line(v->LineFromChar(v->SelStart())));
    }

    RemarksPage* page = nullptr;
};

TEST_F(RemarksTest, ThePageListsTheFindingsByModuleFiltersThemAndOpensOne) {
    TForm1& f = Open();
    auto* tabs = ControlOf<QTabWidget>(f, "PageControl1");
    EXPECT_EQ(tabs->tabText(tabs->indexOf(page)), QStringLiteral("Замечания"));
    EXPECT_EQ(tabs->indexOf(page), tabs->indexOf(ControlOf<QWidget>(f, "TabSheetSearch")) + 1);
    EXPECT_EQ(ControlOf<QLabel>(f, "RemarksCount")->text(), QStringLiteral("Замечаний: 4"));

    tabs->setCurrentWidget(page);
    RemarksModel& model = page->Model();
    ASSERT_EQ(model.ShownCount(), 4u);
    ASSERT_EQ(model.ModuleCount(), 3u);
    EXPECT_EQ(model.Heading(0).data().toString(), QStringLiteral("Глобальный модуль: 1"));
    EXPECT_TRUE(model.Heading(1).data().toString().endsWith(QStringLiteral("Модуль формы: 2")));
    EXPECT_EQ(ControlOf<QLabel>(f, "RemarksSummary")->text(), QStringLiteral("K002: 2, K010: 1, K016: 1"));
    const auto cell = [&](size_t group, size_t n, int column) {
        return model.FindingRow(group, n, column).data().toString();
    };
    EXPECT_EQ(cell(1, 1, RemarksModel::kLine), QStringLiteral("89"));
    EXPECT_EQ(cell(1, 1, RemarksModel::kCode), QStringLiteral("K010"));
    EXPECT_EQ(cell(1, 1, RemarksModel::kSeverity), QStringLiteral("предупреждение"));
    EXPECT_EQ(cell(1, 1, RemarksModel::kMessage),
              QStringLiteral("Значение переменной «Стр» нигде не читается"));

    // By code, then by severity as well: the counts by code stay the file's.
    auto* code = ControlOf<QComboBox>(f, "RemarksCode");
    auto* severity = ControlOf<QComboBox>(f, "RemarksSeverity");
    Choose(code, QStringLiteral("K002 (2)"));
    EXPECT_EQ(model.ShownCount(), 2u);
    EXPECT_EQ(model.ModuleCount(), 2u);
    EXPECT_EQ(cell(0, 0, RemarksModel::kLine), QStringLiteral("62"));
    EXPECT_EQ(ControlOf<QLabel>(f, "RemarksSummary")->text(),
              QStringLiteral("Показано 2 из 4. K002: 2, K010: 1, K016: 1"));
    Choose(severity, QStringLiteral("Предупреждения"));
    EXPECT_EQ(model.ShownCount(), 0u);
    Choose(code, QStringLiteral("Все коды"));
    EXPECT_EQ(model.ShownCount(), 2u);
    EXPECT_EQ(model.ModuleCount(), 2u);
    EXPECT_EQ(ControlOf<QLabel>(f, "RemarksCount")->text(), QStringLiteral("Замечаний: 4"));
    Choose(severity, QStringLiteral("Ошибки"));
    ASSERT_EQ(model.ShownCount(), 2u);

    // Enter on a finding: its module's schema, the name it names selected.
    auto* list = ControlOf<QTreeView>(f, "RemarksList");
    list->setCurrentIndex(model.FindingRow(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(tabs->currentWidget(), ControlOf<QWidget>(f, "TabSheet5"));
    EXPECT_EQ(Selected("RichEdit5"), "ПересчитатьСумму");
    EXPECT_NE(CaretLine("RichEdit5").find("ПересчитатьСумму"), std::string::npos);
}

TEST_F(RemarksTest, F8AndShiftF8StepThroughTheFindingsRoundTheList) {
    TForm1& f = Open();
    auto* tabs = ControlOf<QTabWidget>(f, "PageControl1");
    // From the start page: the first finding, in the global module's schema.
    Press("ShortcutNextFinding");
    EXPECT_EQ(tabs->currentWidget(), ControlOf<QWidget>(f, "TabSheet2"));
    EXPECT_EQ(Selected("RichEdit1"), "СотрудникиПоДолжности");
    EXPECT_NE(CaretLine("RichEdit1").find("Процедура СотрудникиПоДолжности"), std::string::npos)
        << CaretLine("RichEdit1");
    // The finding's line is marked in the schema, and no other.
    EXPECT_EQ(MarkedLines("RichEdit1"), std::vector<int>{CaretLineNumber("RichEdit1")});
    // Before the first comes the last.
    Press("ShortcutPreviousFinding");
    EXPECT_EQ(tabs->currentWidget(), ControlOf<QWidget>(f, "TabSheet5"));
    EXPECT_EQ(Selected("RichEdit5"), "ПересчитатьСумму");
    const std::string last = CaretLine("RichEdit5");
    const int lastLine = CaretLineNumber("RichEdit5");
    Press("ShortcutPreviousFinding");
    EXPECT_EQ(Selected("RichEdit5"), "Стр");
    // Another form, its own two lines marked.
    EXPECT_EQ(MarkedLines("RichEdit5").size(), 2u);
    EXPECT_EQ(MarkedLines("RichEdit5").back(), CaretLineNumber("RichEdit5"));
    EXPECT_NE(MarkedLines("RichEdit5").front(), lastLine);
    // And after the last the first again.
    Press("ShortcutNextFinding");
    EXPECT_EQ(CaretLine("RichEdit5"), last);
    Press("ShortcutNextFinding");
    EXPECT_EQ(Selected("RichEdit1"), "СотрудникиПоДолжности");
}

TEST_F(RemarksTest, TheSettingsFileBesideTheConfigurationChoosesTheChecks) {
    const QString copy = temp.filePath(QStringLiteral("1cv7.md"));
    ASSERT_TRUE(QFile::copy(kSample, copy));
    const auto settings = [&](const QByteArray& text) {
        QFile file(temp.filePath(QStringLiteral(".kesta-checks")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    settings("# the calls before their bodies are known\nK002 = off\n");
    TForm1& f = Open(copy);
    EXPECT_EQ(page->Model().TotalCount(), 2u);
    EXPECT_EQ(ControlOf<QLabel>(f, "RemarksSummary")->text(), QStringLiteral("K010: 1, K016: 1"));
    EXPECT_TRUE(ControlOf<QLabel>(f, "RemarksStatus")->text().isEmpty());

    // A bad line is told; the good ones still count.
    settings("K016 = off\nK999 = on\n");
    Open(copy);
    EXPECT_EQ(page->Model().TotalCount(), 3u);
    EXPECT_TRUE(
        ControlOf<QLabel>(f, "RemarksStatus")->text().startsWith(QStringLiteral("Файл .kesta-checks: ")))
        << ControlOf<QLabel>(f, "RemarksStatus")->text().toStdString();
}

TEST_F(RemarksTest, AnotherFileOpenedDropsTheRunUnderWay) {
    TForm1& f = Start();
    page = f.findChild<RemarksPage*>(QStringLiteral("RemarksPage"));
    auto* search = f.findChild<SearchPage*>(QStringLiteral("SearchPage"));
    ASSERT_TRUE(page && search);
    f.OpenConfiguration(kSample);
    // The index is built and its check started: the file opened again drops it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->Index() != nullptr; }, 30000));
    f.OpenConfiguration(kSample);
    EXPECT_TRUE(page->Checking());
    EXPECT_EQ(page->Model().TotalCount(), 0u);
    EXPECT_EQ(ControlOf<QLabel>(f, "RemarksCount")->text(), QStringLiteral("Замечаний: …"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->Checking() && page->AllEnded(); }, 30000));
    QApplication::processEvents();
    EXPECT_EQ(page->Model().TotalCount(), 4u);
    EXPECT_EQ(ControlOf<QLabel>(f, "RemarksCount")->text(), QStringLiteral("Замечаний: 4"));
    Press("ShortcutNextFinding");
    EXPECT_EQ(Selected("RichEdit1"), "СотрудникиПоДолжности");
}

} // namespace
} // namespace kesta
