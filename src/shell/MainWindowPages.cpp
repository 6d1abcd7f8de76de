// The construction of the main window's controls: the choice and options
// pages, the status bar, the menus and dialogs; the panes build their own pages.
#include "shell/TForm1.h"
#include "shell/WindowPlacement.h"
#include "shell/ShellNavigator.h"
#include "shell/ComparisonView.h"
#include "shell/MetricsPage.h"
#include "shell/RemarksPage.h"
#include "shell/SearchPage.h"

#include <QPointer>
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
#include "shell/TForm2.h"
#include "shell/TextUtilities.h"
#include "platform/qt/UserMessages.h"

#include <QAction>
#include <QColorDialog>
#include <QPrintDialog>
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
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace kesta {
namespace {

const QString kHelpText =
    QStringLiteral("KESTA - программа для просмотра программного кода системы 1С:Предприятие 7.7 "
                   "с дополнительными функциями анализа. Ее отличительные черты - разметка кода и "
                   "поиск и навигация по ссылкам.\n\n"
                   "Краткая инструкция.\n\n"
                   "1. На стартовой странице выводится список файлов конфигураций. Двойной щелчок "
                   "открывает конфигурацию в виде дерева, щелчок по модулю показывает его текст, "
                   "двойной щелчок по тексту открывает модуль для анализа на странице \"Схема "
                   "выбранного модуля\". Там каждая строка снабжена префиксом из меток условий и "
                   "циклов, в которые она вложена; щелчок внутри префикса показывает заголовок блока "
                   "над схемой.\n\n"
                   "2. Закладки бывают двух видов. Панель обзора показывает вхождения выделенного "
                   "фрагмента (по желанию и в глобальном модуле); ее кнопки ОСТАТЬСЯ и ВЕРНУТЬСЯ "
                   "оставляют курсор на выбранном месте или возвращают его назад. Статические "
                   "закладки над схемой пользователь заполняет сам.\n\n"
                   "3. Внешние отчеты открываются со стартовой страницы кнопкой \"Открыть\"; на "
                   "странице опций программу можно связать с файлами .ERT и .MD.");

} // namespace

void TForm1::BuildControls() {
    setWindowTitle(QStringLiteral("Кеста Мирвенталей v.2.0.0.14"));
    setFont(FormFont(11));
    SetBackground(this, colour::kWindow);
    setMinimumSize(750, 500);

    ImageList2 = DrawTreeImages();
    ImageList3 = DrawOverviewImages();

    PageControl1 = Named(new QTabWidget(this), u"PageControl1");
    // Six tabs side by side within the design width.
    PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 7px; }"));
    PageControl1->setUsesScrollButtons(false);
    globalModule =
        std::make_unique<ModulePane>(ModulePane::Kind::Global, [this] { ModulePaneBuilt(*globalModule); });
    selectedModule = std::make_unique<ModulePane>(ModulePane::Kind::Selected,
                                                  [this] { ModulePaneBuilt(*selectedModule); });
    globalPane = std::make_unique<SchemaPane>(SchemaPane::Kind::Global, *this);
    selectedPane = std::make_unique<SchemaPane>(SchemaPane::Kind::Selected, *this);
    TabSheet6 = Named(new QWidget, u"TabSheet6");
    SetBackground(TabSheet6, colour::kWindow);
    PageControl1->addTab(TabSheet3 = BuildChoicePage(), QStringLiteral("Выбор"));
    PageControl1->addTab(globalModule->Page(), QStringLiteral("глобальный модуль"));
    PageControl1->addTab(selectedModule->Page(), QStringLiteral("выбранный модуль"));
    PageControl1->addTab(globalPane->Page(), QStringLiteral("схема глобального модуля"));
    PageControl1->addTab(selectedPane->Page(), QStringLiteral("схема выбранного модуля"));
    PageControl1->addTab(TabSheet6, QStringLiteral("Опции"));
    auto* tree = static_cast<CaptionTreeModel*>(TreeView2->model());
    PageControl1->addTab(MetricsSheet = new MetricsPage(*this, *tree), QStringLiteral("Метрики"));
    PageControl1->addTab(ComparisonSheet = new ComparisonView(*this, *tree, *CompareButton),
                         QStringLiteral("Сравнение"));
    PageControl1->setUsesScrollButtons(true); // nine tabs no longer fit the design width
    PageControl1->setCurrentWidget(TabSheet3);
    setCentralWidget(PageControl1);

    BuildStatusBar();
    BuildMenus();
    search = std::make_unique<WindowSearch>(*this);
    PageControl1->insertTab(PageControl1->indexOf(selectedPane->Page()) + 1, search->Page(),
                            QStringLiteral("Поиск"));
    RemarksSheet = new RemarksPage(search->Search(), search->Opener(), this, StatusBar1);
    RemarksSheet->SetSchemaPanes({globalPane.get(), selectedPane.get()});
    PageControl1->insertTab(PageControl1->indexOf(search->Page()) + 1, RemarksSheet,
                            QStringLiteral("Замечания"));

    ConnectHandlers();
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this] { PageShown(PageControl1->currentWidget()); });
    ShowPageStatus(PageControl1->currentWidget());
    PlaceWindow(*this, {}); // the stored placement, if any, comes with the options
}

