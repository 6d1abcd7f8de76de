#include "shell/TForm1.h"

#include <QTimer>

#include "config/MDObTree.h"
#include "config/ModuleAddress.h"
#include "navigation/BookmarkComboBox.h"
#include "navigation/ChainOverview.h"
#include "navigation/Overview.h"
#include "navigation/StaticBookmarks.h"
#include "navigation/TOKBottomDlg.h"
#include "shell/CaptionTreeModel.h"
#include "platform/qt/Colours.h"
#include "shell/FormControls.h"
#include "shell/ConfigurationBrowser.h"
#include "shell/ControlPictures.h"
#include "shell/FileAssociations.h"
#include "shell/FindDialog.h"
#include "shell/MouseUpCheckBox.h"
#include "shell/RemarksPage.h"
#include "shell/ModulePane.h"
#include "shell/SchemaPane.h"
#include "shell/SchemaView.h"
#include "shell/Settings.h"
#include "shell/ShellNavigator.h"
#include "shell/TForm2.h"
#include "shell/TextUtilities.h"
#include "platform/qt/UserMessages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace kesta {

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), overview(std::make_unique<Overview>(*this)),
      chainOverview(std::make_unique<ChainOverview>(*this)),
      staticBookmarks(std::make_unique<StaticBookmarks>(*this)) {
    setObjectName(QStringLiteral("Form1"));
    browser = std::make_unique<ConfigurationBrowser>(*this);

    BuildControls();
    registry = std::make_unique<Registry>(Registry::Root::CurrentUser);
    browser->FillKnownConfigurations(*registry);
    settings = std::make_unique<Settings>(*this);
    associations = std::make_unique<FileAssociations>(
        *this, *registry, [this](bool ert, bool md) { ShowAssociations(ert, md); });
    utilities = std::make_unique<TextUtilities>(
        *this,
        TextUtilities::Dialogs{[this] { return FindDialog1.get(); }, [this] { return PrintDialog1.get(); },
                               [this] { return SaveDialog1.get(); }, [this] { utilities->FindNext(); }});
    ConnectMenus();
}

TForm1::~TForm1() {
    DestroyOverviewPanel();
    settings.reset(); // it watches the application's events
    // Tree rows point at the records of the configuration: empty the tree first.
    if (browser) browser->ClearTree();
    browser.reset();
    registry.reset();
}

// The first page's handlers; the other pages connect theirs when they are
// made (ModulePaneBuilt, PaneBuilt, BuildOptionsPage).
void TForm1::ConnectHandlers() {
    const auto showPage = [this](QWidget* page) { return [this, page] { ShowPage(page); }; };
    connect(BitBtn9, &QPushButton::clicked, this, showPage(TabSheet6));
    connect(BitBtn27, &QPushButton::clicked, this, showPage(TabSheet6));
    connect(BitBtn13, &QPushButton::clicked, this, [] { QCoreApplication::exit(0); });
    connect(BitBtn10, &QPushButton::clicked, this, &TForm1::ShowAbout);
    connect(BitBtn8, &QPushButton::clicked, this, &TForm1::AnalyseGlobalModule);

    connect(Button14, &QPushButton::clicked, this, &TForm1::OpenChosenFile);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TForm1::ListBox1DblClick);
    connect(TreeView2, &QTreeView::clicked, this, [this] { browser->ShowSelectedModule(); });
    Memo3->viewport()->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Memo3->viewport()) {
            Memo3DblClick();
            return true;
        }
        // A double click on a block header lists the chain of its block.
        for (const SchemaPane* pane : {globalPane.get(), selectedPane.get()})
            if (pane->HeaderMemo() && watched == pane->HeaderMemo()->viewport()) {
                chainOverview->Show(pane->View());
                return true;
            }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Without a window manager (a bare X server, a kiosk session) the window
    // is never activated; the first showing then stands in for it.
    if (firstActivation)
        QTimer::singleShot(500, this, [this] {
            if (isVisible()) FormActivate();
        });
}

// --- window and pages ---------------------------------------------------

