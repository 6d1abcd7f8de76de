// A bookmark: one place (a position) in one schema view, with the caption a
// list shows for it. Procedure lists, overview entries and static bookmarks
// all hold their places as bookmarks.
//
// Positions count characters of the view's text, a line break (CR LF) counting
// as two. A bookmark never changes after construction and is not adjusted when
// its view's text is replaced: after a new analysis it addresses the same
// offset of the new text.
//
// Ownership: the list item or panel field that holds a bookmark owns it
// (BookmarkComboBox deletes the bookmarks of the items it removes). The view
// is not owned.
#pragma once

#include "markup/SchemaTypes.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <string_view>

namespace kesta {

class TextView;

class BookM : public QObject {
    Q_OBJECT
public:
    // A procedure index entry: its name as caption, its position.
    BookM(const BkMk& entry, TextView* view, QObject* parent = nullptr);
    // A copy of another bookmark (same view, caption and position).
    BookM(const BookM& other, QObject* parent);
    BookM(const QString& caption, TextView* view, int32_t position, QObject* parent = nullptr);
    ~BookM() override;

    TextView* const view;
    const QString caption;
    const int32_t position;
};

// Caption of an overview entry or a static bookmark: the module tag ("gl " for
// the global module's schema, "lc " for the selected module's), the line index
// in decimal, ">>" and the line's text (code page 1251, without its break).
QString EntryCaption(bool globalSchema, int lineIndex, std::string_view lineText);
// Caption of the origin entry of an overview: tag, line index, ">> Исходная позиция".
QString OriginCaption(bool globalSchema, int lineIndex);

} // namespace kesta