void TForm1::PageShown(QWidget* page) {
    for (ModulePane* pane : {globalModule.get(), selectedModule.get()})
        if (page == pane->Page()) pane->FillView(); // made, and given the text waiting for it
    for (SchemaPane* pane : {globalPane.get(), selectedPane.get()})
        if (page == pane->Page()) pane->Build();
    if (page == TabSheet6) BuildOptionsPage();
    ShowPageStatus(page);
}

// The three panels tell of the module pages and the start page; the search
// page has its counts, the metrics, remarks and comparison pages their lines
// above their lists. The index's progress is the open file's, shown on any page.
void TForm1::ShowPageStatus(QWidget* page) {
    const bool searchPage = page == search->Page();
    const bool ownStatus =
        searchPage || page == MetricsSheet || page == ComparisonSheet || page == RemarksSheet;
    for (QLabel* panel : statusPanels) panel->setVisible(!ownStatus);
    procedureFigures->setVisible(!ownStatus);
    search->Search().SetCountsVisible(searchPage);
}

QObject* TForm1::Control(const QString& name, const QMetaObject& type) {
    const auto find = [&]() -> QObject* {
        for (QObject* found : findChildren<QObject*>(name))
            if (found->metaObject()->inherits(&type)) return found;
        return nullptr;
    };
    // A module view asked for is given the text waiting for it.
    if (name == u"RichEdit2" && globalModule->Built()) globalModule->FillView();
    if (name == u"RichEdit4" && selectedModule->Built()) selectedModule->FillView();
    if (QObject* found = find()) return found;
    const std::function<void()> makers[] = {
        [this] { globalModule->FillView(); }, [this] { selectedModule->FillView(); },
        [this] { globalPane->Build(); },      [this] { selectedPane->Build(); },
        [this] { BuildOptionsPage(); },       [this] { OpenDialog1.get(); },
        [this] { SaveDialog1.get(); },        [this] { PrintDialog1.get(); },
        [this] { FindDialog1.get(); },        [this] { ColorDialog1.get(); },
        [this] { MetricsSheet->Build(); },    [this] { ComparisonSheet->Build(); },
        [this] { search->BuildPage(); },      [this] { RemarksSheet->Build(); }};
    for (const auto& make : makers) {
        make();
        if (QObject* found = find()) return found;
    }
    return nullptr;
}

void TForm1::MakeOpenDialog() {
    OpenDialog1 = Named(new QFileDialog(this), u"OpenDialog1");
    OpenDialog1->setNameFilters({QStringLiteral("Файлы 1С (*.md *.ert)"),
                                 QStringLiteral("Внешние отчеты 1С (*.ert)"),
                                 QStringLiteral("Файлы конфигурации 1С (*.md)")});
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setOption(QFileDialog::ReadOnly, true);
    OpenDialog1->setFilter(OpenDialog1->filter() | QDir::Hidden);
}

