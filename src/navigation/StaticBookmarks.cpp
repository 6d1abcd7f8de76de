#include "navigation/StaticBookmarks.h"

#include "navigation/BookM.h"
#include "navigation/BookmarkComboBox.h"
#include "navigation/NavigationHost.h"
#include "platform/qt/TextView.h"

#include <memory>

namespace kesta {

void StaticBookmarks::Add(const BookM& bookmark) {
    BookmarkComboBox* list = host.StaticBookmarkList(bookmark.view);
    if (!list) return;
    const QSignalBlocker quiet(list);
    const int chosen = list->currentIndex();
    const BookM* kept = list->Bookmark(chosen);
    list->AddBookmark(std::make_unique<BookM>(bookmark, nullptr));
    // The chosen item stays chosen wherever the new one went.
    for (int i = 0; kept && i < list->count(); ++i)
        if (list->Bookmark(i) == kept) list->setCurrentIndex(i);
    if (!kept) list->setCurrentIndex(-1);
}

void StaticBookmarks::AddAtCaret(TextView* view) {
    const int position = view->SelStart();
    const int line = view->LineFromChar(position);
    const BookM temporary(EntryCaption(view == host.GlobalSchemaView(), line, view->Line(line)), view,
                          position);
    host.AddStaticBookmark(temporary);
}

void StaticBookmarks::Choose(BookmarkComboBox* list, TextView* view) {
    const BookM* bookmark = list->Bookmark(list->currentIndex());
    if (!bookmark) return;
    // LineFromChar clamps a position past the end to the last line.
    const int line = view->LineFromChar(bookmark->position);
    const int begin = view->LineIndex(line) + 1;
    int next = view->LineIndex(line + 1) + 1;
    if (next == 0) next = view->TextLength() + 1; // the last line: up to the end
    view->SetSelection(begin, next - begin - 1);
    view->setFocus();
    view->ScrollCaret();
}

void StaticBookmarks::RemoveAll(BookmarkComboBox* list) {
    const QSignalBlocker quiet(list);
    list->ClearBookmarks();
    list->setEditText(QString());
}

void StaticBookmarks::RemoveChosen(BookmarkComboBox* list) {
    const int chosen = list->currentIndex();
    if (chosen < 0) return;
    const QSignalBlocker quiet(list);
    list->RemoveBookmark(chosen);
    list->setCurrentIndex(-1);
}

} // namespace kesta
