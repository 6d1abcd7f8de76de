#include "shell/TForm1.h"

#include <QTimer>

#include "config/MDObTree.h"
#include "navigation/BookmarkComboBox.h"
#include "navigation/ChainOverview.h"
#include "navigation/Overview.h"
#include "navigation/StaticBookmarks.h"
#include "navigation/TOKBottomDlg.h"
#include "shell/CaptionTreeModel.h"
#include "shell/Colours.h"
#include "shell/ComparisonView.h"
#include "shell/ConfigurationBrowser.h"
#include "shell/ControlPictures.h"
#include "shell/FileAssociations.h"
#include "shell/FindDialog.h"
#include "shell/MetricsPage.h"
#include "shell/MouseUpCheckBox.h"
#include "shell/SchemaAnalysis.h"
#include "shell/SchemaJump.h"
#include "shell/SchemaView.h"
#include "shell/Settings.h"
#include "shell/TForm2.h"
#include "shell/TextUtilities.h"
#include "shell/UserMessages.h"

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

TForm1* Form1 = nullptr;

namespace {

// "MS Sans Serif" where it is installed, else a sans font with Cyrillic letters.
QFont FormFont(int pixelSize, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Liberation Sans")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont ArialFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    return font;
}

template <class W> W* Named(W* widget, const char16_t* name) {
    widget->setObjectName(QString::fromUtf16(name));
    return widget;
}

QPushButton* Button(QWidget* parent, const char16_t* name, const QString& caption,
                    QStyle::StandardPixmap glyph, const QString& hint = {}) {
    auto* button = Named(new QPushButton(caption, parent), name);
    button->setIcon(parent->style()->standardIcon(glyph));
    if (!hint.isEmpty()) button->setToolTip(hint);
    return button;
}

// A small square button with a glyph only.
QPushButton* SmallButton(QWidget* parent, const char16_t* name, QStyle::StandardPixmap glyph,
                         const QString& hint) {
    auto* button = Button(parent, name, QString(), glyph, hint);
    button->setFixedSize(26, 24);
    return button;
}

QAction* Item(QMenu* menu, const char16_t* name, const QString& caption, const QIcon& icon = {}) {
    QAction* action = menu->addAction(icon, caption);
    action->setObjectName(QString::fromUtf16(name));
    return action;
}

QPlainTextEdit* BlockHeaderMemo(QWidget* parent, const char16_t* name, bool framed) {
    auto* memo = Named(new QPlainTextEdit(parent), name);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setToolTip(QStringLiteral("Щелкните два раза для обзора условия ЕСЛИ-ИНАЧЕЕСЛИ"));
    memo->setFont(FormFont(11, true));
    SetBackground(memo, colour::kBlockHeader);
    SetTextColour(memo, colour::kRed);
    if (!framed) memo->setFrameShape(QFrame::NoFrame);
    memo->setFixedHeight(3 * memo->fontMetrics().lineSpacing() + 10);
    return memo;
}

const QString kHelpText = QStringLiteral(
    "KESTA - программа для просмотра программного кода системы 1С:Предприятие 7.7 "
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

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), overview(std::make_unique<Overview>(*this)),
      chainOverview(std::make_unique<ChainOverview>(*this)),
      staticBookmarks(std::make_unique<StaticBookmarks>(*this)) {
    Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    analysis = std::make_unique<SchemaAnalysis>(*this);
    browser = std::make_unique<ConfigurationBrowser>(*this);

    BuildControls();
    registry = std::make_unique<Registry>(Registry::Root::CurrentUser);
    browser->FillKnownConfigurations();
    settings = std::make_unique<Settings>(*this);
    settings->LoadSettings();
    globalSchemaReady = false;
    associations = std::make_unique<FileAssociations>(*this);
    associations->RegisterFileTypeOnFirstRun();
    associations->ReadAssociationState();
    // A settings store set aside as damaged is told once, now that every
    // store the start reads has been read.
    for (const QString& notice : Registry::TakeNotices())
        ShowMessage(this, MessageKind::Information, notice);
    utilities = std::make_unique<TextUtilities>(*this);
    ConnectShellUtilities();
    FormCreate();
}

TForm1::~TForm1() {
    settings.reset(); // it watches the application's events
    // Tree rows point at the records of the configuration: empty the tree first.
    if (browser) browser->ClearTree();
    configuration.reset();
    registry.reset();
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::BuildControls() {
    setWindowTitle(QStringLiteral("Кеста Мирвенталей v.2.0.0.14"));
    setFont(FormFont(11));
    SetBackground(this, colour::kWindow);
    resize(750, 507);
    setMinimumSize(750, 500);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    ImageList2 = DrawTreeImages();
    ImageList3 = DrawOverviewImages();

    PageControl1 = Named(new QTabWidget(this), u"PageControl1");
    // Six tabs side by side within the design width.
    PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 7px; }"));
    PageControl1->setUsesScrollButtons(false);
    PageControl1->addTab(TabSheet3 = BuildChoicePage(), QStringLiteral("Выбор"));
    PageControl1->addTab(TabSheet1 = BuildModulePage(true), QStringLiteral("глобальный модуль"));
    PageControl1->addTab(TabSheet4 = BuildModulePage(false), QStringLiteral("выбранный модуль"));
    PageControl1->addTab(TabSheet2 = BuildSchemaPage(true),
                         QStringLiteral("схема глобального модуля"));
    PageControl1->addTab(TabSheet5 = BuildSchemaPage(false),
                         QStringLiteral("схема выбранного модуля"));
    PageControl1->addTab(TabSheet6 = BuildOptionsPage(), QStringLiteral("Опции"));
    auto* tree = static_cast<CaptionTreeModel*>(TreeView2->model());
    PageControl1->addTab(MetricsSheet = new MetricsPage(*this, *tree), QStringLiteral("Метрики"));
    PageControl1->addTab(ComparisonSheet = new ComparisonView(*this, *tree, *CompareButton),
                         QStringLiteral("Сравнение"));
    PageControl1->setUsesScrollButtons(true); // eight tabs no longer fit the design width
    PageControl1->setCurrentWidget(TabSheet3);
    setCentralWidget(PageControl1);

    BuildStatusBar();
    BuildMenus();

    OpenDialog1 = Named(new QFileDialog(this), u"OpenDialog1");
    OpenDialog1->setNameFilters({QStringLiteral("Файлы 1С (*.md *.ert)"),
                                 QStringLiteral("Внешние отчеты 1С (*.ert)"),
                                 QStringLiteral("Файлы конфигурации 1С (*.md)")});
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setOption(QFileDialog::ReadOnly, true);
    OpenDialog1->setFilter(OpenDialog1->filter() | QDir::Hidden);

    SaveDialog1 = Named(new QFileDialog(this), u"SaveDialog1");
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setDefaultSuffix(QStringLiteral("rtf"));
    SaveDialog1->setNameFilter(QStringLiteral("Rich Edit Format (*.rtf)"));

    ConnectHandlers();
}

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
    TreeView2->setFixedWidth(229);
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
    BitBtn10 = Button(page, u"BitBtn10", QStringLiteral("о KESTA"),
                      QStyle::SP_MessageBoxInformation);

