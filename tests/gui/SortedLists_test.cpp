// Sorted lists of the window keep the program's order of names.
#include "ShellFixture.h"

#include "navigation/BookmarkComboBox.h"
#include "platform/qt/Cp1251Text.h"
#include "shell/TForm1.h"

#include <QCheckBox>
#include <QPushButton>

namespace kesta {
namespace {

// Checks the order of a combo box filled from a module text, sorted and unsorted. Clicking BitBtn8
// analyses the text in RichEdit2, which must be set before, and CheckBox3 switches the sorting of
// ComboBox1. Items copies the entries for comparison.
class SortedListsTest : public ShellTest {};

QStringList Items(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
}

TEST_F(SortedListsTest, ProcedureListSortsYoWithYeAndLatinFirst) {
    TForm1& f = Start();
    const QStringList names = {QStringLiteral("Ель"), QStringLiteral("яблоко"), QStringLiteral("Ёлка"),
                               QStringLiteral("Еж"),  QStringLiteral("Zeta"),   QStringLiteral("альфа"),
                               QStringLiteral("ёж"),  QStringLiteral("Альфа")};
    QString module;
    for (const QString& name : names)
        module += QStringLiteral("Процедура %1()\r\nКонецПроцедуры\r\n").arg(name);
    ControlOf<TextView>(f, "RichEdit2")->SetText(ToCp1251(module));
    f.findChild<QPushButton*>(QStringLiteral("BitBtn8"))->click();
    auto* list = f.findChild<BookmarkComboBox*>(QStringLiteral("ComboBox1"));
    auto* sort = f.findChild<QCheckBox*>(QStringLiteral("CheckBox3"));
    ASSERT_TRUE(list && sort);
    QStringList original;
    for (const QString& name : names) original << name + QStringLiteral("()");
    ASSERT_EQ(Items(list), original);

    sort->click();
    // Ё ranks as Е, so the next letters decide: Еж and ёж come first because ж precedes л, then
    // Ёлка before Ель because к precedes ь. By character code alone, Ё and ё would stand apart
    // from Е and е.
    const QStringList sorted = {QStringLiteral("Zeta()"),  QStringLiteral("альфа()"),
                                QStringLiteral("Альфа()"), QStringLiteral("Еж()"),
                                QStringLiteral("ёж()"),    QStringLiteral("Ёлка()"),
                                QStringLiteral("Ель()"),   QStringLiteral("яблоко()")};
    EXPECT_EQ(Items(list), sorted);
    // A new analysis fills the sorted list in the same order.
    f.findChild<QPushButton*>(QStringLiteral("BitBtn8"))->click();
    EXPECT_EQ(Items(list), sorted);

    // Switching the sorting off must bring back the order of the module, even after an analysis
    // made while sorted.
    sort->click();
    EXPECT_EQ(Items(list), original);
}

} // namespace
} // namespace kesta
