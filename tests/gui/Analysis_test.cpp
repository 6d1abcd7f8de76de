// The metrics page and the comparison of two configurations through the real
// window: the sample's procedures in a sortable, filtered table that opens
// the schema; the sample against a changed copy of it (a module changed, a
// catalogue added): tree marks, the filter and the diff view.
#include "ShellFixture.h"

#include "CompoundWriter.h"
#include "DamagedFiles.h"
#include "TestFiles.h"
#include "platform/qt/TextView.h"
#include "shell/CaptionTreeModel.h"
#include "shell/ComparisonMarks.h"
#include "shell/ComparisonView.h"
#include "platform/qt/Cp1251Text.h"
#include "shell/MetricsPage.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTreeView>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kesta {
namespace {

namespace fs = std::filesystem;

const QString kSample = QStringLiteral(KESTA_SAMPLES "/1cv7.md");

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sample's source tree into a compound file, as samples/build.sh builds
// it, with `patch` applied to each file's text (UTF-8) first.
void AddTree(testing::CompoundWriter& writer, const fs::path& dir, const std::string& prefix,
             const std::function<void(const std::string&, std::string&)>& patch) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(dir)) entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        const std::u8string u8 = entry.filename().u8string();
        const std::string name(u8.begin(), u8.end());
        const std::string path = prefix.empty() ? name : prefix + "/" + name;
        if (fs::is_directory(entry)) {
            writer.AddStorage(path);
            AddTree(writer, entry, path, patch);
            continue;
        }
        std::string text = ReadText(entry);
        patch(path, text);
        if (name == "MD Programm text")
            text = testing::DeflateRaw(testing::Cp1251WithCrLf(text));
        else if (name == "Main MetaData Stream")
            text = testing::MetadataStreamBytes(testing::Cp1251WithCrLf(text));
        writer.AddStream(path, std::move(text));
    }
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

const char* const kReceiptForm = "Document/Document_Number40/WorkBook/MD Programm text";
const char* const kAddedLine = "\tСообщить(\"цена пересчитана\");\n";

// The sample with a line added to ПересчитатьЦену in the receipt's form and
// a catalogue "Кассы" (number 37, with a form module) added.
QString ChangedSample(const QTemporaryDir& temp) {
    testing::CompoundWriter writer;
    AddTree(writer, KESTA_SAMPLES "/src/1cv7", "", [](const std::string& path, std::string& text) {
        if (path == kReceiptForm)
            Replace(text, "Процедура ПересчитатьЦену()\n",
                    std::string("Процедура ПересчитатьЦену()\n") + kAddedLine);
        if (path == "Metadata/Main MetaData Stream")
            Replace(text, "{\"25\",\"Номенклатура\"",
                    "{\"37\",\"Кассы\",\"Кассы\",\"\",\"0\",\"0\",\"5\",\"40\",\"1\",\"1\",\"0\","
                    "\"0\",\"0\"},\n"
                    "{\"25\",\"Номенклатура\"");
    });
    writer.AddStream(
        "Subconto/Subconto_Number37/WorkBook/MD Programm text",
        testing::DeflateRaw(testing::Cp1251WithCrLf("Процедура ПриОткрытии()\nКонецПроцедуры\n")));
    const QString path = temp.filePath(QStringLiteral("changed.md"));
    std::string error;
    EXPECT_TRUE(writer.Write(QFile::encodeName(path).toStdString(), &error)) << error;
    return path;
}

// The sample with a catalogue that has no name (number 38) and a form module.
QString SampleWithUnnamedCatalogue(const QTemporaryDir& temp) {
    testing::CompoundWriter writer;
    AddTree(writer, KESTA_SAMPLES "/src/1cv7", "", [](const std::string& path, std::string& text) {
        if (path == "Metadata/Main MetaData Stream")
            Replace(text, "{\"25\",\"Номенклатура\"",
                    "{\"38\",\"\",\"\",\"\",\"0\",\"0\",\"5\",\"40\",\"1\",\"1\",\"0\",\"0\",\"0\"},\n"
                    "{\"25\",\"Номенклатура\"");
    });
    writer.AddStream("Subconto/Subconto_Number38/WorkBook/MD Programm text",
                     testing::DeflateRaw(testing::Cp1251WithCrLf("Процедура Выбор()\nКонецПроцедуры\n")));
    const QString path = temp.filePath(QStringLiteral("unnamed.md"));
    std::string error;
    EXPECT_TRUE(writer.Write(QFile::encodeName(path).toStdString(), &error)) << error;
    return path;
}

