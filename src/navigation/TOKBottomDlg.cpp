#include "navigation/TOKBottomDlg.h"

#include "platform/qt/StandardIcons.h"

#include "navigation/BookM.h"
#include "navigation/NavigationHost.h"
#include "navigation/OverviewEntryModel.h"
#include "platform/qt/TextView.h"
#include "platform/qt/Colours.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace kesta {

namespace {

constexpr int32_t kPurple = 0x800080;
constexpr int32_t kListBackground = Rgb(255, 255, 128);

QPushButton* PanelButton(QWidget* parent, const char16_t* name, const QString& caption,
                         QStyle::StandardPixmap glyph, const QRect& place) {
    auto* button = new QPushButton(StandardIcon(parent->style(), glyph), caption, parent);
    button->setObjectName(QString::fromUtf16(name));
    button->setGeometry(place);
    button->setAutoDefault(false);
    button->setDefault(false);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    SetTextColour(button, kPurple);
    return button;
}

QLabel* PanelLabel(QWidget* parent, const char16_t* name, const QRect& place) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromUtf16(name));
    label->setGeometry(place);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    SetTextColour(label, colour::kYellow);
    return label;
}

} // namespace

TOKBottomDlg::TOKBottomDlg(NavigationHost* host, QWidget* parent)
    : QDialog(parent), host(host), hostWindow(host ? host->HostWindow() : nullptr) {
    setObjectName(QStringLiteral("OKBottomDlg"));
    setWindowTitle(QStringLiteral("Обзор ключевых позиций"));
    setModal(false);
    setFixedSize(733, 70);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    entries = new OverviewEntryModel(this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(8, 8, 705, 21);
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setCompleter(nullptr);
    // The size never depends on the captions: measuring ten thousand of them
    // would cost more than the search.
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* popup = new QListView(ComboBox1);
    popup->setUniformItemSizes(true);
    popup->setLayoutMode(QListView::Batched);
    ComboBox1->setView(popup);
    ComboBox1->setModel(entries);
    ComboBox1->setMaxVisibleItems(20);
    SetBackground(ComboBox1, kListBackground);
    SetTextColour(ComboBox1, colour::kMaroon);
    SetBackground(ComboBox1->lineEdit(), kListBackground);
    SetTextColour(ComboBox1->lineEdit(), colour::kMaroon);

    BitBtn3 = PanelButton(this, u"BitBtn3", QStringLiteral("Вернуться"), QStyle::SP_ArrowBack,
                          QRect(8, 40, 101, 21));
    BitBtn2 = PanelButton(this, u"BitBtn2", QStringLiteral("Остаться"), QStyle::SP_DialogOkButton,
                          QRect(112, 40, 101, 21));
    Label1 = PanelLabel(this, u"Label1", QRect(220, 40, 197, 13));
    Label2 = PanelLabel(this, u"Label2", QRect(452, 40, 93, 13));
    BitBtn1 = PanelButton(this, u"BitBtn1", QStringLiteral("Добавить закладку"),
                          QStyle::SP_FileDialogNewFolder, QRect(564, 36, 149, 21));
    ComboBox1->setFocus();

    connect(ComboBox1, &QComboBox::activated, this, &TOKBottomDlg::ComboBox1Select);
    connect(BitBtn2, &QPushButton::clicked, this, &TOKBottomDlg::OKBtnClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TOKBottomDlg::CancelBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TOKBottomDlg::BitBtn1Click);

    SetPanelColour(host ? host->OverviewPanelColour() : 0);
    if (Host()) Host()->AttachOverviewPanel(this);
}

TOKBottomDlg::~TOKBottomDlg() {
    if (NavigationHost* h = Host(); h && h->OverviewPanel() == this) h->AttachOverviewPanel(nullptr);
}

void TOKBottomDlg::SetPanelColour(int32_t colour) {
    panelColour = colour;
    SetBackground(this, colour);
}

void TOKBottomDlg::AddPosition(const QString& caption, int32_t position, TextView* view) {
    entries->Append(std::make_unique<BookM>(caption, view, position));
}

void TOKBottomDlg::ClearPositions() {
    const QSignalBlocker quiet(ComboBox1);
    entries->Clear();
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
}

void TOKBottomDlg::BeginOverview(int32_t position, int32_t length, TextView* view) {
    ClearPositions();
    origin = std::make_unique<BookM>(QStringLiteral("Исходная позиция"), view, position);
    selectionLength = length;
}

void TOKBottomDlg::PlaceAtTheBottomOf(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    QSize frame = frameGeometry().size();
    // Before its first showing the panel's frame is not known: allow for a
    // title bar.
    if (frame == size()) frame.rheight() += style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    QPoint at(outer.center().x() - frame.width() / 2, outer.bottom() + 1 - frame.height());
    if (const QScreen* screen = window.screen()) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    }
    move(at);
}

