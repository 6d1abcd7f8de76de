// The main window: six pages (choice, the two module texts, the two schemas,
// options) and the status bar. The two schema pages are SchemaPanes, the two
// module pages ModulePanes; the choice and options pages, the status bar and
// the menus are built in MainWindowPages.cpp. Built by StartProgram, which
// also loads the options and asks the first-start questions.
//
// Every control carries its form name as its objectName (RichEdit1,
// ComboBox5, BitBtn13, menu items N1 to N19 as QActions), so tests and
// scripts find them (Control). The window holds the controls of its own
// pages (the choice and options pages, the status bar, menus and dialogs);
// the panes hold theirs and are reached for them. The window wires controls
// to the work and delegates it: to the panes (markup, status, places, block
// headers), to ConfigurationBrowser (opening files, the metadata tree, the
// known-configurations list), to navigation/ (overviews, bookmarks), which
// reaches the window through NavigationHost, and to Settings, which reaches
// it through SettingsWindow.
//
// Positions passed to and from the schema operations count characters of
// the view's text with a line break (CR LF) counting as two.
#pragma once

#include "markup/CodCursor.h"
#include "navigation/NavigationHost.h"
#include "shell/Options.h"
#include "shell/SchemaPane.h"
#include "platform/qt/Registry.h"
#include "shell/AnalysisHost.h"
#include "shell/OnDemand.h"
#include "shell/SchemaView.h"
#include "shell/ConfigurationBrowser.h"
#include "shell/Settings.h"
#include "shell/ShellNavigator.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QColorDialog;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPrintDialog;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QTreeView;

namespace kesta {

class BookM;
class BookmarkComboBox;
class ChainOverview;
class ConfigurationBrowser;
class FileAssociations;
class ComparisonView;
class FindDialog;
class MDObTree;
class MetricsPage;
class RemarksPage;
class Overview;
class StaticBookmarks;
class SchemaView;
class TextUtilities;
class TextView;
class WindowSearch;

class TForm2;
class TOKBottomDlg;

class ModulePane;
struct ModuleAddress;
struct ModulePlace;
struct ModuleText;

class TForm1 : public QMainWindow,
               public NavigationHost,
               public SchemaPaneHost,
               public AnalysisHost,
               public ModuleWindow,
               public BrowserWindow,
               public SettingsWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The first command-line argument, opened at the first activation.
    void SetCommandLineFile(const QString& argument) { commandLineFile = argument; }
    // The options as the options page and the colours now stand.
    const Options& CurrentOptions() const override { return userOptions; }
    // Shows `options` on the options page, the views and the memos.
    void ApplyOptions(const Options& options) override;

    // The options kept in the settings store (LoadOptions), shown.
    void LoadStoredOptions();
    // The questions of a first start (file associations), the association
    // boxes ticked by the store, and a notice for a store set aside as damaged.
    void FirstStart();

    // The splash and about window (TForm2) this window shows; null for none.
    void AttachSplash(TForm2* window) { splash = window; }
    // The end of the program, while all three windows still exist.
    void EndOfProgram();
    // The first activation: the splash, then the command-line file.
    void FormActivate();

    // Browsing.
    void OpenConfiguration(const QString& path);
    void OpenExternalReport(const QString& path);
    // Opens `path` by its extension (".md" configuration, ".ert" external
    // report, letter case ignored) and shows `shownPath` in Edit1; any other
    // extension does nothing.
    void OpenByExtension(const QString& path, const QString& shownPath);
    // The configuration double-clicked in the known-configurations list.
    void ListBox1DblClick();
    // The module previewed on the choice page, double-clicked: marked up.
    void Memo3DblClick();

    // Module analysis and the schema views.
    void AnalyseGlobalModule() override;
    void AnalyseSelectedModule() override;
    // The global module (RichEdit2) or the module clicked in the tree
    // (RichEdit4), put in its view when the view's page is shown or the view
    // is used.
    void SetModuleText(bool global, ModuleText module) override;
    // The one way to open a place of a module (PlaceOpener): its schema is
    // shown, marked up first when its pane does not show it, and the place
    // selected there, as search, definitions, usages, the visited places,
    // the metrics and the damage notice do.
    bool OpenModuleAt(const ModulePlace& place) override;

    // The two schema panes.
    SchemaPane& GlobalPane() const override { return *globalPane; }
    SchemaPane& SelectedPane() const override { return *selectedPane; }

