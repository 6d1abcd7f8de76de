// The one environment every window test and benchmark runs the program in:
// the registry store, the user's data and configuration folders, the wine
// prefix and the program's own path all inside a temporary folder; message
// boxes, questions and modal dialogs go to sinks instead of waiting for a
// click. Questions are answered from `answers` in order, No once it is
// empty; dialogs by `onDialog`, rejected without one. Everything is put back
// when the environment goes.
//
// Start() starts the program as its main() does (StartProgram), without the
// splash window; End() ends it as the program does, and the next Start()
// reads the stores from their files, as a new run does.
#pragma once

#include "platform/qt/UserMessages.h"
#include "shell/ProgramStart.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class QDialog;

namespace kesta {

class TForm1;

// Makes the page or dialog of the main window's control `name` that is a
// `type`, when the window has not made it yet; nothing for other windows.
void MakeControl(const QObject& window, const char* name, const QMetaObject& type);

// A control of a window by its object name (the form names: RichEdit1,
// ComboBox5, N7...), as the program's own code reaches it: a page not yet
// shown is made, hidden; a missing control throws, so that the test says which.
template <class T> T* ControlOf(const QObject& window, const char* name) {
    MakeControl(window, name, T::staticMetaObject);
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found) throw std::logic_error(std::string("no control named ") + name);
    return found;
}

class IsolatedEnvironment {
public:
    IsolatedEnvironment();
    ~IsolatedEnvironment();
    IsolatedEnvironment(const IsolatedEnvironment&) = delete;
    IsolatedEnvironment& operator=(const IsolatedEnvironment&) = delete;

    TForm1& Start();
    void End();

    QTemporaryDir temp;
    QString program; // the program's own path, inside `temp`
    QStringList messages;
    QStringList questions;
    std::deque<Answer> answers;
    std::function<int(QDialog&)> onDialog;
    ProgramWindows windows;
    // The main window of the last start; null after End().
    std::unique_ptr<TForm1>& form = windows.main;

private:
    QByteArray home;
};

} // namespace kesta
