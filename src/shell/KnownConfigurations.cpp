#include "shell/KnownConfigurations.h"

#include "platform/qt/Registry.h"

#include <QDir>
#include <QFileInfo>

namespace kesta {
namespace {

const QString kConfigurationFile = QStringLiteral("1cv7.md");

// The entry of `folder` named `name` in any letter case; `name` itself when
// none is found.
QString MatchName(const QString& folder, const QString& name) {
    if (QFileInfo::exists(folder + u'/' + name)) return name;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return entry;
    return name;
}

} // namespace

QString WinePrefix() {
    const QString prefix = qEnvironmentVariable("WINEPREFIX");
    return prefix.isEmpty() ? QDir::homePath() + QStringLiteral("/.wine") : prefix;
}

QString WineToLocalPath(const QString& windowsPath, const QString& winePrefix) {
    if (windowsPath.size() < 2 || !windowsPath.at(0).isLetter() || windowsPath.at(1) != u':')
        return windowsPath;
    QString path = winePrefix + QStringLiteral("/dosdevices/") + windowsPath.left(2).toLower();
    const QStringList parts = windowsPath.mid(2).split(u'\\', Qt::SkipEmptyParts);
    for (const QString& part : parts) path += u'/' + MatchName(path, part);
    if (windowsPath.endsWith(u'\\')) path += u'/';
    return path;
}

QStringList KnownConfigurations(Registry& registry) {
    QStringList items;
    if (registry.OpenKey(kTitlesKey, false)) {
        for (const QString& name : registry.GetValueNames()) items << name + kConfigurationFile;
        registry.CloseKey();
    }
    const QString prefix = WinePrefix();
    for (const QString& name : WineUserValueNames(kTitlesKey)) {
        const QString local = WineToLocalPath(name, prefix);
        // The file in whatever letter case it was saved, when the folder is there.
        const bool inFolder = local.endsWith(u'/') && local != name;
        items << local + (inFolder ? MatchName(local.chopped(1), kConfigurationFile) : kConfigurationFile);
    }
    return items;
}

} // namespace kesta