void TOKBottomDlg::KeepInSight(TextView* view) {
    if (!view || !isVisible() || !view->isVisible()) return;
    const QRect caret = view->cursorRect();
    const QRect onScreen(view->viewport()->mapToGlobal(caret.topLeft()), caret.size());
    const QRect panel = frameGeometry();
    if (!onScreen.intersects(panel)) return;
    // The view scrolls by lines: enough of them to bring the line out from
    // under the panel, above it when the panel lies lower, below it otherwise.
    const int lineHeight = std::max(1, caret.height());
    const bool panelBelow = panel.center().y() >= onScreen.center().y();
    const int overlap =
        panelBelow ? onScreen.bottom() + 1 - panel.top() : panel.bottom() + 1 - onScreen.top();
    const int lines = (overlap + lineHeight - 1) / lineHeight;
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(bar->value() + (panelBelow ? lines : -lines));
}

void TOKBottomDlg::ShowPanel() {
    // The first time at the bottom of the main window, where it hides the
    // least of a schema; later where the user left it.
    if (!placed && Host()) PlaceAtTheBottomOf(*hostWindow);
    placed = true;
    {
        // The combo box chooses the first entry of a list filled from empty.
        const QSignalBlocker quiet(ComboBox1);
        ComboBox1->setCurrentIndex(-1);
        ComboBox1->setEditText(QString());
    }
    show();
    raise();
    activateWindow();
    ComboBox1->setFocus();
}

int TOKBottomDlg::EntryCount() const { return entries->rowCount(); }

BookM* TOKBottomDlg::Entry(int index) const { return entries->Entry(index); }

void TOKBottomDlg::ComboBox1Select() {
    const BookM* entry = entries->Entry(ComboBox1->currentIndex());
    if (!entry) return;
    if (Host()) Host()->GoToPosition(entry->view, entry->position, selectionLength);
    KeepInSight(entry->view);
    const QString& caption = entry->caption;
    if (caption.startsWith(u"gl"))
        Label1->setText(QStringLiteral("Глобальный модуль"));
    else if (caption.startsWith(u"lc"))
        Label1->setText(QStringLiteral("Локальный модуль"));
    const qsizetype marker = caption.indexOf(u">>");
    const qsizetype end = marker < 0 ? caption.size() : marker;
    Label2->setText(QStringLiteral("Строка ") + caption.mid(2, std::max<qsizetype>(0, end - 2)));
}

void TOKBottomDlg::OKBtnClick() {
    ClearPositions();
    if (Host()) Host()->HideSchemaSelections();
    hide();
}

void TOKBottomDlg::CancelBtnClick() {
    ClearPositions();
    if (origin && Host()) Host()->GoToPosition(origin->view, origin->position, selectionLength);
    if (Host()) Host()->HideSchemaSelections();
    hide();
}

void TOKBottomDlg::BitBtn1Click() {
    const BookM* entry = entries->Entry(ComboBox1->currentIndex());
    if (entry && Host()) Host()->AddStaticBookmark(*entry);
}

void TOKBottomDlg::keyPressEvent(QKeyEvent* event) {
    // The panel has neither a default nor a cancel button.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

} // namespace kesta
