// Message boxes of the program. Tests replace the boxes with a sink of their
// own (SetMessageSinkForTests) so that nothing waits for a click.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kesta {

enum class MessageKind { Error, Information };

void ShowMessage(QWidget* parent, MessageKind kind, const QString& text);

using MessageSink = std::function<void(MessageKind, const QString&)>;
// An empty sink restores the real boxes.
void SetMessageSinkForTests(MessageSink sink);

// A question with the buttons Yes, No and Cancel; closing the box answers
// Cancel. Tests answer through a sink of their own.
enum class Answer { Yes, No, Cancel };

Answer AskQuestion(QWidget* parent, const QString& text);

using QuestionSink = std::function<Answer(const QString&)>;
// An empty sink restores the real boxes.
void SetQuestionSinkForTests(QuestionSink sink);

} // namespace kesta
