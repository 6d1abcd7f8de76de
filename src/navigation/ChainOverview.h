// The condition chain overview: a double click on a block header field lists
// in the overview panel the boundary lines of the block whose label the
// caret of the schema view stands on (ConditionChain), with the caret's own
// place as the origin entry among them. Every entry is selected over the
// width of the labels and two blanks. The panel keeps its colour.
//
// Works through the window's NavigationHost (views, the overview panel);
// owned by the main window.
#pragma once

namespace kesta {

class NavigationHost;
class TextView;

class ChainOverview {
public:
    explicit ChainOverview(NavigationHost& host) : host(host) {}

    // Nothing happens when the caret stands right of the first blank behind
    // the labels.
    void Show(TextView* view);

private:
    NavigationHost& host;
};

} // namespace kesta
