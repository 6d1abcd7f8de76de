/*
 * Registers or releases the program as handler of a file extension by editing the user's
 * freedesktop files. Apply drives it in a fixed order: the MIME package first, then the desktop
 * entry, whose types are read back from the packages present on disk, then mimeapps.list, and last
 * the MIME database. No state is held in memory between calls. A failed write or removal throws
 * and ends the sequence, leaving the steps already done in place.
 */
#include "shell/XdgAssociations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <stdexcept>

namespace kesta {

namespace {

// One associated kind of file: the extension with its dot, its MIME type, the file name of its
// package under mime/packages, and the description shown to the user.
struct Kind {
    const char16_t* extension;
    const char16_t* mimeType;
    const char16_t* package;
    const char16_t* comment;
};

// Lookups and loops below run over this table, so a new row is picked up by all of them;
// InstalledBesideProgram then also requires that row's package.
const Kind kKinds[] = {
    {u".md", u"application/x-1c-configuration", u"kesta-1c-configuration.xml",
     u"Конфигурация 1С:Предприятия 7.7"},
    {u".ert", u"application/x-1c-external-report", u"kesta-1c-external-report.xml",
     u"Внешний отчет 1С:Предприятия 7.7"},
};

// The dot is part of the match: ".MD" finds the first row, "md" finds none. The pointer refers to
// the static table and stays valid.
const Kind* KindOf(const QString& extension) {
    for (const Kind& k : kKinds)
        if (extension.compare(QString::fromUtf16(k.extension), Qt::CaseInsensitive) == 0) return &k;
    return nullptr;
}

QString DataFolder() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

[[noreturn]] void Fail(const QString& path, const QString& why) {
    throw std::runtime_error(QStringLiteral("Не удалось записать файл %1: %2")
                                 .arg(QDir::toNativeSeparators(path), why)
                                 .toStdString());
}

void WriteFile(const QString& path, const QString& text) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) Fail(path, QStringLiteral("нет доступа к папке"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) Fail(path, file.errorString());
    // The result needs no check here, since QSaveFile remembers a write error and commit then
    // fails.
    file.write(text.toUtf8());
    if (!file.commit()) Fail(path, file.errorString());
}

// A file that is already absent counts as removed, so releasing an extension twice does no harm.
void RemoveFile(const QString& path) {
    if (QFileInfo::exists(path) && !QFile::remove(path)) Fail(path, QStringLiteral("файл не удаляется"));
}

QString XmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

QString MimePackage(const Kind& kind) {
    const QString glob = QLatin1Char('*') + QString::fromUtf16(kind.extension);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"%1\">\n"
                          "    <comment>%2</comment>\n"
                          "    <sub-class-of type=\"application/x-ole-storage\"/>\n"
                          "    <glob pattern=\"%3\"/>\n"
                          "  </mime-type>\n"
                          "</mime-info>\n")
        .arg(QString::fromUtf16(kind.mimeType), XmlEscaped(QString::fromUtf16(kind.comment)), glob);
}

// A value of a desktop entry: backslash and the control characters escaped.
QString EntryValue(const QString& text) {
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// The lines of mimeapps.list with `desktop` added to or removed from the list
// of `mimeType` in `section`; other lines stay as they are.
void EditList(QStringList& lines, const QString& section, const QString& mimeType, const QString& desktop,
              bool add, bool only) {
    const QString header = QLatin1Char('[') + section + QLatin1Char(']');
    qsizetype begin = lines.indexOf(header);
    if (begin < 0) {
        if (!add) return;
        // A blank line sets the new section off from the one before.
        if (!lines.isEmpty() && !lines.last().isEmpty()) lines.append(QString());
        lines.append(header);
        begin = lines.size() - 1;
    }
    // The section ends at the next header or at the end of the list, so the same key in another
    // section is not touched.
    qsizetype end = begin + 1;
    while (end < lines.size() && !lines[end].startsWith(QLatin1Char('['))) ++end;
    const QString key = mimeType + QLatin1Char('=');
    qsizetype at = -1;
    for (qsizetype i = begin + 1; i < end; ++i)
        if (lines[i].startsWith(key)) at = i;
    QStringList entries;
    if (at >= 0) entries = lines[at].mid(key.size()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Taking the program out first serves both directions: when adding, it is put back at the
    // front and never listed twice.
    entries.removeAll(desktop);
    if (add) {
        // With `only`, "type=a.desktop;" becomes "type=kesta.desktop;"; without it,
        // "type=kesta.desktop;a.desktop;". The flag has no effect on removal.
        if (only) entries.clear();
        entries.prepend(desktop);
    }
    const QString line = key + entries.join(QLatin1Char(';')) + QLatin1Char(';');
    // A key left without entries loses its line altogether, while the section header stays. If
    // there was no such line, nothing changes.
    if (entries.isEmpty()) {
        if (at >= 0) lines.removeAt(at);
    } else if (at >= 0) {
        lines[at] = line;
    } else {
        // After the last non-empty line of the section.
        qsizetype insert = end;
        while (insert > begin + 1 && lines[insert - 1].isEmpty()) --insert;
        lines.insert(insert, line);
    }
}

// Best effort: a missing tool or a failed run is not reported. The call blocks until the tool ends
// or QProcess's default wait runs out, and the tool's output is discarded.
void UpdateMimeDatabase() {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (tool.isEmpty()) return;
    QProcess update;
    update.setStandardOutputFile(QProcess::nullDevice());
    update.setStandardErrorFile(QProcess::nullDevice());
    update.start(tool, {QDir(DataFolder()).filePath(QStringLiteral("mime"))});
    update.waitForFinished();
}

} // namespace

QString XdgAssociations::DesktopFileName() { return QStringLiteral("kesta.desktop"); }

QString XdgAssociations::MimeTypeOf(const QString& extension) {
    const Kind* kind = KindOf(extension);
    return kind ? QString::fromUtf16(kind->mimeType) : QString();
}

QString XdgAssociations::DesktopFilePath() {
    return QDir(DataFolder()).filePath(QStringLiteral("applications/") + DesktopFileName());
}

QString XdgAssociations::MimePackagePath(const QString& extension) {
    const Kind* kind = KindOf(extension);
    return kind ? QDir(DataFolder())
                      .filePath(QStringLiteral("mime/packages/") + QString::fromUtf16(kind->package))
                : QString();
}

QString XdgAssociations::MimeAppsListPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("mimeapps.list"));
}

