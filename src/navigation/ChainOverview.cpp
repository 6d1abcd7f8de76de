#include "navigation/ChainOverview.h"

#include "markup/ConditionChain.h"
#include "navigation/BookM.h"
#include "navigation/TOKBottomDlg.h"
#include "shell/TForm1.h"

namespace kesta {

void ChainOverview::Show(TextView* view) {
    if (!OKBottomDlg) return;
    const int start = view->SelStart();
    const int line = view->LineFromChar(-1);
    const int column = start - view->LineIndex(line);
    const ConditionChain chain = WalkConditionChain(
        [view](int index) { return view->Line(index); }, view->LineCount(), line, column);
    if (!chain.onLabels) return;

    const bool global = view == form.RichEdit1;
    const auto add = [&](int boundary) {
        OKBottomDlg->AddPosition(EntryCaption(global, boundary, view->Line(boundary)),
                                 form.LineStart(view, boundary), view);
    };
    OKBottomDlg->BeginOverview(start, chain.width, view);
    for (const int boundary : chain.above) add(boundary);
    OKBottomDlg->AddPosition(OriginCaption(global, line), start, view);
    for (const int boundary : chain.below) add(boundary);
    OKBottomDlg->ShowPanel();
}

} // namespace kesta
