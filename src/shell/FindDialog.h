// The Find dialog of the text views (FindDialog1): modeless, one search text
// of at most 255 characters and a find-next button; it always searches
// downwards, without regard to letter case and also inside words, so it
// offers no such choices.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kesta {

class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString& text);

    QLineEdit* TextBox = nullptr;
    QPushButton* FindButton = nullptr;

Q_SIGNALS:
    // The find-next button was pressed (or Enter in the text box).
    void Find();
};

} // namespace kesta
