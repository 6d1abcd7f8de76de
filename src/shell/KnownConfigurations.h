// The configurations that an installed 1C:Enterprise 7.7 knows: the value
// names of its Titles key (folders, as a rule ending in a path separator),
// each followed by "1cv7.md". On Linux the key of a 1C installed under Wine
// counts too; its Windows folders are turned into paths of the Wine prefix.
#pragma once

#include <QString>
#include <QStringList>

namespace kesta {

class Registry;

inline const QString kTitlesKey = QStringLiteral("\\SOFTWARE\\1C\\1Cv7\\7.7\\Titles");

// The list items, in the order the registry delivers them: first those of
// `registry` (whose root must be the current user's), then Wine's.
QStringList KnownConfigurations(Registry& registry);

// "C:\Base\" to "<prefix>/dosdevices/c:/Base/"; each existing path element
// is matched without regard to letter case, as Windows would. A name that is
// no drive path is returned as it stands.
QString WineToLocalPath(const QString& windowsPath, const QString& winePrefix);

// $WINEPREFIX, or ~/.wine.
QString WinePrefix();

} // namespace kesta
