// kesta-icon OUT_DIR
//
// Draws the program's icon into a hicolor theme tree: OUT_DIR/scalable/apps/
// kesta.svg and OUT_DIR/NxN/apps/kesta.png for the usual sizes. The picture is
// one list of shapes on a 256-unit square, written as SVG and painted by
// QPainter, so the scalable icon and the pictures always agree: a sheet of
// code on a blue tile, its lines prefixed with the coloured labels of the
// schema (red conditions, teal loops, a blue procedure header).
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include <cstdio>
#include <vector>

namespace {

struct Shape {
    enum Kind { RoundRect, Polygon } kind;
    const char* colour;
    std::vector<double> points; // RoundRect: x, y, width, height, radius; Polygon: x0, y0, x1, y1, ...
};

const std::vector<Shape> kShapes = {
    {Shape::RoundRect, "#1f4e79", {8, 8, 240, 240, 44}},                        // the tile
    {Shape::Polygon, "#ffffff", {52, 30, 168, 30, 206, 68, 206, 226, 52, 226}}, // the sheet
    {Shape::Polygon, "#c9d6e3", {168, 30, 206, 68, 168, 68}},                   // its folded corner
    {Shape::RoundRect, "#1d5fbf", {68, 52, 84, 14, 4}},                         // procedure header
    {Shape::RoundRect, "#d62828", {68, 80, 22, 14, 3}},                         // condition label
    {Shape::RoundRect, "#8a96a3", {96, 80, 90, 14, 4}},
    {Shape::RoundRect, "#d62828", {68, 108, 22, 14, 3}},
    {Shape::RoundRect, "#0e8a8a", {94, 108, 22, 14, 3}}, // loop label
    {Shape::RoundRect, "#8a96a3", {122, 108, 64, 14, 4}},
    {Shape::RoundRect, "#d62828", {68, 136, 22, 14, 3}},
    {Shape::RoundRect, "#0e8a8a", {94, 136, 22, 14, 3}},
    {Shape::RoundRect, "#8a96a3", {122, 136, 48, 14, 4}},
    {Shape::RoundRect, "#d62828", {68, 164, 22, 14, 3}},
    {Shape::RoundRect, "#8a96a3", {96, 164, 78, 14, 4}},
    {Shape::RoundRect, "#1d5fbf", {68, 192, 60, 14, 4}},
};

QString Number(double v) { return QString::number(v, 'g', 6); }

QByteArray Svg() {
    QString out = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n");
    for (const Shape& s : kShapes) {
        const auto& p = s.points;
        if (s.kind == Shape::RoundRect) {
            out += QStringLiteral(
                       "  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"%6\"/>\n")
                       .arg(Number(p[0]), Number(p[1]), Number(p[2]), Number(p[3]), Number(p[4]),
                            QString::fromLatin1(s.colour));
        } else {
            QString points;
            for (size_t i = 0; i + 1 < p.size(); i += 2)
                points += (i ? QStringLiteral(" ") : QString()) + Number(p[i]) + QLatin1Char(',') +
                          Number(p[i + 1]);
            out += QStringLiteral("  <polygon points=\"%1\" fill=\"%2\"/>\n")
                       .arg(points, QString::fromLatin1(s.colour));
        }
    }
    out += QStringLiteral("</svg>\n");
    return out.toUtf8();
}

QImage Picture(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 256.0, size / 256.0);
    painter.setPen(Qt::NoPen);
    for (const Shape& s : kShapes) {
        painter.setBrush(QColor(QString::fromLatin1(s.colour)));
        const auto& p = s.points;
        if (s.kind == Shape::RoundRect) {
            painter.drawRoundedRect(QRectF(p[0], p[1], p[2], p[3]), p[4], p[4]);
        } else {
            QPolygonF polygon;
            for (size_t i = 0; i + 1 < p.size(); i += 2) polygon << QPointF(p[i], p[i + 1]);
            painter.drawPolygon(polygon);
        }
    }
    return image;
}

bool Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kesta-icon OUT_DIR\n");
        return 2;
    }
    const QString out = QFile::decodeName(argv[1]);
    if (!Write(out + QStringLiteral("/scalable/apps/kesta.svg"), Svg())) return 1;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path = out + QStringLiteral("/%1x%1/apps/kesta.png").arg(size);
        QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
        if (!Picture(size).save(path, "PNG")) {
            std::fprintf(stderr, "kesta-icon: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
