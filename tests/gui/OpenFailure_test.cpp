// A file that does not open, through the command line and through "Открыть":
// the window names the file and the cause in Russian and opens nothing.
#include "ShellFixture.h"
#include "UnopenableFiles.h"

#include "shell/TForm1.h"

#include <QFileDialog>
#include <QPushButton>
#include <QAbstractItemView>

#include <map>

namespace kesta {
namespace {

class OpenFailureTest : public ShellTest {};

const std::map<ErrorCode, QString> kCause = {
    {ErrorCode::FileMissing, QStringLiteral("файл не найден")},
    {ErrorCode::IsFolder, QStringLiteral("это папка, а не файл")},
    {ErrorCode::NotRegularFile, QStringLiteral("это не обычный файл (устройство или канал)")},
    {ErrorCode::CannotRead, QStringLiteral("файл не удается прочитать (нет прав доступа или ошибка чтения)")},
    {ErrorCode::EmptyFile, QStringLiteral("файл пуст")},
    {ErrorCode::NotCompound, QStringLiteral("это не файл 1С:Предприятия (не составной файл OLE)")},
    {ErrorCode::Damaged, QStringLiteral("файл поврежден: его структуру не удается прочитать")},
};

TEST_F(OpenFailureTest, EveryCauseNamedWithTheFile) {
    const std::string dir = temp.filePath(QStringLiteral("files")).toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
    for (const testing::UnopenableFile& file : testing::MakeUnopenableFiles(dir)) {
        const QString path = QString::fromStdString(file.path);
        const bool report = path.endsWith(QStringLiteral(".ert"));
        const QString expected = (report ? QStringLiteral("Не удалось открыть внешний отчет «%1»: %2")
                                         : QStringLiteral("Не удалось открыть конфигурацию «%1»: %2"))
                                     .arg(path, kCause.at(file.code));
        for (const bool commandLine : {true, false}) {
            SCOPED_TRACE(file.name + (commandLine ? " from the command line" : " through Открыть"));
            messages.clear();
            TForm1& f = Start();
            if (commandLine) {
                f.ExpectFirstActivation(); // showing the window has activated it
                f.SetCommandLineFile(path);
                f.FormActivate();
            } else {
                onDialog = [&](QDialog& dialog) {
                    EXPECT_EQ(dialog.objectName(), QStringLiteral("OpenDialog1"));
                    static_cast<QFileDialog&>(dialog).selectFile(path);
                    return static_cast<int>(QDialog::Accepted);
                };
                Click(f.findChild<QPushButton*>(QStringLiteral("Button14")));
            }
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0], expected);
            EXPECT_EQ(f.StatusText(2), expected);
            const auto* tree = f.findChild<QAbstractItemView*>(QStringLiteral("TreeView2"));
            ASSERT_TRUE(tree && tree->model());
            EXPECT_EQ(tree->model()->rowCount(), 0);
        }
    }
}

} // namespace
} // namespace kesta
