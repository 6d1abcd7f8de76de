// The style's standard glyphs for buttons, each looked up once per style:
// finding a glyph in the icon theme takes longer than making the button that
// shows it.
#pragma once

#include <QIcon>
#include <QStyle>

namespace kesta {

QIcon StandardIcon(const QStyle* style, QStyle::StandardPixmap glyph);

} // namespace kesta
