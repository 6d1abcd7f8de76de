// A check box that reports the release of any mouse button over it after it
// has handled the release itself, so a click has already changed the box.
// Toggling with the keyboard reports nothing.
#pragma once

#include <QCheckBox>

namespace kesta {

class MouseUpCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

Q_SIGNALS:
    void MouseReleased();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace kesta
