// The condition chain overview: a double click on a block header field lists
// in the overview panel the boundary lines of the block whose label the
// caret of the schema view stands on (ConditionChain), with the caret's own
// place as the origin entry among them. Every entry is selected over the
// width of the labels and two blanks. The panel keeps its colour.
//
// Works on the main window's views and the overview panel (OKBottomDlg);
// owned by the main window.
#pragma once

namespace kesta {

class TForm1;
class TextView;

class ChainOverview {
public:
    explicit ChainOverview(TForm1& form) : form(form) {}

    // Nothing happens when the caret stands right of the first blank behind
    // the labels.
    void Show(TextView* view);

private:
    TForm1& form;
};

} // namespace kesta
