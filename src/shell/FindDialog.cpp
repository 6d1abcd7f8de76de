#include "shell/FindDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesta {

FindDialog::FindDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FindDialog1"));
    setWindowTitle(QStringLiteral("Найти"));
    setModal(false);

    TextBox = new QLineEdit(this);
    TextBox->setObjectName(QStringLiteral("FindText"));
    TextBox->setMaxLength(255);
    FindButton = new QPushButton(QStringLiteral("Найти далее"), this);
    FindButton->setObjectName(QStringLiteral("FindNext"));
    FindButton->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Образец:"), this));
    row->addWidget(TextBox, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FindButton);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addLayout(buttons);

    connect(FindButton, &QPushButton::clicked, this, &FindDialog::Find);
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
}

QString FindDialog::FindText() const { return TextBox->text(); }
void FindDialog::SetFindText(const QString& text) { TextBox->setText(text); }

} // namespace kesta
