/*
 * Converts text between cp1251 and QString, whole strings one way, unit by unit the other.
 */
#include "platform/qt/Cp1251Text.h"

#include "platform/Cp1251.h"

namespace kesta {

QString FromCp1251(std::string_view bytes) {
    const std::u16string text = cp1251::ToUtf16(bytes);
    // QString copies the units, so the local buffer may go; the explicit size keeps embedded
    // zeros.
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::string ToCp1251(const QString& text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (const QChar c : text) {
        const auto byte = cp1251::FromCodePoint(c.unicode());
        out += byte ? static_cast<char>(*byte) : '?';
    }
    return out;
}

} // namespace kesta
