#include "shell/KestaApplication.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "shell/ProgramStart.h"
#include "platform/qt/UserMessages.h"

#include <QString>

#include <exception>

namespace kesta {
namespace {

QString ErrorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

} // namespace

KestaApplication::KestaApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("KESTA"));
    setApplicationDisplayName(QStringLiteral("KESTA"));
    // The desktop entry and the icon that an installation puts in place; the
    // desktop ties the window to its menu entry by this name.
    setDesktopFileName(QStringLiteral("kesta"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("kesta")));
    // The program speaks Russian whatever the system's language: the standard
    // buttons and dialogs too ("Да", "Нет", "Отмена"), when Qt's Russian
    // translation is installed.
    auto* translator = new QTranslator(this);
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    else
        delete translator;
}

bool KestaApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ReportError(ErrorText(error));
    } catch (...) {
        ReportError(QString());
    }
    return false;
}

void KestaApplication::ReportError(const QString& text) {
    ShowMessage(activeWindow(), MessageKind::Error, text);
}

int RunProgram(KestaApplication& app) {
    ProgramWindows windows;
    try {
        windows = StartProgram(StartUp{QApplication::arguments()});
    } catch (const std::exception& error) {
        KestaApplication::ReportError(ErrorText(error));
        return 0;
    } catch (...) {
        KestaApplication::ReportError(QString());
        return 0;
    }
    app.exec();
    EndProgram(windows);
    return 0;
}

} // namespace kesta
