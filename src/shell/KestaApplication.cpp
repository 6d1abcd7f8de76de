#include "shell/KestaApplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "navigation/TOKBottomDlg.h"
#include "shell/TForm1.h"
#include "shell/TForm2.h"
#include "platform/qt/UserMessages.h"

#include <QString>

#include <exception>
#include <memory>

namespace kesta {
namespace {

QString ErrorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

} // namespace

KestaApplication::KestaApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("KESTA"));
    setApplicationDisplayName(QStringLiteral("KESTA"));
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
    std::unique_ptr<TForm1> mainWindow;
    std::unique_ptr<TOKBottomDlg> panel;
    std::unique_ptr<TForm2> splash;
    try {
        mainWindow = std::make_unique<TForm1>();
        const QStringList arguments = QApplication::arguments();
        if (arguments.size() > 1) mainWindow->SetCommandLineFile(arguments.at(1));
        panel = std::make_unique<TOKBottomDlg>(mainWindow.get());
        splash = std::make_unique<TForm2>(mainWindow.get());
        mainWindow->AttachSplash(splash.get());
    } catch (const std::exception& error) {
        KestaApplication::ReportError(ErrorText(error));
        return 0;
    } catch (...) {
        KestaApplication::ReportError(QString());
        return 0;
    }

    mainWindow->show();
    app.exec();

    mainWindow->EndOfProgram();
    mainWindow->AttachSplash(nullptr);
    splash.reset();
    panel.reset();
    mainWindow.reset();
    return 0;
}

} // namespace kesta
