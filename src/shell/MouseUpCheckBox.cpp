#include "shell/MouseUpCheckBox.h"

#include <QMouseEvent>

namespace kesta {

void MouseUpCheckBox::mouseReleaseEvent(QMouseEvent* event) {
    QCheckBox::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint())) Q_EMIT MouseReleased();
}

} // namespace kesta