void TForm1::MakeSaveDialog() {
    SaveDialog1 = Named(new QFileDialog(this), u"SaveDialog1");
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setDefaultSuffix(QStringLiteral("rtf"));
    SaveDialog1->setNameFilter(QStringLiteral("Rich Edit Format (*.rtf)"));
}

void TForm1::MakeColourDialog() { ColorDialog1 = Named(new QColorDialog(this), u"ColorDialog1"); }
void TForm1::MakePrintDialog() { PrintDialog1 = utilities->MakePrintDialog(); }
void TForm1::MakeFindDialog() { FindDialog1 = utilities->MakeFindDialog(); }

QWidget* TForm1::BuildChoicePage() {
    auto* page = Named(new QWidget, u"TabSheet3");
    SetBackground(page, colour::kWindow);

    TreeView2 = Named(new QTreeView(page), u"TreeView2");
    TreeView2->setModel(new CaptionTreeModel(ImageList2, TreeView2));
    TreeView2->setHeaderHidden(true);
    TreeView2->setUniformRowHeights(true);
    // A caption wider than the view is shown whole: the column takes the
    // width of the widest expanded row (all of them, not a sample) and the
    // view scrolls sideways.
    TreeView2->setTextElideMode(Qt::ElideNone);
    TreeView2->header()->setStretchLastSection(false);
    TreeView2->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    TreeView2->header()->setResizeContentsPrecision(-1);
    TreeView2->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    TreeView2->setMinimumWidth(120);
    TreeView2->setIndentation(19);
    TreeView2->setFont(FormFont(11, true));
    TreeView2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView2->setToolTip(QStringLiteral("Выберите интересующий модуль для изучения"));
    SetBackground(TreeView2, colour::kBeige);

    Memo3 = Named(new TextView(page), u"Memo3");
    Memo3->setReadOnly(true);
    Memo3->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo3->setFont(ArialFont(13));
    SetBackground(Memo3, colour::kBeige);

    ListBox1 = Named(new QListWidget(page), u"ListBox1");
    ListBox1->setToolTip(QStringLiteral("Щелкните мышью два раза  для открытия конфигурации"));
    ListBox1->setFont(FormFont(11, true));
    SetBackground(ListBox1, colour::kBeige);
    SetTextColour(ListBox1, colour::kMaroon);

    Button14 = Named(new QPushButton(QStringLiteral("Открыть"), page), u"Button14");
    Edit1 = Named(new QLineEdit(page), u"Edit1");
    Edit1->setFont(FormFont(11, true));
    SetBackground(Edit1, colour::kBeige);
    SetTextColour(Edit1, colour::kMaroon);

    BitBtn8 = Button(page, u"BitBtn8", QStringLiteral("Схема глоб."), QStyle::SP_MediaPlay,
                     QStringLiteral("Разметить"));
    BitBtn27 = Button(page, u"BitBtn27", QStringLiteral("Справка"), QStyle::SP_DialogHelpButton);
    BitBtn13 = Button(page, u"BitBtn13", QStringLiteral("Выход"), QStyle::SP_DialogCloseButton);
    BitBtn9 = Button(page, u"BitBtn9", QStringLiteral("Опции"), QStyle::SP_FileDialogDetailedView);
    BitBtn10 = Button(page, u"BitBtn10", QStringLiteral("о KESTA"), QStyle::SP_MessageBoxInformation);

    auto* openRow = new QHBoxLayout;
    openRow->addWidget(Button14);
    openRow->addWidget(Edit1, 1);
    openRow->addWidget(CompareButton =
                           Named(new QPushButton(QStringLiteral("Сравнить с…"), page), u"CompareButton"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtn8, BitBtn27, BitBtn9, BitBtn10}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn13);
    auto* right = new QVBoxLayout;
    right->addWidget(Memo3, 3);
    right->addWidget(ListBox1, 2);
    right->addLayout(openRow);
    right->addLayout(buttons);
    // The tree beside the rest, as wide as the user drags it.
    auto* rest = new QWidget(page);
    right->setContentsMargins(0, 0, 0, 0);
    rest->setLayout(right);
    auto* split = Named(new QSplitter(Qt::Horizontal, page), u"StartSplitter");
    split->setChildrenCollapsible(false);
    split->addWidget(TreeView2);
    split->addWidget(rest);
    split->setStretchFactor(1, 1);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(split);
    browser->Attach({page, ListBox1, TreeView2, Memo3});
    return page;
}

