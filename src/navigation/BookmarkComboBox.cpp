/*
 * Keeps each item and its bookmark together: the item's data holds the bookmark as a QObject
 * pointer, while the box itself is the bookmark's QObject parent. Removing an item does not delete
 * the object behind the pointer, so the removing methods fetch the pointer first, drop the item
 * and then delete the bookmark. Sorting rebuilds the items around the same bookmarks.
 */
#include "navigation/BookmarkComboBox.h"

#include "navigation/BookM.h"
#include "platform/NameOrder.h"

#include <QVariant>

#include <algorithm>
#include <string_view>
#include <vector>

namespace kesta {
namespace {

// The result points into `text`, which has to outlive it.
std::u16string_view Units(const QString& text) {
    return std::u16string_view(QStringView(text).utf16(), static_cast<size_t>(text.size()));
}

bool CaptionBefore(const QString& a, const QString& b) { return CompareNames(Units(a), Units(b)) < 0; }

} // namespace

BookmarkComboBox::BookmarkComboBox(QWidget* parent) : QComboBox(parent) {}

BookmarkComboBox::~BookmarkComboBox() { ClearBookmarks(); }

void BookmarkComboBox::SetSorted(bool value) {
    sorted = value;
    if (!sorted || count() < 2) return;
    std::vector<BookM*> items;
    for (int i = 0; i < count(); ++i) items.push_back(Bookmark(i));
    std::stable_sort(items.begin(), items.end(),
                     [](const BookM* a, const BookM* b) { return CaptionBefore(a->caption, b->caption); });
    const QSignalBlocker quiet(this);
    clear(); // the bookmarks move to the new items; none is lost
    for (BookM* bookmark : items)
        addItem(bookmark->caption, QVariant::fromValue(static_cast<QObject*>(bookmark)));
    // Filling an empty box can make its first item current; this leaves none current, with signals
    // still blocked.
    setCurrentIndex(-1);
}

int BookmarkComboBox::AddBookmark(std::unique_ptr<BookM> bookmark) {
    int index = count();
    if (sorted) {
        // After the last item that does not sort after the new caption.
        int low = 0, high = count();
        // Relies on the items already being in order. Adding B to A, B, B, C: middle 2 gives low
        // 3, middle 3 gives high 3, so the new item goes in at 3.
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (CaptionBefore(bookmark->caption, itemText(middle)))
                high = middle;
            else
                low = middle + 1;
        }
        index = low;
    }
    BookM* owned = bookmark.release();
    owned->setParent(this);
    insertItem(index, owned->caption, QVariant::fromValue(static_cast<QObject*>(owned)));
    return index;
}

BookM* BookmarkComboBox::Bookmark(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return qobject_cast<BookM*>(itemData(index).value<QObject*>());
}

void BookmarkComboBox::RemoveBookmark(int index) {
    // Null for an index out of range, and deleting null does nothing.
    BookM* bookmark = Bookmark(index);
    if (index >= 0 && index < count()) removeItem(index);
    delete bookmark;
}

void BookmarkComboBox::ClearBookmarks() {
    std::vector<BookM*> owned;
    for (int i = 0; i < count(); ++i) owned.push_back(Bookmark(i));
    clear();
    for (BookM* bookmark : owned) delete bookmark;
}

} // namespace kesta
