// The overview of a selected fragment: every whole-word occurrence of the
// fragment before the selection ("Обзор ДО"), behind it ("Обзор ДАЛЕЕ"), or
// in the whole global schema and before the selection ("Обзор ДО + ГЛОБ"),
// listed in the overview panel in text order with the origin entry where the
// selection stands.
//
// The search runs over the schema's bytes (FragmentSearch); only the hits
// reach the views and the panel. Works through the window's NavigationHost
// (views, state, the overview panel); owned by the main window.
#pragma once

namespace kesta {

class FragmentSearch;
class NavigationHost;
class TextView;

class Overview {
public:
    explicit Overview(NavigationHost& host) : host(host) {}

    // From the start of `view` up to the selection, then the origin.
    void Before(TextView* view);
    // The origin, then from behind the selection to the end of `view`.
    void After(TextView* view);
    // The whole global schema, then the selected module's schema up to the
    // selection, then the origin. Offers to mark up the global module first
    // when its schema is not current.
    void BeforeWithGlobal();

private:
    // The common opening; false when there is no selection to search for.
    bool Open(TextView* view, bool withGlobal);
    void Record(TextView* view, const FragmentSearch& search, int from, int to);
    void AddOrigin(TextView* view, int start);
    void Close();

    NavigationHost& host;
};

} // namespace kesta
