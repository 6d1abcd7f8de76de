// The metadata tree view through the real window: its rows are the command
// line's tree, long captions are shown whole, and no depth of nesting breaks
// opening, replacing or closing it.
#include "ShellFixture.h"

#include "CompoundWriter.h"
#include "TestFiles.h"
#include "config/MDObj.h"
#include "shell/CaptionTreeModel.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QTreeView>

#include <string>
#include <vector>

namespace kesta {
namespace {

// KESTA_SAMPLES has to expand to a string literal, because it is joined with the file name at
// compile time.
const QString kSample = QStringLiteral(KESTA_SAMPLES "/1cv7.md");

class MetadataTreeTest : public ShellTest {
protected:
    QTreeView& View() {
        auto* view = form->findChild<QTreeView*>(QStringLiteral("TreeView2"));
        EXPECT_NE(view, nullptr);
        return *view;
    }
    QAbstractItemModel& Model() { return *View().model(); }

    // Every row, depth first, parents first (a loop: the tree may be deep).
    std::vector<std::pair<QModelIndex, int>> Rows() {
        std::vector<std::pair<QModelIndex, int>> rows, pending;
        // Rows are pushed last to first, since the stack hands back the latest one: of rows A and
        // B, B is pushed first, so A comes out first and its whole subtree precedes B.
        for (int row = Model().rowCount() - 1; row >= 0; --row)
            pending.emplace_back(Model().index(row, 0), 0);
        while (!pending.empty()) {
            // The pair is copied, not referenced: pop_back() destroys the element, and the pushes
            // below may move the rest.
            const auto [at, level] = pending.back();
            pending.pop_back();
            rows.emplace_back(at, level);
            for (int row = Model().rowCount(at) - 1; row >= 0; --row)
                pending.emplace_back(Model().index(row, 0, at), level + 1);
        }
        return rows;
    }
};

// Line i of the program's output is compared with row i of the view, so order and nesting both
// have to agree.
TEST_F(MetadataTreeTest, RowsCaptionsPicturesAndRecordsAreTheCommandLinesTree) {
    TForm1& f = Start();
    f.OpenConfiguration(kSample);

    const testing::ProcessResult cli =
        testing::RunProgram(KESTA_CLI, {"tree", QFile::encodeName(kSample).toStdString()});
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    const QStringList printed = QString::fromStdString(cli.out).split(u'\n', Qt::SkipEmptyParts);

    const auto rows = Rows();
    // A difference has to stop the test here, because the loop uses the row number as an index
    // into the printed lines.
    ASSERT_EQ(rows.size(), static_cast<size_t>(printed.size()));
    int leaves = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& [index, level] = rows[i];
        SCOPED_TRACE(printed[static_cast<qsizetype>(i)].toStdString());
        // A module leaf is printed with its address: "  Модуль формы [35/form]".
        QString line = printed[static_cast<qsizetype>(i)];
        const bool leaf = line.endsWith(u']');
        // Cutting at the last " [" leaves an earlier bracket in the caption alone; the form module
        // line above becomes "  Модуль формы".
        if (leaf) line.truncate(line.lastIndexOf(QStringLiteral(" [")));
        const QString caption = index.data().toString();
        EXPECT_EQ(QString(2 * level, u' ') + caption, line);
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), caption);

        const MDObj* record = CaptionTreeModel::RecordOf(index);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->stream != nullptr, leaf);
        leaves += leaf;

        // The order of the cases matters: the top level comes first, and the two special captions
        // come before the general leaf picture 2, which would otherwise claim them as leaves. A
        // row that is no leaf gets 1 on level 1 and 0 deeper down.
        const int image = level == 0                                      ? 5
                          : caption == QStringLiteral("Модуль документа") ? 3
                          : caption == QStringLiteral("Описание")         ? 4
                          : leaf                                          ? 2
                          : level == 1                                    ? 1
                                                                          : 0;
        // QIcon has no equality operator, but copies of one icon share a cache key.
        EXPECT_EQ(index.data(Qt::DecorationRole).value<QIcon>().cacheKey(),
                  f.TreeImages().at(image).cacheKey());
    }
    // With no leaf in the sample, the branches for addresses and streams would pass untested.
    EXPECT_GT(leaves, 0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MetadataTreeTest, LongCaptionsAreShownWholeScrollSidewaysAndAreTheirRowsTooltip) {
    const QString folder =
        temp.filePath(QStringLiteral("Бухгалтерия предприятия, редакция 4.5 ") + QString(40, u'я'));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/1cv7.md");
    ASSERT_TRUE(QFile::copy(kSample, path));

    TForm1& f = Start();
    f.OpenConfiguration(path);
    QApplication::processEvents();
    QTreeView& view = View();
    const QModelIndex top = Model().index(0, 0);
    const QString caption = top.data().toString();
    ASSERT_TRUE(caption.endsWith(path)) << caption.toStdString();

    EXPECT_EQ(view.textElideMode(), Qt::ElideNone);
    const int textWidth = view.fontMetrics().horizontalAdvance(caption);
    // If the caption fitted the viewport, the checks of column width and scroll range below would
    // prove nothing.
    EXPECT_GT(textWidth, view.viewport()->width());
    EXPECT_GE(view.header()->sectionSize(0), textWidth);
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);

    // Hovering over the row shows its whole caption; over no row, the view's hint.
    auto hover = [&](QPoint at) {
        // A placeholder tip is shown first, so that a tip left by the previous call cannot be
        // taken for the answer to this event.
        QToolTip::showText(view.viewport()->mapToGlobal(at), QStringLiteral("-"), &view);
        QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(hover(view.visualRect(top).topLeft() + QPoint(30, 2)), caption);
    EXPECT_EQ(hover(QPoint(5, view.viewport()->height() - 3)), view.toolTip());
}

