#include "shell/ControlPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace kesta {
namespace {

QIcon Draw(const std::function<void(QPainter&)>& paint) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return QIcon(pixmap);
}

void Sheet(QPainter& p, const QColor& fill, const QColor& lines) {
    p.setPen(QColor(60, 60, 60));
    p.setBrush(fill);
    p.drawRect(QRectF(2.5, 1.5, 11, 13));
    p.setPen(lines);
    for (int y = 5; y <= 11; y += 3) p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
}

} // namespace

QList<QIcon> DrawTreeImages() {
    return {
        Draw([](QPainter& p) {
            p.setPen(QColor(40, 70, 120));
            p.setBrush(QColor(120, 170, 230));
            p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
        }),
        Draw([](QPainter& p) {
            p.setPen(QColor(40, 90, 40));
            p.setBrush(QColor(130, 200, 120));
            p.drawRect(QRectF(3.5, 3.5, 9, 9));
        }),
        Draw([](QPainter& p) {
            p.setPen(QColor(50, 50, 50));
            p.setBrush(QColor(230, 230, 240));
            p.drawRect(QRectF(1.5, 2.5, 13, 11));
            p.fillRect(QRectF(2, 3, 12, 3), QColor(40, 80, 170));
            p.fillRect(QRectF(4, 8, 5, 2), QColor(150, 150, 150));
        }),
        Draw([](QPainter& p) { Sheet(p, QColor(255, 255, 230), QColor(200, 0, 0)); }),
        Draw([](QPainter& p) { Sheet(p, QColor(240, 240, 255), QColor(0, 90, 160)); }),
        Draw([](QPainter& p) {
            QPainterPath folder;
            folder.moveTo(1.5, 4.5);
            folder.lineTo(6.5, 4.5);
            folder.lineTo(8, 6);
            folder.lineTo(14.5, 6);
            folder.lineTo(14.5, 13.5);
            folder.lineTo(1.5, 13.5);
            folder.closeSubpath();
            p.setPen(QColor(120, 90, 20));
            p.setBrush(QColor(240, 200, 80));
            p.drawPath(folder);
        }),
    };
}

QList<QIcon> DrawOverviewImages() {
    const auto arrow = [](bool up, const QColor& colour) {
        return Draw([up, colour](QPainter& p) {
            QPainterPath path;
            path.moveTo(8, up ? 2 : 14);
            path.lineTo(14, up ? 9 : 7);
            path.lineTo(2, up ? 9 : 7);
            path.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawPath(path);
            p.fillRect(QRectF(6, up ? 9 : 3, 4, 4), colour);
        });
    };
    return {
        arrow(true, QColor(0, 110, 200)),
        arrow(false, QColor(0, 110, 200)),
        arrow(true, QColor(200, 60, 0)),
        Draw([](QPainter& p) {
            p.setPen(QColor(60, 60, 60));
            p.setBrush(QColor(255, 255, 128));
            p.drawRect(QRectF(1.5, 4.5, 13, 8));
        }),
        Draw([](QPainter& p) {
            QPainterPath mark;
            mark.moveTo(4, 1.5);
            mark.lineTo(12, 1.5);
            mark.lineTo(12, 14.5);
            mark.lineTo(8, 10.5);
            mark.lineTo(4, 14.5);
            mark.closeSubpath();
            p.setPen(QColor(120, 0, 0));
            p.setBrush(QColor(220, 30, 30));
            p.drawPath(mark);
        }),
    };
}

} // namespace kesta
