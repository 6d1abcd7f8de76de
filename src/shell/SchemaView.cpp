#include "shell/SchemaView.h"

namespace kesta {

void SchemaView::mousePressEvent(QMouseEvent* event) {
    TextView::mousePressEvent(event);
    emit MousePressed();
}

void SchemaView::mouseReleaseEvent(QMouseEvent* event) {
    TextView::mouseReleaseEvent(event);
    emit MouseReleased();
}

} // namespace kesta