void TForm1::FormActivate() {
    if (!firstActivation) return;
    firstActivation = false;
    if (userOptions.splash && splash) splash->ShowSplash();
    if (commandLineFile.isEmpty()) return;
    // File names are case-sensitive here: the name as written is the file
    // asked for; its lower-cased form stands in only when it does not exist
    // (a name typed in other letters than a case-blind file system keeps).
    const QString lowered = commandLineFile.toLower();
    const QString path =
        QFileInfo::exists(commandLineFile) || !QFileInfo::exists(lowered) ? commandLineFile : lowered;
    OpenByExtension(path, path);
}

void TForm1::LoadStoredOptions() { settings->LoadSettings(); }

void TForm1::FirstStart() {
    associations->RegisterFileTypeOnFirstRun();
    associations->ReadAssociationState();
    // A settings store set aside as damaged is told once, now that every
    // store the start reads has been read.
    for (const QString& notice : Registry::TakeNotices()) ShowMessage(this, MessageKind::Information, notice);
}

void TForm1::EndOfProgram() {
    // The settings are written here, once, while all three windows exist.
    settings->SaveSettings();
    try {
        Registry::Flush();
    } catch (const RegistryError&) {
        // A store that cannot be written at the end loses this run's options;
        // the program still ends normally.
    }
}

void TForm1::ConnectOptions() {
    const auto tick = [this](QCheckBox* box, bool Options::*field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) { userOptions.*field = on; });
    };
    tick(CheckBox5, &Options::highlightGlobal);
    tick(CheckBox2, &Options::highlightSelected);
    tick(CheckBox7, &Options::hints);
    tick(CheckBox8, &Options::splash);
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int gap) { userOptions.gap = gap; });
    connect(CheckBox7, &QCheckBox::toggled, this, [this](bool on) { settings->SetHintsShown(on); });
    const auto associate = [this](QCheckBox* box, const QString& extension) {
        connect(static_cast<MouseUpCheckBox*>(box), &MouseUpCheckBox::MouseReleased, this,
                [this, box, extension] { associations->ApplyAssociation(extension, box); });
    };
    associate(CheckBox1, QStringLiteral(".ert"));
    associate(CheckBox6, QStringLiteral(".md"));
    connect(BitBtn18, &QPushButton::clicked, this, [this] { ShowPage(TabSheet3); });
}

// Pages not made yet take the options when they are made.
void TForm1::ApplyOptions(const Options& options) {
    userOptions = options;
    if (CheckBox7.IfMade()) ShowOptionsOnPage();
    settings->SetHintsShown(options.hints);
    if (globalPane->Built()) {
        SetBackground(globalPane->HeaderMemo(), options.globalHeaderBackground);
        SetBackground(globalPane->View(), options.globalSchemaBackground);
    }
    if (selectedPane->Built()) {
        SetBackground(selectedPane->HeaderMemo(), options.selectedHeaderBackground);
        SetBackground(selectedPane->View(), options.selectedSchemaBackground);
    }
}

void TForm1::ShowOptionsOnPage() {
    const Options options = userOptions;
    CheckBox7->setChecked(options.hints);
    CheckBox8->setChecked(options.splash);
    UpDown1->setValue(options.gap);
    CheckBox5->setChecked(options.highlightGlobal);
    CheckBox2->setChecked(options.highlightSelected);
    PaintColourLabel(Label3, options.selectedSchemaBackground);
    PaintColourLabel(Label4, options.globalHeaderBackground);
    PaintColourLabel(Label5, options.panelColour);
}

const QLabel* TForm1::ColourLabelOf(ColourLabel label) const {
    switch (label) {
    case ColourLabel::Schema: return Label3.IfMade();
    case ColourLabel::BlockHeader: return Label4.IfMade();
    case ColourLabel::OverviewPanel: return Label5.IfMade();
    }
    return nullptr;
}

const QWidget* TForm1::AlwaysHinted() const { return globalModule->MarkUpButton(); }

void TForm1::ShowAbout() {
    if (!splash) return;
    splash->ShowAbout();
    splash->setCursor(Qt::ArrowCursor);
    splash->show();
    splash->raise();
    splash->activateWindow();
}

