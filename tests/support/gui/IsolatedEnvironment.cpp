/*
 * Gives tests of the windows surroundings of their own: the constructor points the home folder,
 * the registry store and the Wine prefix into a temporary folder and sets sinks that record
 * messages and questions and answer dialogs. Start opens the program's windows and End ends it;
 * the destructor takes the sinks away and puts HOME back.
 */
#include "IsolatedEnvironment.h"

#include "platform/qt/Registry.h"
#include "shell/FileAssociations.h"
#include "shell/TForm1.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace kesta {

IsolatedEnvironment::IsolatedEnvironment() : home(qgetenv("HOME")) {
    // Test mode puts the data and configuration folders below ~/.qttest.
    qputenv("HOME", QFile::encodeName(temp.path()));
    QStandardPaths::setTestModeEnabled(true);
    Registry::SetStoreFolder(temp.filePath(QStringLiteral("registry")));
    qputenv("WINEPREFIX", QFile::encodeName(temp.filePath(QStringLiteral("wine"))));
    program = temp.filePath(QStringLiteral("bin/kesta"));
    QDir().mkpath(temp.filePath(QStringLiteral("bin")));
    FileAssociations::SetProgramPathForTests(program);
    SetMessageSinkForTests([this](MessageKind, const QString& text) { messages << text; });
    // Answers are used up in order; once the queue is empty the answer is No, so an unexpected
    // question does not hold up the test.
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

IsolatedEnvironment::~IsolatedEnvironment() {
    // Closed while the sinks are still set, so a question asked on closing reaches them. The sinks
    // hold this object's address and must go before it does.
    windows.Close();
    SetMessageSinkForTests({});
    SetQuestionSinkForTests({});
    SetDialogSinkForTests({});
    FileAssociations::SetProgramPathForTests(QString());
    qunsetenv("WINEPREFIX");
    qputenv("HOME", home);
}

void MakeControl(const QObject& window, const char* name, const QMetaObject& type) {
    if (auto* form = qobject_cast<TForm1*>(const_cast<QObject*>(&window)))
        form->Control(QString::fromLatin1(name), type);
}

TForm1& IsolatedEnvironment::Start() {
    windows = StartProgram(StartUp{{}, false});
    QApplication::processEvents();
    return *windows.main;
}

void IsolatedEnvironment::End() {
    EndProgram(windows);
    Registry::SetStoreFolder(temp.filePath(QStringLiteral("registry")));
}

} // namespace kesta