template <class T> T* Find(QWidget& in, const char* name) {
    auto* found = in.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

class AnalysisTest : public ShellTest {};

TEST_F(AnalysisTest, MetricsPageSortsFiltersAndOpensTheSchemaAtTheProcedure) {
    TForm1& f = Start();
    f.OpenConfiguration(kSample);
    auto* page = static_cast<MetricsPage*>(ControlOf<QWidget>(f, "MetricsPage"));
    ControlOf<QTabWidget>(f, "PageControl1")->setCurrentWidget(page); // the first showing starts the count
    auto* table = Find<QTableView>(f, "MetricsTable");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->Counting() && page->Model().rowCount() > 0; }, 20000));
    QAbstractItemModel& shown = *table->model();
    EXPECT_GE(shown.rowCount(), 60); // every procedure of the sample's modules
    EXPECT_EQ(shown.columnCount(), MetricsModel::ColumnCount);

    // Worst first at the start; then any column sorts, by value.
    auto column = [&](int c) {
        std::vector<int> values;
        for (int row = 0; row < shown.rowCount(); ++row) values.push_back(shown.index(row, c).data().toInt());
        return values;
    };
    const std::vector<int> worst = column(MetricsModel::Cyclomatic);
    EXPECT_TRUE(std::is_sorted(worst.rbegin(), worst.rend()));
    for (int c : {int(MetricsModel::Lines), int(MetricsModel::Depth), int(MetricsModel::Loops),
                  int(MetricsModel::Cognitive)}) {
        table->sortByColumn(c, Qt::AscendingOrder);
        const std::vector<int> values = column(c);
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << c;
        EXPECT_LT(values.front(), values.back()) << c;
    }
    table->sortByColumn(MetricsModel::Procedure, Qt::AscendingOrder);
    EXPECT_LE(QString::localeAwareCompare(shown.index(0, 2).data().toString(),
                                          shown.index(shown.rowCount() - 1, 2).data().toString()),
              0);

    // The filter takes part of a name, any letter case, in object, module or procedure.
    auto* filter = Find<QLineEdit>(f, "MetricsFilter");
    filter->setText(QStringLiteral("пересчитатьцену"));
    ASSERT_GE(shown.rowCount(), 1);
    for (int row = 0; row < shown.rowCount(); ++row)
        EXPECT_EQ(shown.index(row, MetricsModel::Procedure).data().toString(),
                  QStringLiteral("ПересчитатьЦену"));
    filter->setText(QStringLiteral("нет-такого-имени"));
    EXPECT_EQ(shown.rowCount(), 0);
    filter->setText(QStringLiteral("ПересчитатьЦену"));

    // A double click opens the module's schema at the procedure's name in its header.
    const QModelIndex first = shown.index(0, MetricsModel::Procedure);
    Q_EMIT table->doubleClicked(first);
    QApplication::processEvents();
    EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), ControlOf<QWidget>(f, "TabSheet5"));
    EXPECT_EQ(FromCp1251(ControlOf<SchemaView>(f, "RichEdit5")->SelectedText()),
              QStringLiteral("ПересчитатьЦену"));

    // The global module's procedures open in its own schema.
    filter->setText(QStringLiteral("Глобальный модуль"));
    ASSERT_GE(shown.rowCount(), 1);
    const QString name = shown.index(0, MetricsModel::Procedure).data().toString();
    Q_EMIT table->doubleClicked(shown.index(0, 0));
    EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), ControlOf<QWidget>(f, "TabSheet2"));
    EXPECT_EQ(FromCp1251(ControlOf<SchemaView>(f, "RichEdit1")->SelectedText()), name);

    // Opening a file while the page is shown empties the table and counts again.
    ControlOf<QTabWidget>(f, "PageControl1")->setCurrentWidget(page);
    filter->clear();
    const int before = shown.rowCount();
    f.OpenConfiguration(kSample);
    EXPECT_EQ(shown.rowCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->Counting() && page->Model().rowCount() > 0; }, 20000));
    EXPECT_EQ(shown.rowCount(), before);
}

TEST_F(AnalysisTest, MetricsPageWithoutAConfigurationSaysWhatToDo) {
    TForm1& f = Start();
    ControlOf<QTabWidget>(f, "PageControl1")->setCurrentWidget(ControlOf<QWidget>(f, "MetricsPage"));
    EXPECT_NE(Find<QLabel>(f, "MetricsStatus")->text().indexOf(QStringLiteral("Откройте конфигурацию")), -1);
    EXPECT_EQ(Find<QTableView>(f, "MetricsTable")->model()->rowCount(), 0);
}