QString TForm1::StatusText(int panel) const {
    return panel >= 1 && panel <= 2 ? statusPanels[panel]->text() : QString();
}

void TForm1::SetProcedureFigures(const QString& text) { procedureFigures->setText(text); }
QString TForm1::ProcedureFigures() const { return procedureFigures->text(); }

void TForm1::SetStatusText(int panel, const QString& text) {
    if (panel < 1 || panel > 2) return;
    statusPanels[panel]->setText(text);
    statusPanels[panel]->repaint();
}

// --- browsing -------------------------------------------------------------

void TForm1::OpenConfiguration(const QString& path) {
    // The reading of the modules (for search, and their check) opens the file
    // on its own thread while this one opens it for the tree.
    search->FileOpened(path, false);
    RemarksSheet->FileOpened(path);
    browser->OpenConfiguration(path);
}
bool TForm1::CheckingModules() const { return browser->CheckingModules(); }
void TForm1::OpenExternalReport(const QString& path) {
    browser->OpenExternalReport(path);
    search->FileOpened(path, true);
    RemarksSheet->FileOpened(path);
}

void TForm1::OpenByExtension(const QString& path, const QString& shownPath) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot).toLower();
    if (extension == u".md")
        OpenConfiguration(path);
    else if (extension == u".ert")
        OpenExternalReport(path);
    else
        return;
    Edit1->setText(shownPath);
}

void TForm1::OpenChosenFile() {
    OpenDialog1->selectNameFilter(OpenDialog1->nameFilters().value(0));
    if (RunDialog(*OpenDialog1) != QDialog::Accepted) return;
    const QString path = OpenDialog1->selectedFiles().value(0);
    if (!path.isEmpty()) OpenByExtension(path, path);
}

void TForm1::ListBox1DblClick() {
    const QListWidgetItem* item = ListBox1->currentItem();
    if (item) OpenConfiguration(item->text());
}

void TForm1::Memo3DblClick() { AnalyseSelectedModule(); }

// --- analysis ---------------------------------------------------------------

void TForm1::AnalyseGlobalModule() {
    globalPane->Analyse(globalModule->Text(), CurrentOptions(), globalModule->Shown());
    RemarksSheet->MarkSchema(*globalPane);
}
void TForm1::AnalyseSelectedModule() {
    selectedPane->Analyse(selectedModule->Text(), CurrentOptions(), selectedModule->Shown());
    RemarksSheet->MarkSchema(*selectedPane);
}
SchemaPane& TForm1::Schema(bool global) const {
    SchemaPane& pane = global ? *globalPane : *selectedPane;
    pane.Build();
    return pane;
}
TextView* TForm1::ModuleView(bool global) const {
    ModulePane& pane = global ? *globalModule : *selectedModule;
    pane.FillView();
    return pane.View();
}
SchemaPane* TForm1::PaneOf(const TextView* view) const {
    if (!view) return nullptr;
    if (view == globalPane->View()) return globalPane.get();
    if (view == selectedPane->View()) return selectedPane.get();
    return nullptr;
}
void TForm1::GoToPosition(TextView* view, int start, int length) {
    if (SchemaPane* pane = PaneOf(view)) return pane->GoTo(start, length);
    // Not a schema view: shown on the selected module's page, with no line.
    if (start != -1) view->SetSelection(start, length);
    view->ScrollCaret();
    ShowPage(selectedPane->Page());
    ShowStatus(view, start);
}
void TForm1::HideSchemaSelections() {
    for (const SchemaPane* pane : {globalPane.get(), selectedPane.get()})
        if (pane->View()) pane->View()->SetHideSelection(true);
}
void TForm1::ShowStatus(TextView* view, int position) {
    if (SchemaPane* pane = PaneOf(view)) return pane->ShowStatus(position);
    SetProcedureFigures(QString());
    SetStatusText(2, QString());
    SetStatusText(1, QStringLiteral("стр.0"));
}
bool TForm1::GlobalSchemaCurrent() const { return globalPane->Current(); }
void TForm1::SetGlobalSchemaCurrent(bool current) { globalPane->SetCurrent(current); }
void TForm1::RepaintStatusBar() { StatusBar1->repaint(); }
QProgressBar* TForm1::MarkupProgress() { return ProgressBar1; }
void TForm1::ShowPage(QWidget* page) { PageControl1->setCurrentWidget(page); }

