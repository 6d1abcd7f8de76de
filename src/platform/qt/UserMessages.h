// Message boxes and modal dialogs of the program. Tests replace the boxes, the
// questions and the dialogs with sinks of their own (Set...ForTests) so that
// nothing waits for a click.
#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace kesta {

enum class MessageKind { Error, Information };

void ShowMessage(QWidget* parent, MessageKind kind, const QString& text);

using MessageSink = std::function<void(MessageKind, const QString&)>;
// An empty sink restores the real boxes.
void SetMessageSinkForTests(MessageSink sink);

// A confirmation box with the buttons Yes, No and Cancel.
enum class Answer { Yes, No, Cancel };
Answer AskQuestion(QWidget* parent, const QString& text);

using QuestionSink = std::function<Answer(const QString&)>;
void SetQuestionSinkForTests(QuestionSink sink);

// Runs a modal dialog (file, colour, print) and returns its result code
// (QDialog::Accepted or Rejected). A test sink gets the dialog instead, sets
// it up as a user would and returns the code.
int RunDialog(QDialog& dialog);

using DialogSink = std::function<int(QDialog&)>;
void SetDialogSinkForTests(DialogSink sink);

} // namespace kesta