namespace {

void MenuOf(TForm1* form, QPlainTextEdit* view, QMenu* menu) {
    QObject::connect(view, &QWidget::customContextMenuRequested, form,
                     [view, menu](const QPoint& at) { menu->popup(view->mapToGlobal(at)); });
}

} // namespace

void TForm1::ModulePaneBuilt(ModulePane& pane) {
    const bool global = &pane == globalModule.get();
    TextView* view = pane.View();
    connect(pane.MarkUpButton(), &QPushButton::clicked, this,
            global ? &TForm1::AnalyseGlobalModule : &TForm1::AnalyseSelectedModule);
    connect(pane.FindButton(), &QPushButton::clicked, this, [this, view] { utilities->OpenFind(view); });
    connect(pane.BackButton(), &QPushButton::clicked, this, [this] { ShowPage(TabSheet3); });
    MenuOf(this, view, global ? PopupMenu4 : PopupMenu2);
    WatchTextView(view);
}

void TForm1::SetModuleText(bool global, ModuleText module) {
    ModulePane& pane = global ? *globalModule : *selectedModule;
    pane.SetModule(std::move(module));
    // A hidden page's view takes the text when it is shown or used.
    if (PageControl1->currentWidget() == pane.Page()) pane.FillView();
}

void TForm1::PaneBuilt(SchemaPane& pane) {
    const bool global = pane.IsGlobal();
    SchemaView* view = pane.View();
    BookmarkComboBox* bookmarks = pane.Bookmarks();
    connect(pane.ProcedureList(), &QComboBox::activated, this, [&pane] { pane.JumpToProcedure(); });
    connect(pane.SortBox(), &QCheckBox::toggled, this, [&pane] { pane.SortProcedures(); });
    if (global)
        connect(view, &SchemaView::MousePressed, this, [this, view] { ShowStatus(view, view->SelStart()); });
    connect(view, &SchemaView::MouseReleased, this, [&pane] { pane.ShowBlockHeader(); });
    connect(bookmarks, &QComboBox::activated, this,
            [this, bookmarks, view] { staticBookmarks->Choose(bookmarks, view); });
    const struct {
        QPushButton* button;
        std::function<void()> work;
    } buttons[] = {
        {pane.RemoveAllBookmarks(), [this, bookmarks] { staticBookmarks->RemoveAll(bookmarks); }},
        {pane.RemoveChosenBookmark(), [this, bookmarks] { staticBookmarks->RemoveChosen(bookmarks); }},
        {pane.FindButton(), [this, view] { utilities->OpenFind(view); }},
        {pane.PrintButton(), [this, view] { utilities->Print(view); }},
        {pane.SaveButton(), [this, view] { utilities->SaveAsRichText(view); }},
        {pane.BackButton(), [this] { ShowPage(TabSheet3); }}};
    for (const auto& b : buttons) connect(b.button, &QPushButton::clicked, this, b.work);
    pane.HeaderMemo()->viewport()->installEventFilter(this);
    MenuOf(this, view, global ? PopupMenu1 : PopupMenu3);
    WatchTextView(view);

    SetBackground(pane.HeaderMemo(),
                  global ? userOptions.globalHeaderBackground : userOptions.selectedHeaderBackground);
    SetBackground(view, global ? userOptions.globalSchemaBackground : userOptions.selectedSchemaBackground);
}

void TForm1::WatchTextViews(QObject* watcher) {
    textViewWatchers.emplace_back(watcher);
    for (const TextView* view : {Memo3, static_cast<TextView*>(globalPane->View()), globalModule->View(),
                                 selectedModule->View(), static_cast<TextView*>(selectedPane->View())})
        if (view) view->viewport()->installEventFilter(watcher);
}

void TForm1::WatchTextView(const TextView* view) {
    for (const QPointer<QObject>& watcher : textViewWatchers)
        if (watcher) view->viewport()->installEventFilter(watcher);
}

