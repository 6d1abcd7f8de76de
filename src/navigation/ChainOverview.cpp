/*
 * Hands the caret's line and column to WalkConditionChain and lists the boundary lines it returns
 * in the overview panel. Without a panel, or with the caret off the labels, it returns before the
 * panel's list is begun.
 */
#include "navigation/ChainOverview.h"

#include "markup/ConditionChain.h"
#include "navigation/BookM.h"
#include "navigation/TOKBottomDlg.h"
#include "navigation/NavigationHost.h"
#include "platform/qt/TextView.h"

namespace kesta {

void ChainOverview::Show(TextView* view) {
    TOKBottomDlg* panel = host.OverviewPanel();
    if (!panel) return;
    const int start = view->SelStart();
    const int line = view->LineFromChar(-1);
    const int column = start - view->LineIndex(line);
    const ConditionChain chain =
        WalkConditionChain([view](int index) { return view->Line(index); }, view->LineCount(), line, column);
    if (!chain.onLabels) return;

    const bool global = view == host.GlobalSchemaView();
    const auto add = [&](int boundary) {
        // The entry's position lies one character past the start of its line.
        panel->AddPosition(EntryCaption(global, boundary, view->Line(boundary)),
                           view->LineIndex(boundary) + 1, view);
    };
    panel->BeginOverview(start, chain.width, view);
    for (const int boundary : chain.above) add(boundary);
    // Added between the two loops, so the origin separates the boundaries above from those below.
    panel->AddPosition(OriginCaption(global, line), start, view);
    for (const int boundary : chain.below) add(boundary);
    panel->ShowPanel();
}

} // namespace kesta
