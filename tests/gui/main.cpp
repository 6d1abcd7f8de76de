// The window tests run under one QApplication (QT_QPA_PLATFORM=offscreen).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // What Qt keeps for itself over a run — the runtime folder, the file
    // dialogs' state — goes to a folder of the run's own, removed at its end.
    // QSettings finds its folder once per process: left to it, the home of
    // the first test's environment would be written again after that
    // environment had removed it.
    const QTemporaryDir run(QDir::tempPath() + QStringLiteral("/kesta-gui-tests-XXXXXX"));
    if (run.isValid()) {
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run.path()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, run.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, run.path());
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
