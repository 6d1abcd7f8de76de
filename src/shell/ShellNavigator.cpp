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

WindowSearch::WindowSearch(ModuleWindow& form)
    : navigator(form), page(new SearchPage(navigator, form.HostWindow(), form.WindowStatusBar())) {
    QObject::connect(page, &SearchPage::ModulesChecked, page,
                     [&form](const QString& path, std::shared_ptr<const std::vector<Damage>> damage) {
                         form.ModulesChecked(path, std::move(damage));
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
        if (!form.ConfigurationOpen() || reportOpen) return false;
        if (!global.Current() || global.Address() != place.address) form.AnalyseGlobalModule();
        pane = &global;
    } else if (!selected.Current() || selected.Address() != place.address) {
        // Only a module of the open configuration can be brought in, from
        // its tree; an external report's module is shown by its opening.
        if (!form.ConfigurationOpen() || reportOpen || place.address == ModuleAddress::Report() ||
            !form.SelectModule(place.address))
            return false;
        form.AnalyseSelectedModule();
    }
    if (!pane->ShowPlace(place)) return false;
    pane->View()->setFocus();
    return true;
}

TextView* ShellNavigator::CurrentView() const {
    const struct {
        QWidget* page;
        TextView* view;
    } pages[] = {{form.GlobalPane().Page(), form.GlobalPane().View()},
                 {form.GlobalModulePane().Page(), form.GlobalModulePane().View()},
                 {form.SelectedModulePane().Page(), form.SelectedModulePane().View()},
                 {form.SelectedPane().Page(), form.SelectedPane().View()},
                 {form.ChoicePage(), form.ModulePreview()}};
    const QWidget* focus = QApplication::focusWidget();
    for (const auto& p : pages)
        if (p.view && focus == p.view) return p.view;
    const QWidget* current = form.CurrentPage();
    for (const auto& p : pages)
        if (current == p.page) return p.view;
    return nullptr;
}

std::optional<ModulePlace> ShellNavigator::PlaceIn(const TextView* view) const {
    const SchemaPane& global = form.GlobalPane();
    const SchemaPane& selected = form.SelectedPane();
    if (view == global.View()) return global.Current() && !reportOpen ? global.Here() : std::nullopt;
    if (view == selected.View()) return selected.Current() ? selected.Here() : std::nullopt;
    const ModulePane& globalModule = form.GlobalModulePane();
    const ModulePane& selectedModule = form.SelectedModulePane();
    if (view == globalModule.View()) return reportOpen ? std::nullopt : globalModule.Here();
    if (view == selectedModule.View()) return selectedModule.Here();
    if (view == form.ModulePreview()) {
        // The preview shows the text given to the selected module's page.
        const int line = view->LineFromChar(view->SelStart());
        const int column = view->SelStart() - view->LineIndex(line);
        if (line < 0 || column < 0) return std::nullopt;
        return selectedModule.Shown().AtView({static_cast<uint32_t>(line) + 1, static_cast<uint32_t>(column)},
                                             static_cast<uint32_t>(std::max(0, view->SelLength())));
    }
    return std::nullopt;
}

ViewPlace ShellNavigator::CurrentPlace() const {
    ViewPlace place;
    TextView* view = CurrentView();
    if (!view) return place;
    place.place = PlaceIn(view);
    place.schema = view == form.GlobalPane().View() || view == form.SelectedPane().View();
    const int line = view->LineFromChar(view->SelStart());
    place.column0 = view->SelStart() - view->LineIndex(line);
    place.lineText = view->Line(line);
    place.selected = view->SelectedText();
    return place;
}

} // namespace kesta