void TForm1::BuildOptionsPage() {
    if (CheckBox2.IfMade()) return;
    auto* page = new QWidget;
    SetBackground(page, colour::kWindow);
    const auto option = [page](const char16_t* name, const QString& caption, bool ticked,
                               QCheckBox* box = nullptr) {
        if (!box) box = new QCheckBox(page);
        box->setText(caption);
        Named(box, name);
        box->setFont(FormFont(11, true));
        SetTextColour(box, colour::kLime);
        box->setChecked(ticked);
        return box;
    };
    CheckBox2 = option(u"CheckBox2", QStringLiteral("Подсветка в локальном модуле"), true);
    CheckBox2->setToolTip(QStringLiteral("Выделение цветом"));
    CheckBox5 = option(u"CheckBox5", QStringLiteral("Подсветка в глобальном модуле"), false);
    CheckBox5->setToolTip(QStringLiteral("Выделение цветом"));
    CheckBox1 = option(u"CheckBox1", QStringLiteral("Связать ERT"), false, new MouseUpCheckBox(page));
    CheckBox6 = option(u"CheckBox6", QStringLiteral("Связать MD"), false, new MouseUpCheckBox(page));
    CheckBox7 = option(u"CheckBox7", QStringLiteral("Подсказки"), true);
    CheckBox8 = option(u"CheckBox8", QStringLiteral("Заставка"), true);

    GroupBox1 = Named(new QGroupBox(QStringLiteral("Цвета"), page), u"GroupBox1");
    const auto colourLabel = [this](const char16_t* name, const QString& caption, int32_t value) {
        auto* label = Named(new QLabel(caption, GroupBox1), name);
        label->setFrameShape(QFrame::Panel);
        label->setMargin(3);
        label->setCursor(Qt::PointingHandCursor);
        PaintColourLabel(label, value);
        return label;
    };
    Label3 = colourLabel(u"Label3", QStringLiteral("Фон схемы"), colour::kSelectedSchema);
    Label4 = colourLabel(u"Label4", QStringLiteral("Индикация блока"), colour::kBlockHeader);
    Label5 = colourLabel(u"Label5", QStringLiteral("Панель обзора"), userOptions.panelColour);
    auto* colours = new QVBoxLayout(GroupBox1);
    for (QLabel* l : {Label3.get(), Label4.get(), Label5.get()}) colours->addWidget(l);

    GroupBox2 = Named(new QGroupBox(QStringLiteral("Добавлять"), page), u"GroupBox2");
    UpDown1 = Named(new QSpinBox(GroupBox2), u"UpDown1");
    UpDown1->setRange(CodCursor::kMinGap, CodCursor::kMaxGap);
    UpDown1->setValue(CodCursor::kDefaultGap);
    UpDown1->setWrapping(false);
    Edit3 = UpDown1->findChild<QLineEdit*>();
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setReadOnly(true);
    auto* gap = new QHBoxLayout(GroupBox2);
    gap->addWidget(UpDown1);
    gap->addWidget(new QLabel(QStringLiteral("пробелов перед строкой"), GroupBox2), 1);

    BitBtn18 = Button(page, u"BitBtn18", QStringLiteral("Ладно"), QStyle::SP_DialogOkButton);

    Memo5 = Named(new QPlainTextEdit(kHelpText, page), u"Memo5");
    Memo5->setReadOnly(true);
    Memo5->setFont(ArialFont(13));
    Memo5->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetBackground(Memo5, colour::kBeige);
    SetTextColour(Memo5, colour::kGreen);

    auto* left = new QVBoxLayout;
    for (QCheckBox* b : {CheckBox2.get(), CheckBox5.get(), CheckBox1.get(), CheckBox6.get()})
        left->addWidget(b);
    left->addWidget(GroupBox1);
    left->addWidget(GroupBox2);
    left->addWidget(CheckBox7);
    left->addWidget(CheckBox8);
    left->addStretch(1);
    left->addWidget(BitBtn18, 0, Qt::AlignLeft);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(left);
    layout->addWidget(Memo5, 1);

    // What the options and the association state are now, then their handlers.
    ShowOptionsOnPage();
    CheckBox1->setChecked(ertAssociated);
    CheckBox6->setChecked(mdAssociated);
    ConnectOptions();
    PlaceContents(TabSheet6, page);
}