    auto* openRow = new QHBoxLayout;
    openRow->addWidget(Button14);
    openRow->addWidget(Edit1, 1);
    openRow->addWidget(CompareButton = Named(new QPushButton(QStringLiteral("Сравнить с…"), page),
                                             u"CompareButton"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtn8, BitBtn27, BitBtn9, BitBtn10}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn13);
    auto* right = new QVBoxLayout;
    right->addWidget(Memo3, 3);
    right->addWidget(ListBox1, 2);
    right->addLayout(openRow);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(TreeView2);
    layout->addLayout(right, 1);
    return page;
}

QWidget* TForm1::BuildModulePage(bool global) {
    auto* page = Named(new QWidget, global ? u"TabSheet1" : u"TabSheet4");
    SetBackground(page, colour::kWindow);
    auto* view = Named(new TextView(page), global ? u"RichEdit2" : u"RichEdit4");
    SetBackground(view, colour::kCream);
    SetTextColour(view, colour::kNavy);
    view->setLineWrapMode(global ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* markUp = Button(page, global ? u"BitBtn1" : u"BitBtn3", QStringLiteral("Разметка"),
                          QStyle::SP_MediaPlay, global ? QStringLiteral("Разметить") : QString());
    auto* find = SmallButton(page, global ? u"BitBtn22" : u"BitBtn21",
                             QStyle::SP_FileDialogContentsView, QStringLiteral("Найти"));
    auto* back = SmallButton(page, global ? u"BitBtn26" : u"BitBtn25", QStyle::SP_ArrowBack,
                             QStringLiteral("Выбор"));
    auto* row = new QHBoxLayout;
    row->addWidget(markUp);
    row->addWidget(find);
    row->addStretch(1);
    row->addWidget(back);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(row);
    layout->addWidget(view, 1);

    if (global) {
        RichEdit2 = view;
        BitBtn1 = markUp;
        BitBtn22 = find;
        BitBtn26 = back;
    } else {
        RichEdit4 = view;
        BitBtn3 = markUp;
        BitBtn21 = find;
        BitBtn25 = back;
    }
    return page;
}

QWidget* TForm1::BuildSchemaPage(bool global) {
    auto* page = Named(new QWidget, global ? u"TabSheet2" : u"TabSheet5");
    SetBackground(page, colour::kWindow);
    page->setFont(FormFont(11, true));

    auto* memo = BlockHeaderMemo(page, global ? u"Memo1" : u"Memo2", !global);
    auto* bookmarks = Named(new BookmarkComboBox(page), global ? u"ComboBox5" : u"ComboBox3");
    bookmarks->SetSorted(true);
    bookmarks->setToolTip(QStringLiteral("Закладки"));
    bookmarks->setFont(FormFont(11, true));
    SetTextColour(bookmarks, colour::kMaroon);
    auto* removeAll = SmallButton(page, global ? u"BitBtn5" : u"BitBtn4",
                                  QStyle::SP_DialogDiscardButton,
                                  QStringLiteral("Удалить все закладки"));
    auto* removeOne = SmallButton(page, global ? u"BitBtn6" : u"BitBtn7", QStyle::SP_TrashIcon,
                                  QStringLiteral("Удалить текущую закладку"));

    auto* view = Named(new SchemaView(page), global ? u"RichEdit1" : u"RichEdit5");
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(FormFont(13, true));
    view->setTabChangesFocus(true);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    SetBackground(view, global ? colour::kGlobalSchema : colour::kSelectedSchema);
    SetTextColour(view, colour::kBlack);

    auto* sort = Named(new QCheckBox(QStringLiteral("Сорт"), page), global ? u"CheckBox3" : u"CheckBox4");
    auto* procedures = Named(new BookmarkComboBox(page), global ? u"ComboBox1" : u"ComboBox2");
    procedures->setToolTip(QStringLiteral("Процедуры и функции"));
    procedures->setMaxVisibleItems(24);
    if (!global) {
        QFont font = FormFont(11, true);
        font.setUnderline(true);
        procedures->setFont(font);
        SetTextColour(procedures, colour::kNavy);
    }
    auto* find = SmallButton(page, global ? u"BitBtn20" : u"BitBtn19",
                             QStyle::SP_FileDialogContentsView, QStringLiteral("Найти"));
    auto* print = SmallButton(page, global ? u"BitBtn14" : u"BitBtn12", QStyle::SP_DriveFDIcon,
                              QStringLiteral("Печать"));
    auto* save = SmallButton(page, global ? u"BitBtn15" : u"BitBtn11", QStyle::SP_DialogSaveButton,
                             QStringLiteral("Сохранить в RTF"));
    auto* back = SmallButton(page, global ? u"BitBtn24" : u"BitBtn23", QStyle::SP_ArrowBack,
                             QStringLiteral("Выбор"));

    auto* top = new QHBoxLayout;
    top->addWidget(bookmarks, 1);
    top->addWidget(removeAll);
    top->addWidget(removeOne);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(sort);
    bottom->addWidget(procedures, 1);
    for (QPushButton* b : {find, print, save, back}) bottom->addWidget(b);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addWidget(memo);
    layout->addLayout(top);
    layout->addWidget(view, 1);
    layout->addLayout(bottom);

    if (global) {
        Memo1 = memo;
        ComboBox5 = bookmarks;
        BitBtn5 = removeAll;
        BitBtn6 = removeOne;
        RichEdit1 = view;
        CheckBox3 = sort;
        ComboBox1 = procedures;
        BitBtn20 = find;
        BitBtn14 = print;
        BitBtn15 = save;
        BitBtn24 = back;
    } else {
        Memo2 = memo;
        ComboBox3 = bookmarks;
        BitBtn4 = removeAll;
        BitBtn7 = removeOne;
        RichEdit5 = view;
        CheckBox4 = sort;
        ComboBox2 = procedures;
        BitBtn19 = find;
        BitBtn12 = print;
        BitBtn11 = save;
        BitBtn23 = back;
    }
    return page;
}

QWidget* TForm1::BuildOptionsPage() {
    auto* page = Named(new QWidget, u"TabSheet6");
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
    Label5 = colourLabel(u"Label5", QStringLiteral("Панель обзора"), panelColour);
    auto* colours = new QVBoxLayout(GroupBox1);
    for (QLabel* l : {Label3, Label4, Label5}) colours->addWidget(l);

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
    for (QCheckBox* b : {CheckBox2, CheckBox5, CheckBox1, CheckBox6}) left->addWidget(b);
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
    return page;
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
    ProgressBar1 = Named(new QProgressBar(statusPanels[0]), u"ProgressBar1");
    ProgressBar1->setRange(0, 10);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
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

void TForm1::ConnectHandlers() {
    connect(BitBtn9, &QPushButton::clicked, this, &TForm1::BitBtn9Click);
    connect(BitBtn27, &QPushButton::clicked, this, &TForm1::BitBtn27Click);
    connect(BitBtn18, &QPushButton::clicked, this, &TForm1::BitBtn18Click);
    connect(BitBtn23, &QPushButton::clicked, this, &TForm1::BitBtn23Click);
    connect(BitBtn24, &QPushButton::clicked, this, &TForm1::BitBtn24Click);
    connect(BitBtn25, &QPushButton::clicked, this, &TForm1::BitBtn25Click);
    connect(BitBtn26, &QPushButton::clicked, this, &TForm1::BitBtn26Click);
    connect(BitBtn13, &QPushButton::clicked, this, &TForm1::BitBtn13Click);
    connect(BitBtn10, &QPushButton::clicked, this, &TForm1::BitBtn10Click);

    connect(Button14, &QPushButton::clicked, this, &TForm1::Button14Click);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TForm1::ListBox1DblClick);
    connect(TreeView2, &QTreeView::clicked, this, &TForm1::TreeView2Click);
    Memo3->viewport()->installEventFilter(this);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn8, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(ComboBox1, &QComboBox::activated, this, &TForm1::ComboBox1Select);
    connect(ComboBox2, &QComboBox::activated, this, &TForm1::ComboBox2Select);
    connect(CheckBox3, &QCheckBox::toggled, this, &TForm1::CheckBox3Click);
    connect(CheckBox4, &QCheckBox::toggled, this, &TForm1::CheckBox4Click);

    connect(RichEdit1, &SchemaView::MousePressed, this, &TForm1::RichEdit1MouseDown);
    connect(RichEdit1, &SchemaView::MouseReleased, this, &TForm1::RichEdit1MouseUp);
    connect(RichEdit5, &SchemaView::MousePressed, this, &TForm1::RichEdit5MouseDown);
    connect(RichEdit5, &SchemaView::MouseReleased, this, &TForm1::RichEdit5MouseUp);
    ConnectNavigation();

    const auto menuOf = [this](QPlainTextEdit* view, QMenu* menu) {
        connect(view, &QWidget::customContextMenuRequested, this, [view, menu](const QPoint& at) {
            menu->popup(view->mapToGlobal(at));
        });
    };
    menuOf(RichEdit1, PopupMenu1);
    menuOf(RichEdit5, PopupMenu3);
    menuOf(RichEdit4, PopupMenu2);
    menuOf(RichEdit2, PopupMenu4);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo3->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        Memo3DblClick();
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == Memo1->viewport() || watched == Memo2->viewport())) {
        watched == Memo1->viewport() ? Memo1DblClick() : Memo2DblClick();
        return true;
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

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    QMainWindow::closeEvent(event);
}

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
    if (CheckBox8->isChecked() && Form2) Form2->ShowSplash();
    if (commandLineFile.isEmpty()) return;
    // File names are case-sensitive here: the name as written is the file
    // asked for; its lower-cased form stands in only when it does not exist
    // (a name typed in other letters than a case-blind file system keeps).
    const QString lowered = commandLineFile.toLower();
    const QString path = QFileInfo::exists(commandLineFile) || !QFileInfo::exists(lowered)
                             ? commandLineFile
                             : lowered;
    OpenByExtension(path, path);
}

