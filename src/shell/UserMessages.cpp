/*
 * Shows a message in a modal box, or hands it to a sink when one is set.
 */
#include "shell/UserMessages.h"

#include <QApplication>
#include <QMessageBox>

namespace kesta {
namespace {

// Starts empty, so real boxes appear until a sink is set.
MessageSink& Sink() {
    static MessageSink sink;
    return sink;
}

} // namespace

void ShowMessage(QWidget* parent, MessageKind kind, const QString& text) {
    if (Sink()) {
        Sink()(kind, text);
        return;
    }
    const QString title = QApplication::applicationDisplayName();
    if (kind == MessageKind::Error)
        QMessageBox::critical(parent, title, text);
    else
        QMessageBox::information(parent, title, text);
}

void SetMessageSinkForTests(MessageSink sink) { Sink() = std::move(sink); }

} // namespace kesta