    // ModuleWindow: the module pages and the choice page for the navigator.
    ModulePane& GlobalModulePane() const override { return *globalModule; }
    ModulePane& SelectedModulePane() const override { return *selectedModule; }
    QWidget* ChoicePage() const override { return TabSheet3; }
    TextView* ModulePreview() const override { return Memo3; }
    QWidget* CurrentPage() const override;
    QStatusBar* WindowStatusBar() const override { return StatusBar1; }
    bool ConfigurationOpen() const override { return Configuration() != nullptr; }
    bool SelectModule(const ModuleAddress& address) override;
    bool SelectRecord(int32_t number) override;
    void ModulesChecked(const QString& path, std::shared_ptr<const std::vector<Damage>> damage) override;
    void WatchTextViews(QObject* watcher) override;
    // Whether the global schema is that of the open configuration's global module.
    void SetGlobalSchemaCurrent(bool current) override;
    void GoToPosition(TextView* view, int start, int length) override;
    void HideSchemaSelections() override;
    // The status bar for `position` of a schema view (its pane tells the
    // line and procedure); for any other view, line 0 and no procedure.
    void ShowStatus(TextView* view, int position);
    void AddStaticBookmark(const BookM& bookmark) override;

    // NavigationHost.
    QWidget* HostWindow() override { return this; }
    TextView* GlobalSchemaView() override;
    TextView* SelectedSchemaView() override;
    bool GlobalSchemaCurrent() const override;
    int32_t OverviewPanelColour() const override { return userOptions.panelColour; }
    TOKBottomDlg* OverviewPanel() override;
    void AttachOverviewPanel(TOKBottomDlg* panel) override { overviewPanel = panel; }
    // The window makes its own overview panel at the first use and owns it.
    void MakeOverviewPanelOnDemand() { panelOnDemand = true; }
    // Destroys the panel the window made, if it did; no panel is made after.
    void DestroyOverviewPanel();
    BookmarkComboBox* StaticBookmarkList(const TextView* view) override;

    // The metrics and comparison pages (MetricsPage, ComparisonView).
    std::string OpenConfigurationFile() const override;

    // Status bar panels 1 and 2 (panel 0 holds the progress bar).
    QString StatusText(int panel) const override;
    void SetStatusText(int panel, const QString& text) override;
    void SetProcedureFigures(const QString& text) override;
    QString ProcedureFigures() const;
    // SchemaPaneHost.
    void RepaintStatusBar() override;
    QProgressBar* MarkupProgress() override;
    void ShowPage(QWidget* page) override;

    // State that has no control, for tests and scripts.
    int32_t PanelColour() const { return userOptions.panelColour; }
    void SetPanelColour(int32_t colour) { userOptions.panelColour = colour; }
    const Registry& Store() const { return *registry; }
    const MDObTree* Configuration() const { return browser ? browser->Configuration() : nullptr; }
    // Whether the modules of the configuration opened last are still being
    // checked (off the window's thread, after the tree is shown).
    bool CheckingModules() const;
    TextView* FindTarget() const;
    // The metadata tree's pictures, by the tree builder's image numbers.
    const QList<QIcon>& TreeImages() const { return ImageList2; }
    // The next activation counts as the first (the splash, the command-line file).
    void ExpectFirstActivation() { firstActivation = true; }
    // The control named `name` that is a `type` (RichEdit4, ComboBox1,
    // OpenDialog1...), its page or dialog made first when it has not been;
    // null for none. A page made here stays hidden until it is shown.
    QObject* Control(const QString& name, const QMetaObject& type = QObject::staticMetaObject);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // SettingsWindow.
    QMainWindow& PlacedWindow() override { return *this; }
    Registry& SettingsStore() override { return *registry; }
    QColorDialog& ColourDialog() override { return *ColorDialog1; }
    const QLabel* ColourLabelOf(ColourLabel label) const override;
    const QWidget* AlwaysHinted() const override;

    // The pane of `global`'s schema, its controls made.
    SchemaPane& Schema(bool global) const;
    // The view of `global`'s module, made and given the text waiting for it.
    TextView* ModuleView(bool global) const;
    // The pane whose view `view` is; null for any other view.
    SchemaPane* PaneOf(const TextView* view) const;

    // The window's own controls, by page; each carries its member's name
    // as its object name. The panes' pages are theirs.
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet3 = nullptr;              // "Выбор"
    QWidget* TabSheet6 = nullptr;              // "Опции"
    MetricsPage* MetricsSheet = nullptr;       // "Метрики"
    ComparisonView* ComparisonSheet = nullptr; // "Сравнение"
    RemarksPage* RemarksSheet = nullptr;       // "Замечания"
    QPushButton* CompareButton = nullptr;

    QTreeView* TreeView2 = nullptr;
    TextView* Memo3 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* Button14 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn8 = nullptr;
    QPushButton* BitBtn27 = nullptr;
    QPushButton* BitBtn13 = nullptr;
    QPushButton* BitBtn9 = nullptr;
    QPushButton* BitBtn10 = nullptr;

