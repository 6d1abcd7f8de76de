// A schema view (RichEdit1, RichEdit5): a text view that reports a mouse
// press and release after the view itself has handled them, so the caret
// already stands where the user clicked.
#pragma once

#include "platform/qt/TextView.h"

namespace kesta {

class SchemaView : public TextView {
    Q_OBJECT
public:
    using TextView::TextView;

Q_SIGNALS:
    void MousePressed();
    void MouseReleased();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace kesta
