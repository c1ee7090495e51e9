#include "ChunkIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

constexpr int SIZE = 16;
const QColor OUTLINE(64, 64, 64);
const QColor PAPER(255, 255, 255);

QIcon Paint(const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(SIZE, SIZE);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    draw(painter);
    painter.end();
    return QIcon(pixmap);
}

// A sheet with a folded top right corner, 10 x 14 pixels.
void Page(QPainter& p, int x = 3, int y = 1) {
    QPolygon sheet({{x, y}, {x + 7, y}, {x + 10, y + 3}, {x + 10, y + 14}, {x, y + 14}});
    p.setPen(OUTLINE);
    p.setBrush(PAPER);
    p.drawPolygon(sheet);
    p.setBrush(QColor(208, 208, 208));
    p.drawPolygon(QPolygon({{x + 7, y}, {x + 7, y + 3}, {x + 10, y + 3}}));
}

void BandedPage(QPainter& p, const QColor& band) {
    Page(p);
    p.fillRect(4, 6, 9, 4, band);
}

void Folder(QPainter& p, bool open) {
    const QColor body(232, 188, 72);
    p.setPen(QColor(150, 110, 20));
    p.setBrush(body.darker(115));
    p.drawPolygon(QPolygon({{1, 3}, {6, 3}, {7, 5}, {14, 5}, {14, 13}, {1, 13}}));
    p.setBrush(body);
    if (open)
        p.drawPolygon(QPolygon({{3, 7}, {15, 7}, {13, 13}, {1, 13}}));
    else
        p.drawRect(1, 6, 13, 7);
}

void Landscape(QPainter& p) {
    p.setPen(OUTLINE);
    p.setBrush(QColor(150, 200, 245));
    p.drawRect(1, 2, 14, 11);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 210, 40));
    p.drawEllipse(10, 4, 3, 3);
    p.setBrush(QColor(70, 150, 60));
    p.drawPolygon(QPolygon({{2, 13}, {6, 7}, {9, 11}, {11, 9}, {15, 13}}));
}

void Ribbon(QPainter& p) {
    Page(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 30));
    p.drawPolygon(QPolygon({{8, 1}, {11, 1}, {11, 9}, {9, 7}, {8, 9}}));
}

void Stack(QPainter& p) {
    Page(p, 5, 0);
    Page(p, 3, 1);
    Page(p, 1, 1);
}

void Question(QPainter& p) {
    Page(p);
    p.setPen(QColor(30, 60, 160));
    QFont font = p.font();
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(3, 3, 11, 12), Qt::AlignCenter, QStringLiteral("?"));
}

void TextLines(QPainter& p) {
    Page(p);
    p.setPen(QColor(120, 120, 120));
    for (int y = 5; y <= 12; y += 2)
        p.drawLine(5, y, 11, y);
}

void Warning(QPainter& p) {
    p.setPen(QColor(120, 90, 0));
    p.setBrush(QColor(250, 210, 40));
    p.drawPolygon(QPolygon({{8, 1}, {15, 14}, {1, 14}}));
    p.setPen(QColor(20, 20, 20));
    p.drawLine(8, 5, 8, 10);
    p.drawPoint(8, 12);
}

// An orange disc at the bottom right holding a white double-headed arrow: "this size was measured".
void SizeBadge(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QColor(160, 70, 0));
    p.setBrush(QColor(245, 130, 20));
    p.drawEllipse(QRectF(8.5, 8.5, 7, 7));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::white);
    p.drawLine(10, 12, 14, 12);
    p.drawPoint(11, 11);
    p.drawPoint(11, 13);
    p.drawPoint(13, 11);
    p.drawPoint(13, 13);
}

} // namespace

QList<QIcon> PaintChunkIcons() {
    return {
        Paint([](QPainter& p) { Folder(p, false); }),
        Paint([](QPainter& p) { Folder(p, true); }),
        Paint(Landscape),
        Paint(Stack),
        Paint(Question),
        Paint([](QPainter& p) { Page(p); }),
        Paint(Ribbon),
        Paint([](QPainter& p) { BandedPage(p, QColor(40, 90, 220)); }),
        Paint([](QPainter& p) { BandedPage(p, QColor(210, 40, 40)); }),
        Paint([](QPainter& p) { BandedPage(p, QColor(40, 160, 60)); }),
        Paint(TextLines),
        Paint(Warning),
        Paint([](QPainter& p) {
            Folder(p, false);
            SizeBadge(p);
        }),
        Paint([](QPainter& p) {
            Page(p);
            SizeBadge(p);
        }),
    };
}