    OnDemand<QCheckBox> CheckBox2{[this] { BuildOptionsPage(); }};
    OnDemand<QCheckBox> CheckBox5{[this] { BuildOptionsPage(); }};
    OnDemand<QCheckBox> CheckBox1{[this] { BuildOptionsPage(); }};
    OnDemand<QCheckBox> CheckBox6{[this] { BuildOptionsPage(); }};
    OnDemand<QGroupBox> GroupBox1{[this] { BuildOptionsPage(); }};
    OnDemand<QLabel> Label3{[this] { BuildOptionsPage(); }};
    OnDemand<QLabel> Label4{[this] { BuildOptionsPage(); }};
    OnDemand<QLabel> Label5{[this] { BuildOptionsPage(); }};
    OnDemand<QGroupBox> GroupBox2{[this] { BuildOptionsPage(); }};
    OnDemand<QLineEdit> Edit3{[this] { BuildOptionsPage(); }};
    OnDemand<QSpinBox> UpDown1{[this] { BuildOptionsPage(); }};
    OnDemand<QCheckBox> CheckBox7{[this] { BuildOptionsPage(); }};
    OnDemand<QCheckBox> CheckBox8{[this] { BuildOptionsPage(); }};
    OnDemand<QPushButton> BitBtn18{[this] { BuildOptionsPage(); }};
    OnDemand<QPlainTextEdit> Memo5{[this] { BuildOptionsPage(); }};

    QStatusBar* StatusBar1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    OnDemand<QFileDialog> OpenDialog1{[this] { MakeOpenDialog(); }};
    OnDemand<QFileDialog> SaveDialog1{[this] { MakeSaveDialog(); }};
    OnDemand<QPrintDialog> PrintDialog1{[this] { MakePrintDialog(); }};
    OnDemand<FindDialog> FindDialog1{[this] { MakeFindDialog(); }};
    OnDemand<QColorDialog> ColorDialog1{[this] { MakeColourDialog(); }};
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QMenu* PopupMenu4 = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr, *N4 = nullptr, *N5 = nullptr, *N6 = nullptr,
            *N7 = nullptr, *N8 = nullptr, *N9 = nullptr, *N10 = nullptr, *N11 = nullptr, *N12 = nullptr,
            *N13 = nullptr, *N14 = nullptr, *N15 = nullptr, *N16 = nullptr, *N17 = nullptr, *N18 = nullptr,
            *N19 = nullptr;
    QList<QIcon> ImageList2; // metadata tree nodes, by the tree builder's image numbers
    QList<QIcon> ImageList3; // overview menu items

    // State.
    bool firstActivation = true;
    // The options, kept as the options page and the colour labels change them.
    Options userOptions;
    std::unique_ptr<Registry> registry;
    // The association boxes' state, for an options page not yet made.
    bool ertAssociated = false;
    bool mdAssociated = false;
    // Watchers of the text views' mouse, given to views made later too.
    std::vector<QPointer<QObject>> textViewWatchers;

    void BuildControls();
    QWidget* BuildChoicePage();
    // The pages but the first are made empty at the start and filled when
    // first shown or when one of their controls is first used.
    void PageShown(QWidget* page);
    void ModulePaneBuilt(ModulePane& pane);
    void PaneBuilt(SchemaPane& pane) override;
    void BuildOptionsPage();
    void MakeOpenDialog();
    void MakeSaveDialog();
    void MakePrintDialog();
    void MakeFindDialog();
    void MakeColourDialog();
    // The association boxes, ticked when the page is there.
    void ShowAssociations(bool ert, bool md);
    void WatchTextView(const TextView* view);
    void BuildStatusBar();
    void ShowPageStatus(QWidget* page);
    void BuildMenus();
    // The choice page's controls and the menus' items, to their work.
    void ConnectHandlers();
    void ConnectMenus();
    void ConnectOptions();
    // The options page's boxes, labels and gap as userOptions stand.
    void ShowOptionsOnPage();
    // Opens a file chosen in OpenDialog1.
    void OpenChosenFile();
    // Shows the about window (TForm2).
    void ShowAbout();
    // The overview panel, in the colour of the options.
    void ShowOverviewPanel();

    QString commandLineFile;
    TForm2* splash = nullptr;
    TOKBottomDlg* overviewPanel = nullptr;
    bool panelOnDemand = false;
    std::unique_ptr<TOKBottomDlg> ownedPanel;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<FileAssociations> associations;
    std::unique_ptr<TextUtilities> utilities;
    QLabel* statusPanels[3] = {};
    QLabel* procedureFigures = nullptr; // beside the panels, on the module pages
    std::unique_ptr<ModulePane> globalModule;
    std::unique_ptr<ModulePane> selectedModule;
    std::unique_ptr<SchemaPane> globalPane;
    std::unique_ptr<SchemaPane> selectedPane;
    std::unique_ptr<ConfigurationBrowser> browser;

    std::unique_ptr<Overview> overview;
    std::unique_ptr<ChainOverview> chainOverview;
    std::unique_ptr<StaticBookmarks> staticBookmarks;

    // Search in all texts, definitions, usages (the page "Поиск").
    std::unique_ptr<WindowSearch> search;
};

} // namespace kesta
