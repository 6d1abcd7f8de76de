#include "shell/ShellNavigator.h"

#include "config/MDObTree.h"
#include "config/ModuleAddress.h"
#include "shell/CaptionTreeModel.h"
#include "shell/ConfigurationBrowser.h"
#include "shell/ModulePane.h"
#include "shell/SchemaView.h"
#include "shell/SearchPage.h"
#include "shell/TForm1.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextDocument>
#include <QTreeView>

namespace kesta {
namespace {

// Calls its handler after a Ctrl+click, once the view has moved its caret.
class CtrlClickWatcher : public QObject {
public:
    explicit CtrlClickWatcher(std::function<void()> handler) : handler(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier))
                QMetaObject::invokeMethod(
                    this, [this] { handler(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> handler;
};

} // namespace

void ShellNavigator::OnCtrlClick(std::function<void()> handler) {
    clickWatcher = std::make_unique<CtrlClickWatcher>(std::move(handler));
    form.WatchTextViews(clickWatcher.get());
}

WindowSearch::WindowSearch(TForm1& form)
    : navigator(form), page(new SearchPage(navigator, &form, form.StatusBar1)) {
    QObject::connect(page, &SearchPage::ModulesChecked, page,
                     [&form](const QString& path, std::shared_ptr<const std::vector<Damage>> damage) {
                         form.browser->ModulesChecked(path, std::move(damage));
                     });
}

WindowSearch::~WindowSearch() { delete page; }

QWidget* WindowSearch::Page() const { return page->Page(); }
void WindowSearch::BuildPage() { page->Build(); }

void WindowSearch::FileOpened(const QString& path, bool report) {
    navigator.FileOpened(report);
    page->FileOpened(path);
}

void ShellNavigator::FileOpened(bool report) {
    reportOpen = report;
    if (!report) form.SelectedPane().SetCurrent(false);
}

bool ShellNavigator::OpenModuleAt(const ModulePlace& place) {
    SchemaPane& global = form.GlobalPane();
    SchemaPane& selected = form.SelectedPane();
    SchemaPane* pane = &selected;
    if (place.address.kind == ModuleAddress::Kind::Global) {
        if (!form.configuration || reportOpen) return false;
        if (!global.Current() || global.Address() != place.address) form.AnalyseGlobalModule();
        pane = &global;
    } else if (!selected.Current() || selected.Address() != place.address) {
        // Only a module of the open configuration can be brought in, from
        // its tree; an external report's module is shown by its opening.
        if (!form.configuration || reportOpen || place.address == ModuleAddress::Report() ||
            !form.browser->SelectModule(place.address))
            return false;
        form.AnalyseSelectedModule();
    }
    if (!pane->ShowPlace(place)) return false;
    pane->View()->setFocus();
    return true;
}

TextView* ShellNavigator::CurrentView() const {
    TextView* const views[] = {form.RichEdit1.IfMade(), form.RichEdit2.IfMade(), form.RichEdit4.IfMade(),
                               form.RichEdit5.IfMade(), form.Memo3};
    const QWidget* focus = QApplication::focusWidget();
    for (TextView* view : views)
        if (view && focus == view) return view;
    const QWidget* page = form.PageControl1->currentWidget();
    if (page == form.TabSheet2) return form.RichEdit1;
    if (page == form.TabSheet1) return form.RichEdit2;
    if (page == form.TabSheet4) return form.RichEdit4;
    if (page == form.TabSheet5) return form.RichEdit5;
    if (page == form.TabSheet3) return form.Memo3;
    return nullptr;
}

std::optional<ModulePlace> ShellNavigator::PlaceIn(const TextView* view) const {
    const SchemaPane& global = form.GlobalPane();
    const SchemaPane& selected = form.SelectedPane();
    if (view == global.View()) return global.Current() && !reportOpen ? global.Here() : std::nullopt;
    if (view == selected.View()) return selected.Current() ? selected.Here() : std::nullopt;
    if (view == form.globalModule->View()) return reportOpen ? std::nullopt : form.globalModule->Here();
    if (view == form.selectedModule->View()) return form.selectedModule->Here();
    if (view == form.Memo3) {
        // The preview shows the text given to the selected module's page.
        const int line = view->LineFromChar(view->SelStart());
        const int column = view->SelStart() - view->LineIndex(line);
        if (line < 0 || column < 0) return std::nullopt;
        return form.selectedModule->Shown().AtView(
            {static_cast<uint32_t>(line) + 1, static_cast<uint32_t>(column)},
            static_cast<uint32_t>(std::max(0, view->SelLength())));
    }
    return std::nullopt;
}

ViewPlace ShellNavigator::CurrentPlace() const {
    ViewPlace place;
    TextView* view = CurrentView();
    if (!view) return place;
    place.place = PlaceIn(view);
    place.schema = view == form.RichEdit1.IfMade() || view == form.RichEdit5.IfMade();
    const int line = view->LineFromChar(view->SelStart());
    place.column0 = view->SelStart() - view->LineIndex(line);
    place.lineText = view->Line(line);
    place.selected = view->SelectedText();
    return place;
}

} // namespace kesta
