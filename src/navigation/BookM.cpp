/*
 * Builds bookmarks and the captions that lists show for them, converting code page 1251 text to
 * QString on the way.
 */
#include "navigation/BookM.h"

#include "platform/qt/Cp1251Text.h"

namespace kesta {
namespace {

// Both kinds of caption share this start: line index 12 of the global schema gives "gl 12>>".
QString CaptionStart(bool globalSchema, int lineIndex) {
    return (globalSchema ? QStringLiteral("gl ") : QStringLiteral("lc ")) + QString::number(lineIndex) +
           QStringLiteral(">>");
}

} // namespace

BookM::BookM(const BkMk& entry, TextView* view, QObject* parent)
    : QObject(parent), view(view), caption(FromCp1251(entry.name)), position(entry.position) {}

// The parent, and with it the Qt ownership, is not taken from `other` but is whatever the caller
// passes.
BookM::BookM(const BookM& other, QObject* parent)
    : QObject(parent), view(other.view), caption(other.caption), position(other.position) {}

BookM::BookM(const QString& caption, TextView* view, int32_t position, QObject* parent)
    : QObject(parent), view(view), caption(caption), position(position) {}

BookM::~BookM() = default;

QString EntryCaption(bool globalSchema, int lineIndex, std::string_view lineText) {
    return CaptionStart(globalSchema, lineIndex) + FromCp1251(lineText);
}

QString OriginCaption(bool globalSchema, int lineIndex) {
    return CaptionStart(globalSchema, lineIndex) + QStringLiteral(" Исходная позиция");
}

} // namespace kesta
