#include "shell/SchemaView.h"

namespace kesta {

void SchemaView::mousePressEvent(QMouseEvent* event) {
    TextView::mousePressEvent(event);
    Q_EMIT MousePressed();
}

void SchemaView::mouseReleaseEvent(QMouseEvent* event) {
    TextView::mouseReleaseEvent(event);
    Q_EMIT MouseReleased();
}

} // namespace kesta
