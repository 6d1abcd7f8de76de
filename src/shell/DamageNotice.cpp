#include "shell/DamageNotice.h"

#include "platform/Cp1251.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesta {

DamageNotice::DamageNotice(QWidget* parent, std::function<void(const ModuleAddress&)> open)
    : QDialog(parent), open(std::move(open)) {
    setObjectName(QStringLiteral("DamageNotice"));
    setWindowTitle(QStringLiteral("Файл поврежден"));
    setModal(false);
    heading = new QLabel(this);
    heading->setObjectName(QStringLiteral("DamageHeading"));
    heading->setWordWrap(true);
    list = new QPlainTextEdit(this);
    list->setObjectName(QStringLiteral("DamageList"));
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list->setToolTip(QStringLiteral("Двойной щелчок или Enter на строке модуля открывает его схему"));
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    resize(640, 320);
}

void DamageNotice::Tell(const QString& file, std::vector<Damage> damage) {
    SortByPlace(damage);
    heading->setText(QStringLiteral("Файл «%1» поврежден. Не прочитаны или прочитаны не полностью "
                                    "(%2) - остальное открыто как обычно:")
                         .arg(file)
                         .arg(damage.size()));
    QString lines;
    modules.clear();
    for (size_t i = 0; i < damage.size() && i < kMaxLines; ++i) {
        lines += QString::fromUtf8(DescribeDamage(damage[i])) + u'\n';
        modules.push_back(ModuleAddress::Parse(damage[i].module));
    }
    if (damage.size() > kMaxLines) lines += QStringLiteral("... и еще %1\n").arg(damage.size() - kMaxLines);
    list->setPlainText(lines);
    show();
    raise();
}

bool DamageNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const QTextCursor at =
            list->cursorForPosition(static_cast<QMouseEvent*>(event)->position().toPoint());
        list->setTextCursor(at);
        OpenLine(at.blockNumber());
        return true;
    }
    if (watched == list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OpenLine(list->textCursor().blockNumber());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DamageNotice::OpenLine(int line) {
    if (line < 0 || static_cast<size_t>(line) >= modules.size() || !modules[line] || !open) return;
    open(*modules[line]);
}

QString DamageStatus(size_t count) {
    return QStringLiteral("Файл поврежден: не прочитано или прочитано не полностью - %1 "
                          "(список в окне «Файл поврежден»)")
        .arg(count);
}

std::string MarkedModuleText(std::string_view text, const Damage* damage) {
    if (!damage) return std::string(text);
    const std::string marker =
        std::string("//!!! KESTA: ") +
        (damage->TextCut() ? "модуль прочитан не полностью - " : "модуль не прочитан - ") +
        DamageReason(*damage);
    return cp1251::FromUtf8(marker) + "\r\n" + std::string(text);
}

} // namespace kesta
