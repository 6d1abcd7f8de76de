#include "shell/FileAssociations.h"

#include "platform/qt/Registry.h"
#include "shell/TForm1.h"
#include "platform/qt/UserMessages.h"
#include "shell/XdgAssociations.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <exception>

namespace kesta {

namespace {

const QString kFileType = QStringLiteral("KesTaFile");
const QString kIconKey = QStringLiteral("\\KesTaFile\\DefaultIcon");
const QString kCommandKey = QStringLiteral("\\KesTaFile\\shell\\open\\command");
const QString kFileExts =
    QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\");
const QString kApplication = QStringLiteral("Application");

QString& ProgramPathOverride() {
    static QString path;
    return path;
}

void OpenOrFail(Registry& registry, const QString& path) {
    if (!registry.OpenKey(path, true))
        throw RegistryError(QStringLiteral("Не удалось создать раздел реестра %1").arg(path).toStdString());
}

// The default value of the open key; empty when it is missing or no text.
QString DefaultValue(const Registry& registry) {
    if (!registry.ValueExists(QString())) return {};
    try {
        return registry.ReadString(QString());
    } catch (const RegistryError&) {
        return {};
    }
}

void WriteDefault(Registry& registry, const QString& path, const QString& text, bool unlessSame) {
    OpenOrFail(registry, path);
    if (!unlessSame || DefaultValue(registry) != text) registry.WriteString(QString(), text);
    registry.CloseKey();
}

bool Associated(Registry& registry, const QString& extensionKey) {
    if (!registry.KeyExists(extensionKey) || !registry.OpenKey(extensionKey, false)) return false;
    const bool ours = DefaultValue(registry) == kFileType;
    registry.CloseKey();
    return ours;
}

} // namespace

QString FileAssociations::ProgramPath() {
    const QString& path = ProgramPathOverride();
    return path.isEmpty() ? QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) : path;
}

void FileAssociations::SetProgramPathForTests(const QString& path) { ProgramPathOverride() = path; }

QString FileAssociations::QuotedArgument(const QString& text) {
    // The rules of the C run-time's command-line parser: a quote inside is
    // \", and backslashes are doubled only where a quote follows them.
    QString out(QLatin1Char('"'));
    qsizetype backslashes = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        out += QString(c == QLatin1Char('"') ? 2 * backslashes + 1 : backslashes, QLatin1Char('\\'));
        out += c;
        backslashes = 0;
    }
    out += QString(2 * backslashes, QLatin1Char('\\'));
    out += QLatin1Char('"');
    return out;
}

QString FileAssociations::IconText(bool allowLibrary) {
    const QString program = ProgramPath();
    if (allowLibrary) {
        const QFileInfo info(QDir::fromNativeSeparators(program));
        const QString library = QDir(info.absolutePath()).filePath(QStringLiteral("kstv.dll"));
        if (QFileInfo::exists(library)) return QDir::toNativeSeparators(library) + QStringLiteral(",-2");
    }
    return QuotedArgument(program) + QStringLiteral(",0");
}

QString FileAssociations::CommandText() { return QuotedArgument(ProgramPath()) + QStringLiteral(" \"%1\""); }

void FileAssociations::RegisterFileTypeOnFirstRun() {
    const QString icon = IconText(false);
    const QString command = CommandText();
    registry.SetRoot(Registry::Root::ClassesRoot);
    // An installed program's types are the system's: nothing to ask or write.
    if (XdgAssociations::InstalledBesideProgram(ProgramPath())) return;
    if (registry.KeyExists(QLatin1Char('\\') + kFileType)) return;
    try {
        WriteDefault(registry, kIconKey, icon, false);
        WriteDefault(registry, kCommandKey, command, false);
        const struct {
            const char16_t* question;
            const char16_t* extension;
        } asks[] = {{u"Назначить эту программу для просмотра MD файлов?", u".md"},
                    {u"Назначить эту программу для просмотра ERT файлов?", u".ert"}};
        for (const auto& ask : asks) {
            if (AskQuestion(&window, QString::fromUtf16(ask.question)) != Answer::Yes) continue;
            const QString extension = QString::fromUtf16(ask.extension);
            WriteDefault(registry, QLatin1Char('\\') + extension, kFileType, false);
            XdgAssociations::Apply(extension, true, ProgramPath());
        }
    } catch (const std::exception& error) {
        // Without write access the program still starts; the boxes show what
        // the store holds.
        ShowMessage(&window, MessageKind::Error,
                    QStringLiteral("Не удалось связать программу с файлами MD и ERT: %1")
                        .arg(QString::fromUtf8(error.what())));
    }
    registry.SetRoot(Registry::Root::ClassesRoot);
}

void FileAssociations::ReadAssociationState() {
    registry.SetRoot(Registry::Root::ClassesRoot);
    show(Associated(registry, QStringLiteral("\\.ert")), Associated(registry, QStringLiteral("\\.md")));
    registry.SetRoot(Registry::Root::CurrentUser);
}

void FileAssociations::ApplyAssociation(const QString& extension, const QCheckBox* box) {
    const bool ticked = box->isChecked();
    const QString program = ProgramPath();
    try {
        registry.SetRoot(Registry::Root::ClassesRoot);
        const QString icon = IconText(true);
        const QString command = CommandText();
        const QString extensionKey = QLatin1Char('\\') + extension;
        if (ticked)
            WriteDefault(registry, extensionKey, kFileType, true);
        else
            WriteDefault(registry, extensionKey, QString(), false);
        // Every use of a box also brings the file type up to date with the
        // program's current place.
        WriteDefault(registry, kIconKey, icon, true);
        WriteDefault(registry, kCommandKey, command, true);

        registry.SetRoot(Registry::Root::CurrentUser);
        OpenOrFail(registry, kFileExts + extension);
        QString current;
        if (registry.ValueExists(kApplication)) {
            try {
                current = registry.ReadString(kApplication);
            } catch (const RegistryError&) {}
        }
        if (!ticked)
            registry.WriteString(kApplication, QString());
        else if (current != program)
            registry.WriteString(kApplication, program);
        registry.CloseKey();

        XdgAssociations::Apply(extension, ticked, program);
    } catch (const std::exception& error) {
        ShowMessage(&window, MessageKind::Error, QString::fromUtf8(error.what()));
    }
    registry.SetRoot(Registry::Root::CurrentUser);
}

} // namespace kesta
