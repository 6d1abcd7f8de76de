// The main window: six pages (choice, the two module texts, the two schemas,
// options), the status bar and the state the rest of the program shares.
//
// Every control carries its form name as its objectName (RichEdit1,
// ComboBox5, BitBtn13, menu items N1 to N19 as QActions), so tests and
// scripts find them. Handlers are named after control and event and stay
// short: the work is done by SchemaAnalysis (module analysis, schema view
// operations, block headers) and ConfigurationBrowser (opening files, the
// metadata tree, the known-configurations list).
//
// Positions passed to and from the schema operations count characters of
// the view's text with a line break (CR LF) counting as two.
#pragma once

#include "markup/CodCursor.h"
#include "platform/qt/Registry.h"
#include "shell/AnalysisHost.h"
#include "shell/SchemaView.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>

#include <cstdint>
#include <memory>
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
class FindDialog;
class MDObTree;
class Overview;
class SchemaAnalysis;
class StaticBookmarks;
class SchemaView;
class Settings;
class TextUtilities;
class TextView;

class TForm1 : public QMainWindow, public AnalysisHost {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The first command-line argument, opened at the first activation.
    void SetCommandLineFile(const QString& argument) { commandLineFile = argument; }
    // The end of the program, while all three windows still exist.
    void EndOfProgram();

    // Settings, file associations and the text utilities (Settings,
    // FileAssociations, TextUtilities do the work).
    void Label3Click();
    void Label4Click();
    void Label5Click();
    void CheckBox7Click();
    void CheckBox1Click() {}
    void CheckBox6Click() {}
    void CheckBox1MouseUp();
    void CheckBox6MouseUp();
    void BitBtn19Click();
    void BitBtn20Click();
    void BitBtn21Click();
    void BitBtn22Click();
    void FindDialog1Find();
    void BitBtn12Click();
    void BitBtn14Click();
    void BitBtn11Click();
    void BitBtn15Click();
    void N19Click();
    void N18Click();
    void N4Click();
    void N1Click();
    void N13Click();
    void N14Click();
    void N10Click();
    void N15Click();
    void N16Click();
    void N17Click();

    // Window and page handlers.
    void FormCreate();
    void FormActivate();
    void FormClose();
    void BitBtn9Click();
    void BitBtn27Click();
    void BitBtn18Click();
    void BitBtn23Click();
    void BitBtn24Click();
    void BitBtn25Click();
    void BitBtn26Click();
    void BitBtn13Click();
    void BitBtn10Click();

    // Browsing.
    void OpenConfiguration(const QString& path);
    void OpenExternalReport(const QString& path);
    // Opens `path` by its extension (".md" configuration, ".ert" external
    // report, letter case ignored) and shows `shownPath` in Edit1; any other
    // extension does nothing.
    void OpenByExtension(const QString& path, const QString& shownPath);
    void Button14Click();
    void ListBox1DblClick();
    void TreeView2Click();
    void Memo3DblClick();

    // Module analysis and the schema views.
    void AnalyseGlobalModule();
    void AnalyseSelectedModule();
    void RenderSchema(CodCursor& engine, TextView* view, QProgressBar* bar, bool highlight);
    void FillProcedureList(CodCursor& engine, BookmarkComboBox* list, TextView* view,
                           std::vector<BkMk>& kept);
    void KeepLineMap(CodCursor& engine, std::vector<int>& kept);
    int LineOfPosition(TextView* view, int position) const;
    int LineStart(TextView* view, int line) const;
    int CaretColumn(TextView* view) const;
    void GoToPosition(TextView* view, int start, int length);
    void HideSchemaSelections();
    void ShowStatus(TextView* view, int position);
    void BitBtn1Click();
    void BitBtn3Click();
    void ComboBox1Select();
    void ComboBox2Select();
    void CheckBox3Click();
    void CheckBox4Click();

    // Block headers.
    void ShowBlockHeader(TextView* view, QPlainTextEdit* memo);
    void RichEdit1MouseDown();
    void RichEdit1MouseUp();
    void RichEdit5MouseDown();
    void RichEdit5MouseUp();

    // Navigation: overviews, the overview panel, static bookmarks and the
    // condition chains (the work is done in navigation/).
    void N2Click();
    void N3Click();
    void N5Click();
    void N6Click();
    void N7Click();
    void N8Click();
    void N9Click();
    void N11Click();
    void N12Click();
    void AddStaticBookmark(const BookM& bookmark);
    void ComboBox5Select();
    void ComboBox3Select();
    void BitBtn5Click();
    void BitBtn4Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void Memo1DblClick();
    void Memo2DblClick();

