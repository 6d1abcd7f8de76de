// What a new user meets: the known-configurations list with nothing found, and
// the overview panel's place over the main window.
#include "ShellFixture.h"

#include "navigation/TOKBottomDlg.h"
#include "platform/qt/TextView.h"
#include "platform/qt/Cp1251Text.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace kesta {
namespace {

class FirstStartTest : public ShellTest {};

TEST_F(FirstStartTest, EmptyKnownConfigurationsListSaysWhatToDo) {
    TForm1& f = Start();
    auto* list = f.findChild<QListWidget*>(QStringLiteral("ListBox1"));
    ASSERT_TRUE(list);
    const auto* placeholder = list->findChild<QLabel*>(QStringLiteral("ListBox1Placeholder"));
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(placeholder->isVisibleTo(list));
    EXPECT_EQ(placeholder->text(), QStringLiteral("Конфигурации 1С:Предприятия 7.7 на этом компьютере не "
                                                  "найдены — откройте файл кнопкой «Открыть»"));
    EXPECT_TRUE(list->rect().contains(placeholder->geometry().center()));
    f.ListBox1DblClick(); // the line is no item: nothing opens
    EXPECT_TRUE(messages.isEmpty());
    End();

    {
        Registry registry;
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\SOFTWARE\\1C\\1Cv7\\7.7\\Titles"), true));
        registry.WriteString(QStringLiteral("C:\\Base\\"), QStringLiteral("Склад"));
    }
    TForm1& again = Start();
    list = again.findChild<QListWidget*>(QStringLiteral("ListBox1"));
    EXPECT_EQ(list->count(), 1);
    EXPECT_FALSE(list->findChild<QLabel*>(QStringLiteral("ListBox1Placeholder"))->isVisibleTo(list));
}

// The start makes no overview panel; the first use makes one, kept for the
// next uses and destroyed with the windows.
TEST_F(FirstStartTest, OverviewPanelIsMadeAtItsFirstUseOnly) {
    const auto panels = [] {
        int count = 0;
        for (const QWidget* w : QApplication::topLevelWidgets())
            count += w->objectName() == u"OKBottomDlg" ? 1 : 0;
        return count;
    };
    TForm1& f = Start();
    EXPECT_EQ(panels(), 0);
    f.findChild<QAction*>(QStringLiteral("N8"))->trigger();
    ASSERT_EQ(panels(), 1);
    const QPointer<TOKBottomDlg> panel = windows.Panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(f.OverviewPanel(), panel.data());
    EXPECT_EQ(panels(), 1);
    windows.Close();
    EXPECT_FALSE(panel);
    EXPECT_EQ(windows.Panel(), nullptr);
}

// The panel opens at the bottom of the main window the first time, then where
// the user left it; the line it selects is never left under it.
TEST_F(FirstStartTest, OverviewPanelAtTheBottomOfTheWindowThenWhereLeft) {
    TForm1& f = Start();
    f.setGeometry(40, 30, 740, 520);
    TOKBottomDlg& panel = *windows.Panel();
    QString text;
    for (int line = 0; line < 300; ++line)
        text += line % 9 == 4 ? QStringLiteral("   Итог = Итог + %1;\r\n").arg(line)
                              : QStringLiteral("   Строка %1\r\n").arg(line);
    auto* view = ControlOf<TextView>(f, "RichEdit5");
    ASSERT_TRUE(view);
    view->SetText(ToCp1251(text));
    const int first = static_cast<int>(text.indexOf(QStringLiteral("Итог")));
    view->SetSelection(first, 4);
    f.findChild<QAction*>(QStringLiteral("N6"))->trigger();
    ASSERT_TRUE(panel.isVisible());
    ASSERT_GT(panel.EntryCount(), 20);

    const QRect window = f.frameGeometry(), placed = panel.frameGeometry();
    EXPECT_LE(placed.bottom(), window.bottom());
    EXPECT_GT(placed.top(), window.center().y());
    EXPECT_LE(std::abs(placed.center().x() - window.center().x()), 2);

    // Stepping through every entry: the selected line stays clear of the panel.
    auto* entries = panel.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    for (int i = 0; i < panel.EntryCount(); ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(entries->lineEdit(), &down);
        ASSERT_EQ(entries->currentIndex(), i);
        const QRect caret = view->cursorRect();
        const QRect onScreen(view->viewport()->mapToGlobal(caret.topLeft()), caret.size());
        EXPECT_TRUE(view->viewport()->rect().contains(caret)) << "entry " << i;
        EXPECT_FALSE(onScreen.intersects(panel.frameGeometry())) << "entry " << i;
    }

    // Moved by the user and closed with "Остаться": the next overview finds it there.
    panel.move(60, 50);
    const QPoint left = panel.pos();
    panel.findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
    ASSERT_FALSE(panel.isVisible());
    view->SetSelection(first, 4);
    f.findChild<QAction*>(QStringLiteral("N6"))->trigger();
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.pos(), left);
}

} // namespace
} // namespace kesta
