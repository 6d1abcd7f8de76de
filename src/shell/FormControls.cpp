#include "shell/FormControls.h"

#include "platform/qt/Colours.h"
#include "platform/qt/StandardIcons.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesta {

QFont FormFont(int pixelSize, bool bold) {
    QFont font;
    font.setFamilies(
        {QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont ArialFont(int pixelSize) {
    QFont font;
    font.setFamilies(
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    return font;
}

QPushButton* Button(QWidget* parent, const char16_t* name, const QString& caption,
                    QStyle::StandardPixmap glyph, const QString& hint) {
    auto* button = Named(new QPushButton(caption, parent), name);
    button->setIcon(StandardIcon(parent->style(), glyph));
    if (!hint.isEmpty()) button->setToolTip(hint);
    return button;
}

QPushButton* SmallButton(QWidget* parent, const char16_t* name, QStyle::StandardPixmap glyph,
                         const QString& hint) {
    auto* button = Button(parent, name, QString(), glyph, hint);
    button->setFixedSize(26, 24);
    return button;
}

QAction* Item(QMenu* menu, const char16_t* name, const QString& caption, const QIcon& icon) {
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

void ShowMadeControls(QWidget* page) {
    if (!page->isVisible()) return;
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide)) child->show();
    if (QLayout* layout = page->layout()) layout->activate();
}

void PlaceContents(QWidget* page, QWidget* contents) {
    auto* fill = new QVBoxLayout(page);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(contents);
    ShowMadeControls(page);
}

} // namespace kesta
