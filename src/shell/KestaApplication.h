// The application object: an error that escapes an event handler is shown in
// a message box with its text, and the program goes on with the next event.
#pragma once

#include <QApplication>

namespace kesta {

class KestaApplication : public QApplication {
    Q_OBJECT
public:
    KestaApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The message box of an error that no handler caught.
    static void ReportError(const QString& text);
};

// The whole run of the window program: the three windows created in order,
// the message loop, settings saved while all of them exist, the windows
// destroyed in reverse order. Returns the exit code.
int RunProgram(KestaApplication& app);

} // namespace kesta
