#include "navigation/Overview.h"

#include "markup/FragmentSearch.h"
#include "navigation/BookM.h"
#include "navigation/TOKBottomDlg.h"
#include "shell/TForm1.h"
#include "shell/UserMessages.h"

namespace kesta {

bool Overview::Open(TextView* view, bool withGlobal) {
    // Shown while the panel has the focus, and so also after a refusal.
    view->SetHideSelection(false);
    if (view->SelLength() == 0) {
        ShowMessage(&form, MessageKind::Information,
                    QStringLiteral("Сначала выделите фрагмент текста для поиска"));
        return false;
    }
    if (withGlobal && !form.globalSchemaReady &&
        AskQuestion(&form, QStringLiteral("Чтобы включить в обзор глобальный модуль нужна "
                                          "разметка глобального модуля, выполнить разметку "
                                          "сейчас?")) == Answer::Yes)
        form.AnalyseGlobalModule();
    if (!OKBottomDlg) return false;
    OKBottomDlg->BeginOverview(view->SelStart(), view->SelLength(), view);
    return true;
}

void Overview::Record(TextView* view, const FragmentSearch& search, int from, int to) {
    const bool global = view == form.RichEdit1;
    for (const int hit : search.FindAll(view->Text(), from, to)) {
        const int line = form.LineOfPosition(view, hit) - 1;
        OKBottomDlg->AddPosition(EntryCaption(global, line, view->Line(line)), hit, view);
    }
}

void Overview::AddOrigin(TextView* view, int start) {
    const int line = form.LineOfPosition(view, start) - 1;
    OKBottomDlg->AddPosition(OriginCaption(view == form.RichEdit1, line), start, view);
}

void Overview::Close() {
    OKBottomDlg->SetPanelColour(form.panelColour);
    OKBottomDlg->ShowPanel();
}

void Overview::Before(TextView* view) {
    if (!Open(view, false)) return;
    const int start = view->SelStart();
    Record(view, FragmentSearch(view->SelectedText()), 0, start);
    AddOrigin(view, start);
    Close();
}

void Overview::After(TextView* view) {
    if (!Open(view, false)) return;
    const int start = view->SelStart();
    const FragmentSearch search(view->SelectedText());
    AddOrigin(view, start);
    Record(view, search, start + search.Length(), view->TextLength());
    Close();
}

void Overview::BeforeWithGlobal() {
    TextView* view = form.RichEdit5;
    if (!Open(view, true)) return;
    const int start = view->SelStart();
    const FragmentSearch search(view->SelectedText());
    Record(form.RichEdit1, search, 0, form.RichEdit1->TextLength());
    Record(view, search, 0, start);
    AddOrigin(view, start);
    Close();
}

} // namespace kesta