void TForm1::FormClose() {}

void TForm1::EndOfProgram() {
    // The settings are written here, once, while all three windows exist.
    settings->SaveSettings();
    settings->SaveColours();
    try {
        Registry::Flush();
    } catch (const RegistryError&) {
        // A store that cannot be written at the end loses this run's options;
        // the program still ends normally.
    }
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
    if (!Form2) return;
    Form2->ShowAbout();
    Form2->setCursor(Qt::ArrowCursor);
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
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

void TForm1::OpenConfiguration(const QString& path) { browser->OpenConfiguration(path); }
void TForm1::OpenExternalReport(const QString& path) { browser->OpenExternalReport(path); }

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

void TForm1::AnalyseGlobalModule() { analysis->AnalyseGlobalModule(); }
void TForm1::AnalyseSelectedModule() { analysis->AnalyseSelectedModule(); }
void TForm1::RenderSchema(CodCursor& engine, TextView* view, QProgressBar* bar, bool highlight) {
    analysis->RenderSchema(engine, view, bar, highlight);
}
void TForm1::FillProcedureList(CodCursor& engine, BookmarkComboBox* list, TextView* view,
                               std::vector<BkMk>& kept) {
    analysis->FillProcedureList(engine, list, view, kept);
}
void TForm1::KeepLineMap(CodCursor& engine, std::vector<int>& kept) { kept = engine.lineMap; }
int TForm1::LineOfPosition(TextView* view, int position) const {
    return view->LineFromChar(position) + 1;
}
int TForm1::LineStart(TextView* view, int line) const { return view->LineIndex(line) + 1; }
int TForm1::CaretColumn(TextView* view) const {
    return view->SelStart() - view->LineIndex(view->LineFromChar(-1)) + 1;
}
void TForm1::GoToPosition(TextView* view, int start, int length) {
    analysis->GoToPosition(view, start, length);
}
void TForm1::HideSchemaSelections() {
    RichEdit1->SetHideSelection(true);
    RichEdit5->SetHideSelection(true);
}
void TForm1::ShowStatus(TextView* view, int position) { analysis->ShowStatus(view, position); }
void TForm1::BitBtn1Click() { AnalyseGlobalModule(); }
void TForm1::BitBtn3Click() { AnalyseSelectedModule(); }
void TForm1::ComboBox1Select() { analysis->JumpToProcedure(ComboBox1, RichEdit1); }
void TForm1::ComboBox2Select() { analysis->JumpToProcedure(ComboBox2, RichEdit5); }
void TForm1::CheckBox3Click() {
    analysis->SortProcedureList(CheckBox3, ComboBox1, globalProcedures, RichEdit1);
}
void TForm1::CheckBox4Click() {
    analysis->SortProcedureList(CheckBox4, ComboBox2, selectedProcedures, RichEdit5);
}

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
    connect(ComboBox5, &QComboBox::activated, this, &TForm1::ComboBox5Select);
    connect(ComboBox3, &QComboBox::activated, this, &TForm1::ComboBox3Select);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TForm1::BitBtn6Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TForm1::BitBtn7Click);
    Memo1->viewport()->installEventFilter(this);
    Memo2->viewport()->installEventFilter(this);
}

