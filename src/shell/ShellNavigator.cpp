#include "shell/ShellNavigator.h"

#include "config/MDObTree.h"
#include "config/ModuleAddress.h"
#include "shell/CaptionTreeModel.h"
#include "shell/ConfigurationBrowser.h"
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

// A module that was not read whole is shown headed by a marker line (see
// MarkedModuleText), which its index entry does not have.
int MarkerLines(const TextView* view) {
    return view->Line(0).find("//!!! KESTA: ") != std::string::npos ? 1 : 0;
}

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
    selectedAddress = report ? "report" : std::string();
    // A schema view not made yet has nothing a place could point into.
    const SchemaView* schema = form.RichEdit5.IfMade();
    selectedRevision = schema ? schema->document()->revision() : -1;
}

int ShellNavigator::SchemaGap() const { return form.CurrentOptions().gap; }

QModelIndex ShellNavigator::FindTreeRow(const std::string& address, const QModelIndex& parent,
                                        int depth) const {
    const QAbstractItemModel* model = form.TreeView2->model();
    if (depth > CaptionTreeModel::kMaxLevels) return {};
    for (int row = 0, rows = model->rowCount(parent); row < rows; ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (const MDObj* record = CaptionTreeModel::RecordOf(index)) {
            const auto leaf = ModuleAddress::OfLeaf(*form.configuration, *record);
            if (leaf && leaf->ToString() == address) return index;
        }
        const QModelIndex found = FindTreeRow(address, index, depth + 1);
        if (found.isValid()) return found;
    }
    return {};
}

bool ShellNavigator::OpenModuleSchemaAt(const SchemaPlace& place) {
    TextView* view = nullptr;
    if (place.address == "global") {
        if (!form.configuration) return false;
        if (!form.GlobalPane().Current()) form.AnalyseGlobalModule();
        view = form.RichEdit1;
    } else if (place.address == "report") {
        // The report's schema is made when it opens; another module shown
        // there since leaves nowhere to go.
        if (!reportOpen || selectedAddress != "report" ||
            selectedRevision != form.RichEdit5->document()->revision())
            return false;
        view = form.RichEdit5;
    } else {
        if (!form.configuration || reportOpen) return false;
        const int revision = form.RichEdit5->document()->revision();
        if (selectedAddress != place.address || selectedRevision != revision) {
            const QModelIndex row = FindTreeRow(place.address, {}, 0);
            if (!row.isValid()) return false;
            form.TreeView2->setCurrentIndex(row);
            form.TreeView2->scrollTo(row);
            form.TreeView2Click();
            form.AnalyseSelectedModule();
            selectedAddress = place.address;
            selectedRevision = form.RichEdit5->document()->revision();
        }
        view = form.RichEdit5;
    }
    const int lineStart = view->LineIndex(place.line0 + MarkerLines(view));
    if (lineStart < 0) return false;
    form.GoToPosition(view, lineStart + place.column0, place.length);
    view->setFocus();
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

std::string ShellNavigator::AddressOf(const TextView* view) const {
    if (view == form.RichEdit1 || view == form.RichEdit2) return reportOpen ? std::string() : "global";
    if (reportOpen) {
        if (view == form.RichEdit5)
            return selectedRevision == form.RichEdit5->document()->revision() ? "report" : std::string();
        return view == form.RichEdit4 ? "report" : std::string();
    }
    if (!form.configuration) return {};
    if (view == form.RichEdit5 && !selectedAddress.empty() &&
        selectedRevision == form.RichEdit5->document()->revision())
        return selectedAddress;
    const MDObj* record = CaptionTreeModel::RecordOf(form.TreeView2->currentIndex());
    if (!record) return {};
    const auto address = ModuleAddress::OfLeaf(*form.configuration, *record);
    return address ? address->ToString() : std::string();
}

ViewPlace ShellNavigator::CurrentPlace() const {
    ViewPlace place;
    TextView* view = CurrentView();
    if (!view) return place;
    place.address = AddressOf(view);
    place.schema = view == form.RichEdit1 || view == form.RichEdit5;
    const int line = view->LineFromChar(view->SelStart());
    place.line0 = line - MarkerLines(view);
    if (place.line0 < 0) place.address.clear();
    place.column0 = view->SelStart() - view->LineIndex(line);
    place.length = view->SelLength();
    place.lineText = view->Line(line);
    place.selected = view->SelectedText();
    return place;
}

} // namespace kesta
