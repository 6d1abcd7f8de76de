// The fixture of every window test: the program started and ended as its
// main() does, in the isolated environment (IsolatedEnvironment) that the
// window benchmarks use too.
#pragma once

#include "IsolatedEnvironment.h"
#include "navigation/TOKBottomDlg.h"
#include "platform/qt/Registry.h"
#include "shell/FileAssociations.h"
#include "shell/TForm1.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace kesta {

class ShellTest : public ::testing::Test, protected IsolatedEnvironment {
protected:
    void SetUp() override { ASSERT_TRUE(temp.isValid()); }

    static void Release(QWidget* widget, Qt::MouseButton button) {
        const QPoint at = widget->rect().center();
        const QPoint global = widget->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }
    static void Click(QWidget* widget) { Release(widget, Qt::LeftButton); }

    // Opening a configuration shows its tree at once and checks its module
    // texts off the window's thread: waits for that check to end.
    static void WaitForModuleCheck(const TForm1& window) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.CheckingModules(); }, 30000));
    }
};

} // namespace kesta
