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
                               [this] { return SaveDialog1.get(); }, [this] { FindDialog1Find(); }});
    ConnectShellUtilities();
    FormCreate();
}

TForm1::~TForm1() {
    DestroyOverviewPanel();
    settings.reset(); // it watches the application's events
    // Tree rows point at the records of the configuration: empty the tree first.
    if (browser) browser->ClearTree();
    browser.reset();
    registry.reset();
}

// The first page's handlers and the menus'; the other pages connect theirs
// when they are made (ModulePaneBuilt, PaneBuilt, BuildOptionsPage).
void TForm1::ConnectHandlers() {
    connect(BitBtn9, &QPushButton::clicked, this, &TForm1::BitBtn9Click);
    connect(BitBtn27, &QPushButton::clicked, this, &TForm1::BitBtn27Click);
    connect(BitBtn13, &QPushButton::clicked, this, &TForm1::BitBtn13Click);
    connect(BitBtn10, &QPushButton::clicked, this, &TForm1::BitBtn10Click);

    connect(Button14, &QPushButton::clicked, this, &TForm1::Button14Click);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TForm1::ListBox1DblClick);
    connect(TreeView2, &QTreeView::clicked, this, &TForm1::TreeView2Click);
    Memo3->viewport()->installEventFilter(this);

    connect(BitBtn8, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    ConnectNavigation();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo3->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        Memo3DblClick();
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        const QPlainTextEdit* memo1 = Memo1.IfMade();
        const QPlainTextEdit* memo2 = Memo2.IfMade();
        if (memo1 && watched == memo1->viewport()) {
            Memo1DblClick();
            return true;
        }
        if (memo2 && watched == memo2->viewport()) {
            Memo2DblClick();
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

void TForm1::closeEvent(QCloseEvent* event) { QMainWindow::closeEvent(event); }

// --- window and pages ---------------------------------------------------

void TForm1::FormCreate() {
    // Inside panel 0 at left 2, top 2, as wide as the panel.
    auto* inside = new QHBoxLayout(statusPanels[0]);
    inside->setContentsMargins(2, 2, 0, 2);
    inside->addWidget(ProgressBar1);
}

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
}

// Pages not made yet take the options when they are made.
void TForm1::ApplyOptions(const Options& options) {
    userOptions = options;
    if (CheckBox7.IfMade()) ShowOptionsOnPage();
    settings->SetHintsShown(options.hints);
    if (globalPane->Built()) {
        SetBackground(Memo1, options.globalHeaderBackground);
        SetBackground(RichEdit1, options.globalSchemaBackground);
    }
    if (selectedPane->Built()) {
        SetBackground(Memo2, options.selectedHeaderBackground);
        SetBackground(RichEdit5, options.selectedSchemaBackground);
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

void TForm1::BitBtn9Click() { PageControl1->setCurrentWidget(TabSheet6); }
void TForm1::BitBtn27Click() { PageControl1->setCurrentWidget(TabSheet6); }
void TForm1::BitBtn18Click() { PageControl1->setCurrentWidget(TabSheet3); }
void TForm1::BitBtn23Click() { PageControl1->setCurrentWidget(TabSheet3); }
void TForm1::BitBtn24Click() { PageControl1->setCurrentWidget(TabSheet3); }
void TForm1::BitBtn25Click() { PageControl1->setCurrentWidget(TabSheet3); }
void TForm1::BitBtn26Click() { PageControl1->setCurrentWidget(TabSheet3); }

void TForm1::BitBtn13Click() { QCoreApplication::exit(0); }

void TForm1::BitBtn10Click() {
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
    browser->OpenConfiguration(path);
}
bool TForm1::CheckingModules() const { return browser->CheckingModules(); }
void TForm1::OpenExternalReport(const QString& path) {
    browser->OpenExternalReport(path);
    search->FileOpened(path, true);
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

void TForm1::Button14Click() {
    OpenDialog1->selectNameFilter(OpenDialog1->nameFilters().value(0));
    if (RunDialog(*OpenDialog1) != QDialog::Accepted) return;
    const QString path = OpenDialog1->selectedFiles().value(0);
    if (!path.isEmpty()) OpenByExtension(path, path);
}

void TForm1::ListBox1DblClick() {
    const QListWidgetItem* item = ListBox1->currentItem();
    if (item) OpenConfiguration(item->text());
}

void TForm1::TreeView2Click() { browser->ShowSelectedModule(); }
void TForm1::Memo3DblClick() { AnalyseSelectedModule(); }

// --- analysis ---------------------------------------------------------------

void TForm1::AnalyseGlobalModule() {
    globalPane->Analyse(globalModule->Text(), CurrentOptions(), globalModule->Shown());
}
void TForm1::AnalyseSelectedModule() {
    selectedPane->Analyse(selectedModule->Text(), CurrentOptions(), selectedModule->Shown());
}
SchemaPane* TForm1::PaneOf(const TextView* view) const {
    if (view == RichEdit1) return globalPane.get();
    if (view == RichEdit5) return selectedPane.get();
    return nullptr;
}
void TForm1::GoToPosition(TextView* view, int start, int length) {
    if (SchemaPane* pane = PaneOf(view)) return pane->GoTo(start, length);
    // Not a schema view: shown on the selected module's page, with no line.
    if (start != -1) view->SetSelection(start, length);
    view->ScrollCaret();
    PageControl1->setCurrentWidget(TabSheet5);
    ShowStatus(view, start);
}
void TForm1::HideSchemaSelections() {
    for (SchemaView* view : {RichEdit1.IfMade(), RichEdit5.IfMade()})
        if (view) view->SetHideSelection(true);
}
void TForm1::ShowStatus(TextView* view, int position) {
    if (SchemaPane* pane = PaneOf(view)) return pane->ShowStatus(position);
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
void TForm1::ModulesChecked(const QString& path, std::shared_ptr<const std::vector<Damage>> damage) {
    if (browser) browser->ModulesChecked(path, std::move(damage));
}

void TForm1::BitBtn1Click() { AnalyseGlobalModule(); }
void TForm1::BitBtn3Click() { AnalyseSelectedModule(); }
void TForm1::ComboBox1Select() { globalPane->JumpToProcedure(); }
void TForm1::ComboBox2Select() { selectedPane->JumpToProcedure(); }
void TForm1::CheckBox3Click() { globalPane->SortProcedures(); }
void TForm1::CheckBox4Click() { selectedPane->SortProcedures(); }

// --- navigation ----------------------------------------------------------

void TForm1::ConnectNavigation() {
    connect(N2, &QAction::triggered, this, &TForm1::N2Click);
    connect(N3, &QAction::triggered, this, &TForm1::N3Click);
    connect(N5, &QAction::triggered, this, &TForm1::N5Click);
    connect(N6, &QAction::triggered, this, &TForm1::N6Click);
    connect(N7, &QAction::triggered, this, &TForm1::N7Click);
    connect(N8, &QAction::triggered, this, &TForm1::N8Click);
    connect(N9, &QAction::triggered, this, &TForm1::N9Click);
    connect(N11, &QAction::triggered, this, &TForm1::N11Click);
    connect(N12, &QAction::triggered, this, &TForm1::N12Click);
}

void TForm1::N2Click() { overview->Before(RichEdit1); }
void TForm1::N3Click() { overview->After(RichEdit1); }
void TForm1::N5Click() { overview->Before(RichEdit5); }
void TForm1::N6Click() { overview->After(RichEdit5); }
void TForm1::N7Click() { overview->BeforeWithGlobal(); }
void TForm1::N8Click() {
    TOKBottomDlg* panel = OverviewPanel();
    if (!panel) return;
    panel->SetPanelColour(userOptions.panelColour);
    panel->ShowPanel();
}
TOKBottomDlg* TForm1::OverviewPanel() {
    // The panel attaches itself while it is made.
    if (!overviewPanel && panelOnDemand && !ownedPanel) ownedPanel = std::make_unique<TOKBottomDlg>(this);
    return overviewPanel;
}
void TForm1::DestroyOverviewPanel() {
    panelOnDemand = false;
    ownedPanel.reset();
}
void TForm1::N9Click() { N8Click(); }
void TForm1::N11Click() { staticBookmarks->AddAtCaret(RichEdit5); }
void TForm1::N12Click() { staticBookmarks->AddAtCaret(RichEdit1); }
void TForm1::AddStaticBookmark(const BookM& bookmark) { staticBookmarks->Add(bookmark); }
TextView* TForm1::GlobalSchemaView() { return RichEdit1; }
TextView* TForm1::SelectedSchemaView() { return RichEdit5; }
BookmarkComboBox* TForm1::StaticBookmarkList(const TextView* view) {
    const SchemaPane* pane = PaneOf(view);
    return pane ? pane->Bookmarks() : nullptr;
}
void TForm1::ComboBox5Select() { staticBookmarks->Choose(ComboBox5, RichEdit1); }
void TForm1::ComboBox3Select() { staticBookmarks->Choose(ComboBox3, RichEdit5); }
void TForm1::BitBtn5Click() { staticBookmarks->RemoveAll(ComboBox5); }
void TForm1::BitBtn4Click() { staticBookmarks->RemoveAll(ComboBox3); }
void TForm1::BitBtn6Click() { staticBookmarks->RemoveChosen(ComboBox5); }
void TForm1::BitBtn7Click() { staticBookmarks->RemoveChosen(ComboBox3); }
void TForm1::Memo1DblClick() { chainOverview->Show(RichEdit1); }
void TForm1::Memo2DblClick() { chainOverview->Show(RichEdit5); }

// --- block headers ---------------------------------------------------------

void TForm1::RichEdit1MouseDown() { ShowStatus(RichEdit1, RichEdit1->SelStart()); }
void TForm1::RichEdit1MouseUp() { globalPane->ShowBlockHeader(); }
void TForm1::RichEdit5MouseUp() { selectedPane->ShowBlockHeader(); }

} // namespace kesta

namespace kesta {

// --- settings, file associations, text utilities ---------------------------

void TForm1::ConnectShellUtilities() {
    const struct {
        QAction* item;
        void (TForm1::*handler)();
    } items[] = {{N19, &TForm1::N19Click}, {N18, &TForm1::N18Click}, {N4, &TForm1::N4Click},
                 {N1, &TForm1::N1Click},   {N13, &TForm1::N13Click}, {N14, &TForm1::N14Click},
                 {N10, &TForm1::N10Click}, {N15, &TForm1::N15Click}, {N16, &TForm1::N16Click},
                 {N17, &TForm1::N17Click}};
    for (const auto& i : items) connect(i.item, &QAction::triggered, this, i.handler);
}

void TForm1::Label3Click() { settings->Label3Click(); }
void TForm1::Label4Click() { settings->Label4Click(); }
void TForm1::Label5Click() { settings->Label5Click(); }
void TForm1::CheckBox7Click() { settings->CheckBox7Click(); }
void TForm1::CheckBox1MouseUp() { associations->ApplyAssociation(QStringLiteral(".ert"), CheckBox1); }
void TForm1::CheckBox6MouseUp() { associations->ApplyAssociation(QStringLiteral(".md"), CheckBox6); }

void TForm1::BitBtn19Click() { utilities->OpenFind(RichEdit5); }
void TForm1::BitBtn20Click() { utilities->OpenFind(RichEdit1); }
void TForm1::BitBtn21Click() { utilities->OpenFind(RichEdit4); }
void TForm1::BitBtn22Click() { utilities->OpenFind(RichEdit2); }
void TForm1::FindDialog1Find() { utilities->FindNext(); }
TextView* TForm1::FindTarget() const { return utilities->FindTarget(); }
void TForm1::BitBtn12Click() { utilities->Print(RichEdit5); }
void TForm1::BitBtn14Click() { utilities->Print(RichEdit1); }
void TForm1::BitBtn11Click() { utilities->SaveAsRichText(RichEdit5); }
void TForm1::BitBtn15Click() { utilities->SaveAsRichText(RichEdit1); }

void TForm1::N19Click() { RichEdit1->copy(); }
void TForm1::N18Click() { RichEdit5->copy(); }
void TForm1::N4Click() { RichEdit4->paste(); }
void TForm1::N1Click() { RichEdit4->copy(); }
void TForm1::N13Click() { RichEdit4->cut(); }
void TForm1::N14Click() { RichEdit4->selectAll(); }
// The page control's menu always acts on the global module's text.
void TForm1::N10Click() { RichEdit2->paste(); }
void TForm1::N15Click() { RichEdit2->copy(); }
void TForm1::N16Click() { RichEdit2->cut(); }
void TForm1::N17Click() { RichEdit2->selectAll(); }

// --- metrics and comparison ---------------------------------------------

std::string TForm1::OpenConfigurationFile() const {
    const MDObTree* configuration = Configuration();
    return configuration && !configuration->objects.empty() ? configuration->fileName : std::string();
}

} // namespace kesta
