#include "shell/UnnamedCaption.h"

#include "config/Categories.h"

#include <QStringList>

namespace kesta {

namespace {

bool IsNumber(const QString& text) {
    // Accepts ASCII digits only, at most ten; the number is kept as text, so leading zeros
    // survive.
    if (text.isEmpty() || text.size() > 10) return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

} // namespace

QString UnnamedCaption(const QString& category, const QString& number) {
    const QString trimmed = number.trimmed();
    if (!IsNumber(trimmed)) return QStringLiteral("(без имени)");
    // Stays when the category is not found or has no noun; only a bad number gives the nameless
    // caption.
    QString kind = QStringLiteral("Объект");
    const QByteArray caption = category.toUtf8();
    if (const Category* c =
            CategoryByCaption(std::string_view(caption.constData(), static_cast<size_t>(caption.size()))))
        if (c->noun) kind = QString::fromUtf8(c->noun);
    return QStringLiteral("%1 №%2").arg(kind, trimmed);
}

QString ReadablePath(const QString& path, const QString& number) {
    if (path.isEmpty()) return QStringLiteral("(без имени)");
    QStringList parts = path.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (parts[i].isEmpty()) parts[i] = UnnamedCaption(i > 0 ? parts[i - 1] : QString(), number);
    return parts.join(u'/');
}

} // namespace kesta