bool XdgAssociations::InstalledBesideProgram(const QString& program) {
#ifdef Q_OS_WIN
    Q_UNUSED(program);
    return false;
#else
    // For /usr/bin/kesta this is /usr/bin/../share, that is /usr/share.
    const QDir share(QFileInfo(program).absolutePath() + QStringLiteral("/../share"));
    if (!QFileInfo::exists(share.filePath(QStringLiteral("applications/") + DesktopFileName()))) return false;
    for (const Kind& k : kKinds)
        if (!QFileInfo::exists(
                share.filePath(QStringLiteral("mime/packages/") + QString::fromUtf16(k.package))))
            return false;
    return true;
#endif
}

// Two layers of escaping, applied in this order. The path /opt/a$b first becomes "/opt/a\$b" and
// then, as a string value, "/opt/a\\$b"; a backslash in the path ends up as four.
QString XdgAssociations::ExecLine(const QString& program) {
    // Inside the quotes ", `, $ and \ take a backslash; a literal % is %%.
    // The whole is then a string value with its own backslash escapes.
    QString quoted(QLatin1Char('"'));
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
        if (c == QLatin1Char('%')) quoted += c;
    }
    // Added after the loop so that its percent sign is not doubled like those of the path.
    quoted += QStringLiteral("\" %f");
    return EntryValue(quoted);
}

// An unknown extension changes nothing. `program` matters only while some kind remains associated,
// because it goes into the desktop entry alone.
void XdgAssociations::Apply(const QString& extension, bool associate, const QString& program) {
#ifdef Q_OS_WIN
    Q_UNUSED(extension);
    Q_UNUSED(associate);
    Q_UNUSED(program);
#else
    const Kind* kind = KindOf(extension);
    if (!kind) return;
    const QString mimeType = QString::fromUtf16(kind->mimeType);

    const QString package = MimePackagePath(extension);
    if (associate)
        WriteFile(package, MimePackage(*kind));
    else
        RemoveFile(package);

    // The entry offers the program for the kinds still associated.
    QStringList types;
    // Has to follow the package step above, as the files on disk say which kinds are associated.
    // If .ert was registered earlier and .md is added now, both types are listed; when .md is
    // released again, .ert remains.
    for (const Kind& k : kKinds)
        if (QFileInfo::exists(MimePackagePath(QString::fromUtf16(k.extension))))
            types.append(QString::fromUtf16(k.mimeType));
    if (types.isEmpty()) {
        RemoveFile(DesktopFilePath());
    } else {
        // Both values go in through one arg call, which does not scan inserted text again, so a
        // percent sequence in the program's path is not mistaken for a place marker.
        WriteFile(DesktopFilePath(), QStringLiteral("[Desktop Entry]\n"
                                                    "Type=Application\n"
                                                    "Version=1.0\n"
                                                    "Name=KESTA\n"
                                                    "Comment=Просмотр конфигураций 1С:Предприятия 7.7\n"
                                                    "Exec=%1\n"
                                                    "Terminal=false\n"
                                                    "Categories=Development;\n"
                                                    "MimeType=%2;\n")
                                         .arg(ExecLine(program), types.join(QLatin1Char(';'))));
    }

    const QString listPath = MimeAppsListPath();
    // With no list there is nothing to take out, and going on would create one. The database still
    // needs its rebuild because the package has just been removed.
    if (!associate && !QFileInfo::exists(listPath)) {
        UpdateMimeDatabase();
        return;
    }
    QStringList lines;
    {
        QFile list(listPath);
        if (list.open(QIODevice::ReadOnly))
            lines = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    }
    const QString desktop = DesktopFileName();
    // As default handler the program replaces whatever was listed for the type; among the added
    // associations it only moves to the front and the others are kept.
    EditList(lines, QStringLiteral("Default Applications"), mimeType, desktop, associate, true);
    EditList(lines, QStringLiteral("Added Associations"), mimeType, desktop, associate, false);
    // Trailing empty lines were dropped on reading, so the one newline added here does not make
    // the file grow with each call.
    WriteFile(listPath, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));

    // Comes last, when the package has already been written or removed, so that the rebuilt
    // database reflects it.
    UpdateMimeDatabase();
#endif
}

} // namespace kesta
