/*
 * Each entry point first tests a replaceable function held in a static of its own and, when that
 * is empty, falls back to the real Qt box or dialog.
 */
#include "platform/qt/UserMessages.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace kesta {
namespace {

// Returned by reference, so the setter assigns to the same object that ShowMessage tests; it
// starts empty.
MessageSink& Sink() {
    static MessageSink sink;
    return sink;
}

QuestionSink& Questions() {
    static QuestionSink sink;
    return sink;
}

DialogSink& Dialogs() {
    static DialogSink sink;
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

Answer AskQuestion(QWidget* parent, const QString& text) {
    if (Questions()) return Questions()(text);
    const auto button =
        QMessageBox::question(parent, QApplication::applicationDisplayName(), text,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // Escape or closing the box counts as Cancel, so only an explicit Yes or No gives those
    // answers.
    return button == QMessageBox::Yes ? Answer::Yes : button == QMessageBox::No ? Answer::No : Answer::Cancel;
}

void SetQuestionSinkForTests(QuestionSink sink) { Questions() = std::move(sink); }

// Without a sink, exec() blocks here in its own event loop until the dialog closes.
int RunDialog(QDialog& dialog) {
    if (Dialogs()) return Dialogs()(dialog);
    return dialog.exec();
}

void SetDialogSinkForTests(DialogSink sink) { Dialogs() = std::move(sink); }

} // namespace kesta