class ComparisonTest : public ShellTest {
protected:
    // Whether a row is out of sight: hidden itself or below a hidden row.
    static bool Hidden(const QTreeView& tree, QModelIndex index) {
        for (; index.isValid(); index = index.parent())
            if (tree.isRowHidden(index.row(), index.parent())) return true;
        return false;
    }

    // Opens the changed copy and compares it with the sample through the button and its dialog.
    ComparisonView& Compare() {
        TForm1& f = Start();
        f.OpenConfiguration(ChangedSample(temp));
        onDialog = [](QDialog& dialog) {
            static_cast<QFileDialog&>(dialog).selectFile(kSample);
            return static_cast<int>(QDialog::Accepted);
        };
        ControlOf<QPushButton>(f, "CompareButton")->click();
        auto& view = *static_cast<ComparisonView*>(ControlOf<QWidget>(f, "ComparisonPage"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view.Comparing(); }, 20000));
        EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), &view);
        return view;
    }

    // Every row of the comparison's tree with its colour, parents first.
    struct Row {
        QModelIndex index;
        QString caption;
        QColor colour;
    };
    std::vector<Row> Rows(QAbstractItemModel& model, const QModelIndex& parent = {}) {
        std::vector<Row> rows;
        for (int r = 0; r < model.rowCount(parent); ++r) {
            const QModelIndex at = model.index(r, 0, parent);
            const QVariant colour = at.data(Qt::ForegroundRole);
            rows.push_back(
                {at, at.data().toString(), colour.isValid() ? colour.value<QBrush>().color() : QColor()});
            for (Row& below : Rows(model, at)) rows.push_back(below);
        }
        return rows;
    }
};

TEST_F(ComparisonTest, TreeMarksTheAddedCatalogueAndTheChangedModuleAndShowsItsDiff) {
    ComparisonView& view = Compare();
    ASSERT_NE(view.Diff(), nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    auto* tree = Find<QTreeView>(view, "ComparisonTree");
    const std::vector<Row> rows = Rows(*tree->model());

    const QColor added = MarkColour(ComparisonMarks::Kind::Added);
    const QColor changed = MarkColour(ComparisonMarks::Kind::Changed);
    const QColor below = MarkColour(ComparisonMarks::Kind::Below);
    const Row* kassy = nullptr;
    std::vector<const Row*> changedRows, plain;
    for (const Row& row : rows) {
        if (row.caption == QStringLiteral("Кассы")) kassy = &row;
        if (row.colour == changed) changedRows.push_back(&row);
        if (!row.colour.isValid()) plain.push_back(&row);
    }
    ASSERT_NE(kassy, nullptr);
    EXPECT_EQ(kassy->colour, added);
    EXPECT_EQ(kassy->index.parent().data(Qt::ForegroundRole).value<QBrush>().color(), below);
    ASSERT_EQ(changedRows.size(), 1u); // the receipt's form module, nothing else
    const QModelIndex module = changedRows.front()->index;
    EXPECT_NE(module.data(Qt::ToolTipRole).toString().indexOf(QStringLiteral("изменен")), -1);
    EXPECT_FALSE(plain.empty());
    EXPECT_EQ(Find<QListWidget>(view, "RemovedList")->count(), 0);
    // The start page's tree shares the marks.
    EXPECT_EQ(ControlOf<QTreeView>(*form, "TreeView2")->model(), tree->model());

    // "только измененные" hides every row without a mark, and shows them again.
    auto* only = Find<QCheckBox>(view, "ChangedOnlyCheckBox");
    only->setChecked(true);
    for (const Row* row : plain) EXPECT_TRUE(Hidden(*tree, row->index)) << row->caption.toStdString();
    EXPECT_FALSE(Hidden(*tree, module));
    EXPECT_FALSE(Hidden(*tree, kassy->index));
    only->setChecked(false);
    for (const Row* row : plain) EXPECT_FALSE(Hidden(*tree, row->index)) << row->caption.toStdString();

    // Selecting the module: side by side, the added line coloured on the
    // right with a filler on the left, the hunk named by its procedure.
    tree->setCurrentIndex(module);
    auto* left = Find<QPlainTextEdit>(view, "DiffLeft");
    auto* right = Find<QPlainTextEdit>(view, "DiffRight");
    const QString addedText = QStringLiteral("Сообщить(\"цена пересчитана\");");
    const QStringList leftLines = left->toPlainText().split(u'\n');
    const QStringList rightLines = right->toPlainText().split(u'\n');
    ASSERT_EQ(leftLines.size(), rightLines.size());
    ASSERT_GE(leftLines.size(), 2);
    EXPECT_TRUE(leftLines[0].startsWith(QStringLiteral("@@ ")) &&
                leftLines[0].endsWith(QStringLiteral("ПересчитатьЦену")))
        << leftLines[0].toStdString();
    qsizetype at = -1;
    for (qsizetype i = 0; i < rightLines.size(); ++i)
        if (rightLines[i].contains(addedText)) at = i;
    ASSERT_NE(at, -1) << right->toPlainText().toStdString();
    EXPECT_TRUE(leftLines[at].isEmpty());
    bool colouredLine = false;
    for (const QTextEdit::ExtraSelection& mark : right->extraSelections())
        colouredLine |= mark.cursor.block().blockNumber() == at && mark.format.background().color().isValid();
    EXPECT_TRUE(colouredLine);

    // One text: the same change as a "+" line between its context lines.
    auto* unified = Find<QCheckBox>(view, "UnifiedSwitch");
    unified->setChecked(true);
    auto* single = Find<QPlainTextEdit>(view, "DiffUnified");
    EXPECT_EQ(Find<QStackedWidget>(view, "DiffViews")->currentWidget(), single);
    const QStringList lines = single->toPlainText().split(u'\n');
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(u'+'); }),
              1);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(u'-'); }),
              0);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const QString& l) { return l.startsWith(u'+') && l.contains(addedText); }));

    // Opening another configuration ends the comparison and its marks.
    form->OpenConfiguration(kSample);
    EXPECT_EQ(view.Diff(), nullptr);
    for (const Row& row : Rows(*tree->model()))
        EXPECT_FALSE(row.colour.isValid()) << row.caption.toStdString();
}

