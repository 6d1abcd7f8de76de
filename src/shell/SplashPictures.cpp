#include "shell/SplashPictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>

namespace kesta {
namespace {

QFont SansFont(int pixelSize, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Arial")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont MonoFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Courier New")});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

} // namespace

QPixmap DrawSplashPicture() {
    QPixmap picture(500, 330);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, 330);
    sky.setColorAt(0, QColor(4, 6, 28));
    sky.setColorAt(1, QColor(20, 30, 70));
    p.fillRect(picture.rect(), sky);

    // Stars at fixed places, so the picture is the same on every start.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        const int x = (i * 97 + 31) % 500;
        const int y = (i * 53 + 17) % 150;
        p.setBrush(QColor(255, 255, 220, 120 + (i * 37) % 135));
        p.drawEllipse(QPointF(x, y), 1.0 + (i % 3) * 0.4, 1.0 + (i % 3) * 0.4);
    }

    QRadialGradient glow(QPointF(410, 70), 60);
    glow.setColorAt(0, QColor(255, 250, 200, 160));
    glow.setColorAt(1, QColor(255, 250, 200, 0));
    p.setBrush(glow);
    p.drawEllipse(QPointF(410, 70), 60, 60);
    p.setBrush(QColor(250, 244, 200));
    p.drawEllipse(QPointF(410, 70), 30, 30);
    p.setBrush(QColor(4, 6, 28));
    p.drawEllipse(QPointF(422, 62), 27, 27);

    // A sheet of schema under the night sky.
    const QRectF sheet(30, 150, 330, 165);
    p.setBrush(QColor(254, 247, 203));
    p.setPen(QPen(QColor(90, 80, 40), 2));
    p.drawRoundedRect(sheet, 6, 6);
    const QStringList labels = {QString(),
                                QStringLiteral("1i_"),
                                QStringLiteral("1i_2с_"),
                                QStringLiteral("1i_2с_"),
                                QStringLiteral("1i_"),
                                QString(),
                                QStringLiteral("3i_")};
    const QStringList code = {QStringLiteral("Если Ночь Тогда"),   QStringLiteral("Для Н = 1 По 7 Цикл"),
                              QStringLiteral("Кеста.Смотреть();"), QStringLiteral("// не спать"),
                              QStringLiteral("КонецЦикла;"),       QStringLiteral("Иначе"),
                              QStringLiteral("Спать();")};
    p.setFont(MonoFont(14));
    for (int i = 0; i < labels.size(); ++i) {
        const qreal y = sheet.top() + 24 + i * 20;
        p.setPen(QColor(220, 0, 0));
        p.drawText(QPointF(sheet.left() + 12, y), labels.at(i));
        p.setPen(i == 3 ? QColor(0, 127, 127) : QColor(0, 0, 0));
        p.drawText(QPointF(sheet.left() + 80, y), code.at(i));
    }

    // An eye that watches the configurator by night.
    QPainterPath eye;
    eye.moveTo(385, 240);
    eye.quadTo(430, 200, 475, 240);
    eye.quadTo(430, 280, 385, 240);
    p.setPen(QPen(QColor(200, 30, 30), 3));
    p.setBrush(QColor(255, 235, 120));
    p.drawPath(eye);
    p.setBrush(QColor(180, 20, 20));
    p.drawEllipse(QPointF(430, 240), 14, 14);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(430, 240), 4, 11);
    return picture;
}

QPixmap DrawSplashStrip() {
    QPixmap strip(501, 77);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, 501, 0);
    ground.setColorAt(0, QColor(60, 0, 0));
    ground.setColorAt(1, QColor(0, 0, 0));
    p.fillRect(strip.rect(), ground);
    p.setFont(SansFont(44, true));
    p.setPen(QColor(255, 60, 40));
    p.drawText(QRect(12, 0, 260, 77), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("KESTA"));
    p.setFont(MonoFont(20));
    p.setPen(QColor(255, 220, 90));
    p.drawText(QRect(250, 0, 240, 77), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("1i_2с_3i_"));
    return strip;
}

} // namespace kesta
