// The small builders of the main window's controls, shared by the pages and
// the panes: fonts, named widgets, buttons, menu items, the block header memo.
#pragma once

#include <QFont>
#include <QIcon>
#include <QString>
#include <QStyle>

class QAction;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace kesta {

// "MS Sans Serif" where it is installed, else a sans font with Cyrillic letters.
QFont FormFont(int pixelSize, bool bold = false);
QFont ArialFont(int pixelSize);

template <class W> W* Named(W* widget, const char16_t* name) {
    widget->setObjectName(QString::fromUtf16(name));
    return widget;
}

QPushButton* Button(QWidget* parent, const char16_t* name, const QString& caption,
                    QStyle::StandardPixmap glyph, const QString& hint = {});
// A small square button with a glyph only.
QPushButton* SmallButton(QWidget* parent, const char16_t* name, QStyle::StandardPixmap glyph,
                         const QString& hint);
QAction* Item(QMenu* menu, const char16_t* name, const QString& caption, const QIcon& icon = {});
// The three-line memo above a schema that shows the header of a clicked block.
QPlainTextEdit* BlockHeaderMemo(QWidget* parent, const char16_t* name, bool framed);
// Controls made on a page that is already on screen: shown and laid out now,
// as the page's own showing would have done.
void ShowMadeControls(QWidget* page);
// A page filled after it joined the window has its controls made on a widget
// of their own, `contents`, apart from the window as the page itself was at
// first, so that they take the fonts and colours they would have taken then.
// Puts `contents` in `page`, filling it, and shows it when the page is shown.
void PlaceContents(QWidget* page, QWidget* contents);

} // namespace kesta