TEST_F(ComparisonTest, TheOtherWayRoundListsTheCatalogueAsRemoved) {
    TForm1& f = Start();
    f.OpenConfiguration(kSample);
    const QString changedCopy = ChangedSample(temp);
    auto& view = *static_cast<ComparisonView*>(ControlOf<QWidget>(f, "ComparisonPage"));
    view.CompareWith(QFile::encodeName(changedCopy).toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.Comparing(); }, 20000));
    auto* removed = Find<QListWidget>(view, "RemovedList");
    QStringList listed;
    for (int i = 0; i < removed->count(); ++i) listed << removed->item(i)->text();
    EXPECT_TRUE(listed.contains(QStringLiteral("Справочники/Кассы"))) << listed.join(u',').toStdString();
    removed->setCurrentRow(static_cast<int>(listed.indexOf(QStringLiteral("Справочники/Кассы"))));
    EXPECT_NE(Find<QLabel>(view, "DiffTitle")->text().indexOf(QStringLiteral("удален")), -1);
}

TEST_F(ComparisonTest, AModuleUnreadableInTheOtherFileIsMarkedAndTheRestIsCompared) {
    TForm1& f = Start();
    const QString dir = temp.filePath(QStringLiteral("intact"));
    const QString damagedDir = temp.filePath(QStringLiteral("damaged"));
    QDir().mkpath(dir);
    QDir().mkpath(damagedDir);
    f.OpenConfiguration(
        QString::fromStdString(testing::WriteDamagedConfiguration(dir.toStdString(), testing::Harm::None)));
    auto& view = *static_cast<ComparisonView*>(ControlOf<QWidget>(f, "ComparisonPage"));
    view.CompareWith(
        testing::WriteDamagedConfiguration(damagedDir.toStdString(), testing::Harm::UnreadableStream));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.Comparing(); }, 20000));
    ASSERT_NE(view.Diff(), nullptr);
    EXPECT_TRUE(messages.isEmpty());

    auto* tree = Find<QTreeView>(view, "ComparisonTree");
    std::vector<Row> unreadable;
    for (const Row& row : Rows(*tree->model()))
        if (row.colour == MarkColour(ComparisonMarks::Kind::Unreadable)) unreadable.push_back(row);
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_NE(unreadable[0].index.data(Qt::ToolTipRole).toString().indexOf(QStringLiteral("не прочитан")),
              -1);
    tree->setCurrentIndex(unreadable[0].index);
    EXPECT_NE(Find<QLabel>(view, "DiffTitle")->text().indexOf(QStringLiteral("не прочитан")), -1);
    EXPECT_NE(Find<QPlainTextEdit>(view, "DiffLeft")->toPlainText().indexOf(QStringLiteral("В «1cv7.md»")),
              -1)
        << Find<QPlainTextEdit>(view, "DiffLeft")->toPlainText().toStdString();
    const QString summary = Find<QLabel>(view, "ComparisonSummary")->text();
    EXPECT_NE(summary.indexOf(QStringLiteral("не прочитано модулей: 1")), -1) << summary.toStdString();
    EXPECT_NE(summary.indexOf(QStringLiteral("модулей без изменений")), -1) << summary.toStdString();
}