    // The metrics and comparison pages (MetricsPage, ComparisonView).
    std::string OpenConfigurationFile() const override;
    void OpenModuleSchemaAt(const std::string& address, int line0, int column0, int length) override;
    QWidget* MetricsSheet = nullptr;    // "Метрики"
    QWidget* ComparisonSheet = nullptr; // "Сравнение"
    QPushButton* CompareButton = nullptr;

    // Status bar panels 1 and 2 (panel 0 holds the progress bar).
    QString StatusText(int panel) const;
    void SetStatusText(int panel, const QString& text);

    // Controls, by page.
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet3 = nullptr; // "Выбор"
    QWidget* TabSheet1 = nullptr; // "глобальный модуль"
    QWidget* TabSheet4 = nullptr; // "выбранный модуль"
    QWidget* TabSheet2 = nullptr; // "схема глобального модуля"
    QWidget* TabSheet5 = nullptr; // "схема выбранного модуля"
    QWidget* TabSheet6 = nullptr; // "Опции"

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

    TextView* RichEdit2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn22 = nullptr;
    QPushButton* BitBtn26 = nullptr;

    TextView* RichEdit4 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn21 = nullptr;
    QPushButton* BitBtn25 = nullptr;

    QPlainTextEdit* Memo1 = nullptr;
    BookmarkComboBox* ComboBox5 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QPushButton* BitBtn6 = nullptr;
    SchemaView* RichEdit1 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    BookmarkComboBox* ComboBox1 = nullptr;
    QPushButton* BitBtn20 = nullptr;
    QPushButton* BitBtn14 = nullptr;
    QPushButton* BitBtn15 = nullptr;
    QPushButton* BitBtn24 = nullptr;

    QPlainTextEdit* Memo2 = nullptr;
    BookmarkComboBox* ComboBox3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn7 = nullptr;
    SchemaView* RichEdit5 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    BookmarkComboBox* ComboBox2 = nullptr;
    QPushButton* BitBtn19 = nullptr;
    QPushButton* BitBtn12 = nullptr;
    QPushButton* BitBtn11 = nullptr;
    QPushButton* BitBtn23 = nullptr;

    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox6 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QSpinBox* UpDown1 = nullptr;
    QCheckBox* CheckBox7 = nullptr;
    QCheckBox* CheckBox8 = nullptr;
    QPushButton* BitBtn18 = nullptr;
    QPlainTextEdit* Memo5 = nullptr;

    QStatusBar* StatusBar1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    QPrintDialog* PrintDialog1 = nullptr;
    FindDialog* FindDialog1 = nullptr;
    QColorDialog* ColorDialog1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QMenu* PopupMenu4 = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr, *N4 = nullptr, *N5 = nullptr,
            *N6 = nullptr, *N7 = nullptr, *N8 = nullptr, *N9 = nullptr, *N10 = nullptr,
            *N11 = nullptr, *N12 = nullptr, *N13 = nullptr, *N14 = nullptr, *N15 = nullptr,
            *N16 = nullptr, *N17 = nullptr, *N18 = nullptr, *N19 = nullptr;
    QList<QIcon> ImageList2; // metadata tree nodes, by the tree builder's image numbers
    QList<QIcon> ImageList3; // overview menu items

    // State.
    bool firstActivation = true;
    bool globalSchemaReady = false;
    int32_t panelColour = 0;
    TextView* findTarget = nullptr;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<MDObTree> configuration; // the open configuration, if any
    std::vector<BkMk> globalProcedures;
    std::vector<BkMk> selectedProcedures;
    std::vector<int> globalLineMap;
    std::vector<int> selectedLineMap;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildChoicePage();
    QWidget* BuildModulePage(bool global);
    QWidget* BuildSchemaPage(bool global);
    QWidget* BuildOptionsPage();
    void BuildStatusBar();
    void BuildMenus();
    void ConnectHandlers();

    QString commandLineFile;
    void ConnectShellUtilities();
    std::unique_ptr<Settings> settings;
    std::unique_ptr<FileAssociations> associations;
    std::unique_ptr<TextUtilities> utilities;
    QLabel* statusPanels[3] = {};
    std::unique_ptr<SchemaAnalysis> analysis;
    std::unique_ptr<ConfigurationBrowser> browser;

    void ConnectNavigation();
    std::unique_ptr<Overview> overview;
    std::unique_ptr<ChainOverview> chainOverview;
    std::unique_ptr<StaticBookmarks> staticBookmarks;
};

// The main window of the program; null before it is created and after it is
// destroyed.
extern TForm1* Form1;

} // namespace kesta
