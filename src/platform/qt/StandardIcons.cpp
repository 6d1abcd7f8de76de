/*
 * A function-local map, kept until exit and keyed by style name and glyph number, answers repeat
 * requests without asking the style again.
 */
#include "platform/qt/StandardIcons.h"

#include <QHash>
#include <QString>

#include <utility>

namespace kesta {

QIcon StandardIcon(const QStyle* style, QStyle::StandardPixmap glyph) {
    static QHash<std::pair<QString, int>, QIcon> found;
    const std::pair<QString, int> key{style->name(), static_cast<int>(glyph)};
    auto at = found.constFind(key);
    if (at == found.constEnd()) at = found.insert(key, style->standardIcon(glyph));
    return *at;
}

} // namespace kesta