void TForm1::N2Click() { overview->Before(RichEdit1); }
void TForm1::N3Click() { overview->After(RichEdit1); }
void TForm1::N5Click() { overview->Before(RichEdit5); }
void TForm1::N6Click() { overview->After(RichEdit5); }
void TForm1::N7Click() { overview->BeforeWithGlobal(); }
void TForm1::N8Click() {
    if (!OKBottomDlg) return;
    OKBottomDlg->SetPanelColour(panelColour);
    OKBottomDlg->ShowPanel();
}
void TForm1::N9Click() { N8Click(); }
void TForm1::N11Click() { staticBookmarks->AddAtCaret(RichEdit5); }
void TForm1::N12Click() { staticBookmarks->AddAtCaret(RichEdit1); }
void TForm1::AddStaticBookmark(const BookM& bookmark) { staticBookmarks->Add(bookmark); }
void TForm1::ComboBox5Select() { staticBookmarks->Choose(ComboBox5, RichEdit1); }
void TForm1::ComboBox3Select() { staticBookmarks->Choose(ComboBox3, RichEdit5); }
void TForm1::BitBtn5Click() { staticBookmarks->RemoveAll(ComboBox5); }
void TForm1::BitBtn4Click() { staticBookmarks->RemoveAll(ComboBox3); }
void TForm1::BitBtn6Click() { staticBookmarks->RemoveChosen(ComboBox5); }
void TForm1::BitBtn7Click() { staticBookmarks->RemoveChosen(ComboBox3); }
void TForm1::Memo1DblClick() { chainOverview->Show(RichEdit1); }
void TForm1::Memo2DblClick() { chainOverview->Show(RichEdit5); }