bool TForm1::OpenModuleAt(const ModulePlace& place) { return search->Opener().OpenModuleAt(place); }
QWidget* TForm1::CurrentPage() const { return PageControl1->currentWidget(); }
bool TForm1::SelectModule(const ModuleAddress& address) { return browser->SelectModule(address); }
bool TForm1::SelectRecord(int32_t number) {
    if (!browser || !browser->SelectRecord(number)) return false;
    ShowPage(ChoicePage());
    return true;
}
void TForm1::ModulesChecked(const QString& path, std::shared_ptr<const std::vector<Damage>> damage) {
    if (browser) browser->ModulesChecked(path, std::move(damage));
}

// --- navigation ----------------------------------------------------------

TOKBottomDlg* TForm1::OverviewPanel() {
    // The panel attaches itself while it is made.
    if (!overviewPanel && panelOnDemand && !ownedPanel) ownedPanel = std::make_unique<TOKBottomDlg>(this);
    return overviewPanel;
}
void TForm1::ShowOverviewPanel() {
    TOKBottomDlg* panel = OverviewPanel();
    if (!panel) return;
    panel->SetPanelColour(userOptions.panelColour);
    panel->ShowPanel();
}
void TForm1::DestroyOverviewPanel() {
    panelOnDemand = false;
    ownedPanel.reset();
}
void TForm1::AddStaticBookmark(const BookM& bookmark) { staticBookmarks->Add(bookmark); }
TextView* TForm1::GlobalSchemaView() { return Schema(true).View(); }
TextView* TForm1::SelectedSchemaView() { return Schema(false).View(); }
BookmarkComboBox* TForm1::StaticBookmarkList(const TextView* view) {
    const SchemaPane* pane = PaneOf(view);
    return pane ? pane->Bookmarks() : nullptr;
}

// --- menus -------------------------------------------------------------------

// The menus of the schema views (PopupMenu1 global, PopupMenu3 selected) and
// of the module views (PopupMenu4 global, PopupMenu2 selected). The module
// views' menus act on the module view of their page.
void TForm1::ConnectMenus() {
    const auto on = [this](QAction* item, auto work) { connect(item, &QAction::triggered, this, work); };
    on(N2, [this] { overview->Before(GlobalSchemaView()); });
    on(N3, [this] { overview->After(GlobalSchemaView()); });
    on(N5, [this] { overview->Before(SelectedSchemaView()); });
    on(N6, [this] { overview->After(SelectedSchemaView()); });
    on(N7, [this] { overview->BeforeWithGlobal(); });
    on(N8, [this] { ShowOverviewPanel(); });
    on(N9, [this] { ShowOverviewPanel(); });
    on(N11, [this] { staticBookmarks->AddAtCaret(SelectedSchemaView()); });
    on(N12, [this] { staticBookmarks->AddAtCaret(GlobalSchemaView()); });
    on(N19, [this] { GlobalSchemaView()->copy(); });
    on(N18, [this] { SelectedSchemaView()->copy(); });
    for (const bool global : {true, false}) {
        on(global ? N10 : N4, [this, global] { ModuleView(global)->paste(); });
        on(global ? N15 : N1, [this, global] { ModuleView(global)->copy(); });
        on(global ? N16 : N13, [this, global] { ModuleView(global)->cut(); });
        on(global ? N17 : N14, [this, global] { ModuleView(global)->selectAll(); });
    }
}

TextView* TForm1::FindTarget() const { return utilities->FindTarget(); }

// --- metrics and comparison ---------------------------------------------

std::string TForm1::OpenConfigurationFile() const {
    const MDObTree* configuration = Configuration();
    return configuration && !configuration->objects.empty() ? configuration->fileName : std::string();
}

} // namespace kesta
