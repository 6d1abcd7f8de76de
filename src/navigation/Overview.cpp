/*
 * Lists the occurrences of the selected fragment in the overview panel. Each public method takes
 * the same course: Open checks the selection and starts the panel's list, Record and AddOrigin
 * append entries in the order they are to be shown, and Close colours and shows the panel. Only
 * Open tests the panel for null, so the other steps may run only after it has returned true.
 */
#include "navigation/Overview.h"

#include "markup/FragmentSearch.h"
#include "navigation/BookM.h"
#include "navigation/TOKBottomDlg.h"
#include "navigation/NavigationHost.h"
#include "platform/qt/TextView.h"
#include "platform/qt/UserMessages.h"

namespace kesta {

bool Overview::Open(TextView* view, bool withGlobal) {
    // Shown while the panel has the focus, and so also after a refusal.
    view->SetHideSelection(false);
    if (view->SelLength() == 0) {
        ShowMessage(host.HostWindow(), MessageKind::Information,
                    QStringLiteral("Сначала выделите фрагмент текста для поиска"));
        return false;
    }
    // Any answer but Yes does not cancel the overview: it goes on with the global schema as it
    // stands.
    if (withGlobal && !host.GlobalSchemaCurrent() &&
        AskQuestion(host.HostWindow(), QStringLiteral("Чтобы включить в обзор глобальный модуль нужна "
                                                      "разметка глобального модуля, выполнить разметку "
                                                      "сейчас?")) == Answer::Yes)
        host.AnalyseGlobalModule();
    TOKBottomDlg* panel = host.OverviewPanel();
    if (!panel) return false;
    panel->BeginOverview(view->SelStart(), view->SelLength(), view);
    return true;
}

void Overview::Record(TextView* view, const FragmentSearch& search, int from, int to) {
    const bool global = view == host.GlobalSchemaView();
    TOKBottomDlg* panel = host.OverviewPanel();
    for (const int hit : search.FindAll(view->Text(), from, to)) {
        const int line = view->LineFromChar(hit);
        panel->AddPosition(EntryCaption(global, line, view->Line(line)), hit, view);
    }
}

void Overview::AddOrigin(TextView* view, int start) {
    const int line = view->LineFromChar(start);
    host.OverviewPanel()->AddPosition(OriginCaption(view == host.GlobalSchemaView(), line), start, view);
}

void Overview::Close() {
    TOKBottomDlg* panel = host.OverviewPanel();
    panel->SetPanelColour(host.OverviewPanelColour());
    panel->ShowPanel();
}

void Overview::Before(TextView* view) {
    if (!Open(view, false)) return;
    const int start = view->SelStart();
    // The range ends where the selection starts, and the origin added next closes the list.
    Record(view, FragmentSearch(view->SelectedText()), 0, start);
    AddOrigin(view, start);
    Close();
}

void Overview::After(TextView* view) {
    if (!Open(view, false)) return;
    const int start = view->SelStart();
    const FragmentSearch search(view->SelectedText());
    AddOrigin(view, start);
    // Starting behind the fragment keeps the selection itself out of the hits: with a start of 100
    // and a search length of 5, the range begins at 105.
    Record(view, search, start + search.Length(), view->TextLength());
    Close();
}

void Overview::BeforeWithGlobal() {
    TextView* view = host.SelectedSchemaView();
    TextView* global = host.GlobalSchemaView();
    if (!Open(view, true)) return;
    const int start = view->SelStart();
    const FragmentSearch search(view->SelectedText());
    // The global text and its length are read only here, after Open, since Open may have had the
    // global module analysed.
    Record(global, search, 0, global->TextLength());
    Record(view, search, 0, start);
    AddOrigin(view, start);
    Close();
}

} // namespace kesta