// Qt's own checker of the model contract (index, parent, row counts), over a
// tree with siblings, leaves and a chain cut at the last shown level.
TEST(CaptionTreeModel, KeepsQtsModelContract) {
    auto tree = std::make_unique<CaptionTree>();
    TreeSink::Node top = tree->Add(nullptr, "top", nullptr, 5, 5);
    for (int i = 0; i < 3; ++i) {
        TreeSink::Node object = tree->Add(top, "object", nullptr, 1, 1);
        tree->Add(object, "leaf", nullptr, 2, 2);
    }
    TreeSink::Node chain = tree->Add(nullptr, "chain", nullptr, 5, 5);
    // With its top node the chain has kMaxLevels + 20 nodes, 20 more than the model shows as
    // items.
    for (int level = 1; level < CaptionTreeModel::kMaxLevels + 20; ++level)
        chain = tree->Add(chain, "link", nullptr, 0, 0);

    // The counter is static because the handler is passed as a plain function pointer, so its
    // lambda can capture nothing. It is set to 0 again for repeated runs in one process.
    static int warnings = 0;
    warnings = 0;
    // In Warning mode the tester reports a broken rule as a log message, which the handler turns
    // into a failure. It is installed before the tester is made, so checks on the still empty
    // model count too.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtDebugMsg) {
                ++warnings;
                ADD_FAILURE() << text.toStdString();
            }
        });
    CaptionTreeModel model({});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.Show(std::move(tree));
    QModelIndex at = model.index(1, 0);
    // The walk starts on level 0 and takes kMaxLevels steps. With a limit of 256 it passes the
    // items of levels 0 to 255 and ends on level 256.
    for (int level = 1; level <= CaptionTreeModel::kMaxLevels; ++level) {
        ASSERT_EQ(model.rowCount(at), 1) << level;
        const QModelIndex below = model.index(0, 0, at);
        ASSERT_EQ(model.parent(below), at);
        at = below;
    }
    EXPECT_EQ(CaptionTreeModel::ItemOf(at), nullptr); // the note
    EXPECT_FALSE(model.hasChildren(at));
    model.Show(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, 0);
}

// One nested call per level would need a million stack frames, so opening, expanding, replacing
// and closing the tree are each tried at this depth.
TEST_F(MetadataTreeTest, AMillionLevelsOpenGiveWayToAnotherFileAndClose) {
    const int depth = 1000000;
    const std::string dir = temp.path().toStdString();
    {
        std::string metadata;
        // The spare 16 bytes cover the 8 characters between the braces, so the string does not
        // grow while it is filled.
        metadata.reserve(2 * depth + 16);
        metadata.append(depth, '{');
        metadata += "\"35\",\"X\"";
        metadata.append(depth, '}');
        testing::CompoundWriter writer;
        writer.AddStream("Metadata/Main MetaData Stream", std::move(metadata));
        writer.AddStream("Subconto/Subconto_Number35/WorkBook/MD Programm text",
                         testing::DeflateRaw("Процедура Глубоко()\r\nКонецПроцедуры\r\n"));
        ASSERT_TRUE(writer.Write(dir + "/deep.md"));
    }
    const QString deep = QString::fromStdString(dir + "/deep.md");

    TForm1& f = Start();
    f.OpenConfiguration(deep);
    // Everything the view may show, laid out at once, as the "*" key does.
    View().expandRecursively(Model().index(0, 0));
    QApplication::processEvents();

    const auto rows = Rows();
    // The chain has one row per level, so levels 0 to 256 give 257 rows, the note being the last.
    ASSERT_EQ(rows.size(), static_cast<size_t>(CaptionTreeModel::kMaxLevels) + 1);
    const auto& [note, level] = rows.back();
    EXPECT_EQ(level, CaptionTreeModel::kMaxLevels);
    EXPECT_EQ(CaptionTreeModel::RecordOf(note), nullptr);
    EXPECT_EQ(note.data().toString(),
              QStringLiteral("… глубже 256 уровней дерево не показано (всего уровней: 1000001)"));
    const std::string before = ControlOf<TextView>(f, "RichEdit4")->Text();
    View().setCurrentIndex(note);
    Q_EMIT View().clicked(note);
    EXPECT_EQ(ControlOf<TextView>(f, "RichEdit4")->Text(), before);

    // Showing another file drops the deep tree, so its release is tested here while the window
    // lives on.
    f.OpenConfiguration(kSample);
    EXPECT_GT(Rows().size(), 10u);
    EXPECT_EQ(Rows().front().first.data().toString(), QStringLiteral("База: ") + kSample);

    f.OpenConfiguration(deep);
    View().expandRecursively(Model().index(0, 0));
    QApplication::processEvents();
    // The window closes with the deep tree still shown, which tests its release on the closing
    // path.
    End();
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
} // namespace kesta
