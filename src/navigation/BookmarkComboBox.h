// A combo box whose items each own a bookmark (procedure lists, static
// bookmarks). The bookmark of an item is deleted when the item is removed
// (RemoveBookmark, ClearBookmarks) or when the box is destroyed.
//
// A sorted box keeps its items in the order of their captions, the program's
// one order of names (CompareNames: letter case ignored, Ё with Е, Latin
// before Cyrillic); items of equal captions keep the order they were added in.
// Turning sorting on orders the items at once; turning it off keeps their
// present order.
#pragma once

#include <QComboBox>

#include <memory>

namespace kesta {

class BookM;

class BookmarkComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit BookmarkComboBox(QWidget* parent = nullptr);
    ~BookmarkComboBox() override;

    void SetSorted(bool sorted);
    bool Sorted() const { return sorted; }

    // Adds an item with the bookmark's caption; returns its index.
    int AddBookmark(std::unique_ptr<BookM> bookmark);
    // The bookmark of an item; null for an index out of range.
    BookM* Bookmark(int index) const;
    void RemoveBookmark(int index);
    void ClearBookmarks();

private:
    bool sorted = false;
};

} // namespace kesta