// --- block headers ---------------------------------------------------------

void TForm1::ShowBlockHeader(TextView* view, QPlainTextEdit* memo) {
    analysis->ShowBlockHeader(view, memo);
}
void TForm1::RichEdit1MouseDown() { ShowStatus(RichEdit1, RichEdit1->SelStart()); }
void TForm1::RichEdit1MouseUp() { ShowBlockHeader(RichEdit1, Memo1); }
// Keyboard switching by language is the platform's own business here.
void TForm1::RichEdit5MouseDown() {}
void TForm1::RichEdit5MouseUp() { ShowBlockHeader(RichEdit5, Memo2); }

} // namespace kesta

namespace kesta {

// --- settings, file associations, text utilities ---------------------------

void TForm1::ConnectShellUtilities() {
    connect(CheckBox7, &QCheckBox::toggled, this, &TForm1::CheckBox7Click);
    connect(static_cast<MouseUpCheckBox*>(CheckBox1), &MouseUpCheckBox::MouseReleased, this,
            &TForm1::CheckBox1MouseUp);
    connect(static_cast<MouseUpCheckBox*>(CheckBox6), &MouseUpCheckBox::MouseReleased, this,
            &TForm1::CheckBox6MouseUp);
    const struct {
        QPushButton* button;
        void (TForm1::*handler)();
    } buttons[] = {{BitBtn19, &TForm1::BitBtn19Click}, {BitBtn20, &TForm1::BitBtn20Click},
                   {BitBtn21, &TForm1::BitBtn21Click}, {BitBtn22, &TForm1::BitBtn22Click},
                   {BitBtn12, &TForm1::BitBtn12Click}, {BitBtn14, &TForm1::BitBtn14Click},
                   {BitBtn11, &TForm1::BitBtn11Click}, {BitBtn15, &TForm1::BitBtn15Click}};
    for (const auto& b : buttons) connect(b.button, &QPushButton::clicked, this, b.handler);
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
    return configuration && !configuration->objects.empty() ? configuration->fileName : std::string();
}
void TForm1::OpenModuleSchemaAt(const std::string& address, int line0, int column0, int length) {
    kesta::OpenModuleSchemaAt(*this, address, line0, column0, length);
}

} // namespace kesta