TEST_F(ComparisonTest, UnnamedRecordsAreCaptionedByKindAndNumberAndNoPaneIsLeftBlank) {
    TForm1& f = Start();
    f.OpenConfiguration(kSample);
    auto& view = *static_cast<ComparisonView*>(ControlOf<QWidget>(f, "ComparisonPage"));
    view.Build();
    auto* left = Find<QPlainTextEdit>(view, "DiffLeft");
    auto* right = Find<QPlainTextEdit>(view, "DiffRight");
    auto* title = Find<QLabel>(view, "DiffTitle");
    EXPECT_TRUE(left->toPlainText().startsWith(QStringLiteral("Сравнения еще нет")))
        << left->toPlainText().toStdString();

    // The sample against the copy: the unnamed catalogue and its module are removed.
    view.CompareWith(QFile::encodeName(SampleWithUnnamedCatalogue(temp)).toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.Comparing(); }, 20000));
    EXPECT_TRUE(left->toPlainText().startsWith(QStringLiteral("Выберите")))
        << left->toPlainText().toStdString();
    auto* removed = Find<QListWidget>(view, "RemovedList");
    QStringList listed;
    for (int i = 0; i < removed->count(); ++i) listed << removed->item(i)->text();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Справочники/Справочник №38"),
                                   QStringLiteral("Справочники/Справочник №38/Модуль формы")}));
    removed->setCurrentRow(1);
    EXPECT_TRUE(title->text().startsWith(QStringLiteral("Справочники/Справочник №38/Модуль формы — удален")))
        << title->text().toStdString();
    EXPECT_NE(left->toPlainText().indexOf(QStringLiteral("Процедура Выбор()")), -1);
    EXPECT_EQ(right->toPlainText(), QStringLiteral("Модуль удален: в открытой конфигурации его нет"));

    // A module row without changes says so.
    auto* tree = Find<QTreeView>(view, "ComparisonTree");
    const std::vector<Row> rows = Rows(*tree->model());
    const auto plainModule = std::find_if(rows.begin(), rows.end(), [](const Row& row) {
        return !row.colour.isValid() && row.caption == QStringLiteral("Модуль формы");
    });
    ASSERT_NE(plainModule, rows.end());
    tree->setCurrentIndex(plainModule->index);
    EXPECT_EQ(left->toPlainText(), QStringLiteral("Модуль не изменился"));

    // The tree shows its captions whole, scrolling sideways, as the start page's does.
    EXPECT_EQ(tree->textElideMode(), Qt::ElideNone);
    const QString top = tree->model()->index(0, 0).data().toString();
    EXPECT_GE(tree->header()->sectionSize(0), tree->fontMetrics().horizontalAdvance(top));

    // The other way round, the tree's row of the added catalogue.
    f.OpenConfiguration(SampleWithUnnamedCatalogue(temp));
    view.CompareWith(QFile::encodeName(kSample).toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.Comparing(); }, 20000));
    const std::vector<Row> added = Rows(*tree->model());
    const auto unnamed = std::find_if(added.begin(), added.end(), [](const Row& row) {
        return row.caption == QStringLiteral("Справочник №38");
    });
    ASSERT_NE(unnamed, added.end());
    EXPECT_EQ(unnamed->colour, MarkColour(ComparisonMarks::Kind::Added));
    EXPECT_TRUE(
        std::none_of(added.begin(), added.end(), [](const Row& row) { return row.caption.isEmpty(); }));
}

TEST_F(ComparisonTest, AFileThatIsNoConfigurationIsToldAndNothingIsMarked) {
    TForm1& f = Start();
    f.OpenConfiguration(kSample);
    const QString junk = temp.filePath(QStringLiteral("junk.md"));
    testing::WriteBytes(QFile::encodeName(junk).toStdString(), std::string(1000, 'x'));
    auto& view = *static_cast<ComparisonView*>(ControlOf<QWidget>(f, "ComparisonPage"));
    view.CompareWith(QFile::encodeName(junk).toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.Comparing(); }, 20000));
    EXPECT_EQ(view.Diff(), nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_NE(messages[0].indexOf(QStringLiteral("junk.md")), -1) << messages[0].toStdString();
    EXPECT_TRUE(ControlOf<QPushButton>(f, "CompareButton")->isEnabled());
}

} // namespace
} // namespace kesta