void TForm1::ShowAssociations(bool ert, bool md) {
    ertAssociated = ert;
    mdAssociated = md;
    if (!CheckBox1.IfMade()) return;
    CheckBox1->setChecked(ert);
    CheckBox6->setChecked(md);
}

void TForm1::BuildStatusBar() {
    StatusBar1 = Named(new QStatusBar(this), u"StatusBar1");
    const int widths[3] = {100, 50, 300};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(StatusBar1);
        panel->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        if (i < 2)
            panel->setFixedWidth(widths[i]);
        else
            panel->setMinimumWidth(widths[i]);
        StatusBar1->addWidget(panel, i == 2 ? 1 : 0);
        statusPanels[i] = panel;
    }
    procedureFigures = new QLabel(StatusBar1);
    procedureFigures->setObjectName(QStringLiteral("ProcedureFigures"));
    procedureFigures->setToolTip(QStringLiteral("Цикломатическая и когнитивная сложность процедуры"));
    StatusBar1->addPermanentWidget(procedureFigures);
    ProgressBar1 = Named(new QProgressBar(statusPanels[0]), u"ProgressBar1");
    ProgressBar1->setRange(0, 10);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    // Inside panel 0 at left 2, top 2, as wide as the panel.
    auto* inside = new QHBoxLayout(statusPanels[0]);
    inside->setContentsMargins(2, 2, 0, 2);
    inside->addWidget(ProgressBar1);
    setStatusBar(StatusBar1);
}

void TForm1::BuildMenus() {
    PopupMenu1 = Named(new QMenu(this), u"PopupMenu1");
    N2 = Item(PopupMenu1, u"N2", QStringLiteral("Обзор ДО"), ImageList3.value(0));
    N3 = Item(PopupMenu1, u"N3", QStringLiteral("Обзор ДАЛЕЕ"), ImageList3.value(1));
    N9 = Item(PopupMenu1, u"N9", QStringLiteral("Панель обзора"), ImageList3.value(3));
    N12 = Item(PopupMenu1, u"N12", QStringLiteral("Добавить закладку"), ImageList3.value(4));
    N19 = Item(PopupMenu1, u"N19", QStringLiteral("Копировать"));

    PopupMenu3 = Named(new QMenu(this), u"PopupMenu3");
    N5 = Item(PopupMenu3, u"N5", QStringLiteral("Обзор ДО"), ImageList3.value(0));
    N6 = Item(PopupMenu3, u"N6", QStringLiteral("Обзор ДАЛЕЕ"), ImageList3.value(1));
    N7 = Item(PopupMenu3, u"N7", QStringLiteral("Обзор ДО + ГЛОБ"), ImageList3.value(2));
    N8 = Item(PopupMenu3, u"N8", QStringLiteral("Панель обзора"), ImageList3.value(3));
    N11 = Item(PopupMenu3, u"N11", QStringLiteral("Добавить закладку"), ImageList3.value(4));
    N18 = Item(PopupMenu3, u"N18", QStringLiteral("Копировать"));

    PopupMenu2 = Named(new QMenu(this), u"PopupMenu2");
    N4 = Item(PopupMenu2, u"N4", QStringLiteral("Вставить"));
    N1 = Item(PopupMenu2, u"N1", QStringLiteral("Копировать"));
    N13 = Item(PopupMenu2, u"N13", QStringLiteral("Вырезать"));
    N14 = Item(PopupMenu2, u"N14", QStringLiteral("Выделить Все"));

    PopupMenu4 = Named(new QMenu(this), u"PopupMenu4");
    N10 = Item(PopupMenu4, u"N10", QStringLiteral("Вставить"));
    N15 = Item(PopupMenu4, u"N15", QStringLiteral("Копировать"));
    N16 = Item(PopupMenu4, u"N16", QStringLiteral("Вырезать"));
    N17 = Item(PopupMenu4, u"N17", QStringLiteral("Выделить все"));
}

} // namespace kesta
