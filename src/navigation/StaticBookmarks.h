// The static bookmarks: the lists above the two schema views (ComboBox5 for
// the global schema RichEdit1, ComboBox3 for the selected module's RichEdit5)
// that the user fills by hand, from the caret or from an overview entry, and
// empties by hand. They are kept sorted by caption; each item owns its
// bookmark, a copy of the one it was made from.
//
// A bookmark's position is a plain offset: once its view holds a shorter
// schema, choosing it selects the last line instead.
//
// Works on the lists and views the window's NavigationHost gives; owned by
// the main window.
#pragma once

namespace kesta {

class BookM;
class BookmarkComboBox;
class NavigationHost;
class TextView;

class StaticBookmarks {
public:
    explicit StaticBookmarks(NavigationHost& host) : host(host) {}

    // A copy of `bookmark` into the list of its view; a bookmark of any
    // other view is ignored. The given bookmark stays with the caller.
    void Add(const BookM& bookmark);
    // A bookmark at the caret of `view`, captioned with its line.
    void AddAtCaret(TextView* view);
    // Selects the line of the chosen bookmark, from its second character
    // through its line break, and gives the view the focus.
    void Choose(BookmarkComboBox* list, TextView* view);
    void RemoveAll(BookmarkComboBox* list);
    void RemoveChosen(BookmarkComboBox* list);

private:
    NavigationHost& host;
};

} // namespace kesta
