// The window's size on the screen, kept from run to run with the start
// page's tree width, and the status each page shows.
#include "ShellFixture.h"

#include "shell/MetricsModel.h"
#include "shell/MetricsPage.h"
#include "shell/WindowPlacement.h"

#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>

namespace kesta {
namespace {

const QString kSample = QStringLiteral(KESTA_SAMPLES "/1cv7.md");
const QString kWindowKey = QStringLiteral("\\SOFTWARE\\Kesta\\Window");

class WindowPlacementTest : public ShellTest {
protected:
    static QSplitter* Splitter(TForm1& f) { return f.findChild<QSplitter*>(QStringLiteral("StartSplitter")); }

    static void Store(std::initializer_list<std::pair<const char*, int>> values) {
        Registry writer;
        ASSERT_TRUE(writer.OpenKey(kWindowKey, true));
        for (const auto& [name, value] : values) writer.WriteInteger(QString::fromLatin1(name), value);
    }
};

TEST_F(WindowPlacementTest, TheOpeningSizeShowsEveryTabAndTheMetricsFigures) {
    TForm1& f = Start();
    f.OpenConfiguration(kSample);
    // As on a screen large enough for it.
    f.resize(OpeningSize(f));
    f.show();
    auto* pages = ControlOf<QTabWidget>(f, "PageControl1");
    QTabBar* bar = pages->tabBar();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_LE(bar->tabRect(i).right(), bar->width()) << bar->tabText(i).toStdString();

    auto* metrics = static_cast<MetricsPage*>(ControlOf<QWidget>(f, "MetricsPage"));
    pages->setCurrentWidget(metrics);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !metrics->Counting() && metrics->Model().rowCount() > 0; }, 20000));
    auto* table = f.findChild<QTableView*>(QStringLiteral("MetricsTable"));
    QApplication::processEvents();
    const QHeaderView* header = table->horizontalHeader();
    for (const int column : {MetricsModel::Depth, MetricsModel::Cyclomatic, MetricsModel::Cognitive}) {
        SCOPED_TRACE(column);
        EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
                  table->viewport()->width());
    }
}

TEST_F(WindowPlacementTest, TheWindowFitsTheScreenWhateverSizeIsAsked) {
    const struct {
        const char* name;
        std::function<void()> store;
    } cases[] = {
        {"first start", [] {}},
        {"a stored size larger than any screen",
         [] {
             Store({{"Width", 20000}, {"Height", 15000}});
         }},
        {"absurd figures",
         [] {
             Store({{"Width", -5}, {"Height", 2147483647}, {"TreeWidth", -1}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.store();
        TForm1& f = Start();
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        const QRect available = f.screen()->availableGeometry();
        EXPECT_TRUE(available.contains(f.frameGeometry()))
            << f.frameGeometry().width() << "x" << f.frameGeometry().height();
        EXPECT_GE(f.width(), std::min(750, available.width() - 16));
        EXPECT_GT(Splitter(f)->sizes().value(0), 0);
        End();
        Registry cleaner;
        cleaner.DeleteKey(kWindowKey);
    }
}

TEST_F(WindowPlacementTest, SizeMaximizedStateAndTreeWidthLeftAreTheNextStartsOnes) {
    TForm1& first = Start();
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    first.resize(770, 530);
    Splitter(first)->setSizes({350, 400});
    QApplication::processEvents();
    const int tree = Splitter(first)->sizes().value(0);
    EXPECT_GT(tree, 300); // not held at its first width
    End();

    TForm1& second = Start();
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    EXPECT_EQ(second.size(), QSize(770, 530));
    EXPECT_FALSE(second.isMaximized());
    EXPECT_EQ(Splitter(second)->sizes().value(0), tree);
    second.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.isMaximized(); }));
    End();

    // Maximized it starts again, and its size when not maximized is kept.
    TForm1& third = Start();
    third.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return third.isMaximized(); }));
    third.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return third.size() == QSize(770, 530); }))
        << third.width() << "x" << third.height();
}

TEST_F(WindowPlacementTest, TheSearchAndMetricsPagesShowOnlyTheirOwnStatus) {
    TForm1& f = Start();
    f.OpenConfiguration(kSample);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    auto* pages = ControlOf<QTabWidget>(f, "PageControl1");
    auto* bar = ControlOf<QStatusBar>(f, "StatusBar1");
    const auto visible = [&](const char* name) {
        const auto* label = bar->findChild<QLabel*>(QString::fromLatin1(name));
        return label && label->isVisible();
    };
    QWidget* search = f.findChild<QWidget*>(QStringLiteral("TabSheetSearch"));
    ASSERT_NE(search, nullptr);
    const struct {
        const char* name;
        QWidget* page;
        bool panels, counts;
    } cases[] = {
        {"Выбор", ControlOf<QWidget>(f, "TabSheet3"), true, false},
        {"Поиск", search, false, true},
        {"Метрики", ControlOf<QWidget>(f, "MetricsPage"), false, false},
        {"Сравнение", ControlOf<QWidget>(f, "ComparisonPage"), false, false},
        {"схема выбранного модуля", ControlOf<QWidget>(f, "TabSheet5"), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pages->setCurrentWidget(c.page);
        EXPECT_EQ(visible("StatusBar1Panel2"), c.panels);
        EXPECT_EQ(visible("StatusBar1Panel1"), c.panels);
        EXPECT_EQ(visible("SearchCounts"), c.counts);
    }
}

} // namespace
} // namespace kesta
