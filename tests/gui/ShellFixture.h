// A fixture for the shell's window tests: the main window started and ended
// as the program does, with the registry store, the user's data and
// configuration folders and the program's own path all inside a temporary
// folder, and message boxes, questions and modal dialogs answered by the test.
#pragma once

#include "platform/qt/Registry.h"
#include "shell/FileAssociations.h"
#include "shell/TForm1.h"
#include "platform/qt/UserMessages.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace kesta {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        home = qgetenv("HOME");
        // Test mode puts the data and configuration folders below ~/.qttest.
        qputenv("HOME", QFile::encodeName(temp.path()));
        QStandardPaths::setTestModeEnabled(true);
        Registry::SetStoreFolder(temp.filePath(QStringLiteral("registry")));
        qputenv("WINEPREFIX", QFile::encodeName(temp.filePath(QStringLiteral("wine"))));
        program = temp.filePath(QStringLiteral("bin/kesta"));
        QDir().mkpath(temp.filePath(QStringLiteral("bin")));
        FileAssociations::SetProgramPathForTests(program);
        SetMessageSinkForTests([this](MessageKind, const QString& text) { messages << text; });
        SetQuestionSinkForTests([this](const QString& text) {
            questions << text;
            if (answers.empty()) return Answer::No;
            const Answer a = answers.front();
            answers.pop_front();
            return a;
        });
        SetDialogSinkForTests([this](QDialog& dialog) {
            return onDialog ? onDialog(dialog) : static_cast<int>(QDialog::Rejected);
        });
    }

    void TearDown() override {
        form.reset();
        SetMessageSinkForTests({});
        SetQuestionSinkForTests({});
        SetDialogSinkForTests({});
        FileAssociations::SetProgramPathForTests(QString());
        qunsetenv("WINEPREFIX");
        qputenv("HOME", home);
    }

    // A start of the program: the main window built and shown.
    TForm1& Start() {
        form = std::make_unique<TForm1>();
        form->show();
        QApplication::processEvents();
        return *form;
    }

    // The end of the program: settings saved, the window destroyed; the next
    // start reads the stores from their files, as a new run does.
    void End() {
        form->EndOfProgram();
        form.reset();
        Registry::SetStoreFolder(temp.filePath(QStringLiteral("registry")));
    }

    static void Release(QWidget* widget, Qt::MouseButton button) {
        const QPoint at = widget->rect().center();
        const QPoint global = widget->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }
    static void Click(QWidget* widget) { Release(widget, Qt::LeftButton); }

    QTemporaryDir temp;
    QByteArray home;
    QString program;
    QStringList messages;
    QStringList questions;
    std::deque<Answer> answers;
    std::function<int(QDialog&)> onDialog;
    std::unique_ptr<TForm1> form;
};

} // namespace kesta
