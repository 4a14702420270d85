/*
 * Draws the program's built-in pictures with QPainter onto fixed-size pixmaps: an emblem of
 * numbered balls around a gradient disc, and card models of two number grids with a stub. Each
 * public function makes and fills its own pixmap, then calls the file-local drawBall or drawCard,
 * so no state is shared between calls. drawCard takes the stub's side and a seed that sets which
 * numbers fill the grids.
 */
#include "widgets/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace qv {

namespace {

void drawBall(QPainter& p, QPointF c, qreal r, int number) {
    // The highlight's centre sits a third of the radius up and left of the ball's centre; the
    // number's font is as tall as the radius and pads to two digits, so 7 shows as "07".
    QRadialGradient g(c - QPointF(r / 3, r / 3), r * 1.3);
    g.setColorAt(0, QColor(255, 255, 200));
    g.setColorAt(1, QColor(230, 190, 0));
    p.setBrush(g);
    p.setPen(QPen(QColor(120, 90, 0), 2));
    p.drawEllipse(c, r, r);
    QFont f("Liberation Sans");
    f.setBold(true);
    f.setPixelSize(int(r));
    p.setFont(f);
    p.setPen(QColor(0, 0, 128));
    p.drawText(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), Qt::AlignCenter,
               QString("%1").arg(number, 2, 10, QChar('0')));
}

// A card: two chances of five columns of five numbers, with a stub on one side.
void drawCard(QPainter& p, QRectF area, bool stubBelow, int seed) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(area);
    QRectF card = area;
    QRectF stub;
    if (stubBelow) {
        // The stub takes the bottom 14% of the height, or otherwise the left 24% of the width, and
        // the card's part is cut down to what remains.
        stub = QRectF(area.left(), area.bottom() - area.height() * 0.14, area.width(), area.height() * 0.14);
        card.setBottom(stub.top());
        p.setPen(QPen(Qt::gray, 1, Qt::DashDotDotLine));
    } else {
        stub = QRectF(area.left(), area.top(), area.width() * 0.24, area.height());
        card.setLeft(stub.right());
        p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    }
    p.drawLine(stubBelow ? QLineF(stub.topLeft(), stub.topRight())
                         : QLineF(stub.topRight(), stub.bottomRight()));
    QFont small("Liberation Sans");
    // For the A5 model's stub (383 x 71.82) this gives min(15.96, 42.5), so a 15 px font; the
    // floor of 6 px keeps small previews legible.
    small.setPixelSize(std::max(6, int(std::min(stub.height() / 4.5, stub.width() / 9))));
    p.setFont(small);
    p.setPen(Qt::black);
    p.drawText(stub.adjusted(4, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop, "Nome:____\nFone:____\nCartela:");
    // Two chances of a plausible card: 1..50 once each (17 is prime to 50), columns ascending.
    int numbers[50];
    // Because 17 and 50 share no factor, i * 17 mod 50 visits every residue once, so each of 1..50
    // appears once; with seed 5, i = 0 gives 6 and i = 1 gives 23.
    for (int i = 0; i < 50; ++i) numbers[i] = (i * 17 + seed) % 50 + 1;
    // Ten runs of five are sorted, two chances of five columns, matching the index chance * 25 + c
    // * 5 + r used below.
    for (int col = 0; col < 10; ++col) std::sort(numbers + col * 5, numbers + col * 5 + 5);
    qreal gw = card.width() * 0.42, gh = card.height() * 0.72;
    for (int chance = 0; chance < 2; ++chance) {
        // Chance A starts 5% in from the card's left and Chance B 55%, each 42% wide, leaving a
        // gap between them; both start 18% down, under their titles.
        QRectF grid(card.left() + card.width() * (0.05 + 0.5 * chance), card.top() + card.height() * 0.18, gw,
                    gh);
        p.setPen(Qt::black);
        QFont title("Liberation Sans");
        title.setBold(true);
        title.setPixelSize(std::max(6, int(std::min(gh / 9, gw / 6))));
        p.setFont(title);
        p.drawText(QRectF(grid.left(), card.top() + 2, gw, grid.top() - card.top() - 2), Qt::AlignCenter,
                   chance == 0 ? "Chance A" : "Chance B");
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(grid);
        // Six rows: a header row for C1..C5 and five rows of numbers, which is why the column
        // lines below start one row down.
        qreal cw = gw / 5, ch = gh / 6;
        p.setPen(QPen(Qt::black, 1));
        for (int i = 1; i < 5; ++i)
            p.drawLine(QPointF(grid.left() + i * cw, grid.top() + ch),
                       QPointF(grid.left() + i * cw, grid.bottom()));
        for (int j = 1; j < 6; ++j)
            p.drawLine(QPointF(grid.left(), grid.top() + j * ch), QPointF(grid.right(), grid.top() + j * ch));
        QFont num("Liberation Sans");
        num.setBold(true);
        num.setPixelSize(std::max(5, int(std::min(ch * 0.6, cw * 0.5))));
        p.setFont(num);
        for (int c = 0; c < 5; ++c) {
            p.setPen(Qt::black);
            p.drawText(QRectF(grid.left() + c * cw, grid.top(), cw, ch), Qt::AlignCenter,
                       QString("C%1").arg(c + 1));
            p.setPen(QColor(200, 0, 0));
            for (int r = 0; r < 5; ++r) {
                const int n = numbers[chance * 25 + c * 5 + r];
                p.drawText(QRectF(grid.left() + c * cw, grid.top() + (r + 1) * ch, cw, ch), Qt::AlignCenter,
                           QString("%1").arg(n, 2, 10, QChar('0')));
            }
        }
    }
}

}  // namespace

QPixmap emblemPicture() {
    QPixmap pm(400, 400);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient bg(QPointF(200, 200), 200);
    bg.setColorAt(0, QColor(166, 202, 240));
    bg.setColorAt(1, QColor(0, 0, 128));
    p.setBrush(bg);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(200, 200), 195, 195);
    const int balls[] = {7, 15, 23, 31, 42, 50, 3, 28};
    for (int i = 0; i < 8; ++i) {
        // Starting at minus a quarter turn puts the first ball at the top; with y growing
        // downward, the rest follow clockwise, 145 px out, so a 30 px ball stays inside the 195 px
        // disc.
        qreal a = i * 2 * M_PI / 8 - M_PI / 2;
        drawBall(p, QPointF(200 + 145 * std::cos(a), 200 + 145 * std::sin(a)), 30, balls[i]);
    }
    QFont f("Liberation Sans");
    f.setBold(true);
    f.setPixelSize(46);
    p.setFont(f);
    p.setPen(QColor(255, 255, 0));
    p.drawText(QRectF(0, 160, 400, 80), Qt::AlignCenter, "Quorvena");
    return pm;
}

QPixmap cardModelA4Picture() {
    QPixmap pm(610, 193);
    pm.fill(QColor(240, 240, 240));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Two cards side by side with the stub on the left; their different seeds keep them from
    // showing the same numbers.
    for (int i = 0; i < 2; ++i) drawCard(p, QRectF(4 + i * 303, 4, 299, 185), false, 3 + i * 7);
    return pm;
}

QPixmap cardModelA5Picture() {
    QPixmap pm(391, 521);
    pm.fill(QColor(240, 240, 240));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    drawCard(p, QRectF(4, 4, 383, 513), true, 5);
    return pm;
}

QPixmap cardPreviewPicture() {
    QPixmap pm(280, 400);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    drawCard(p, QRectF(2, 2, 276, 396), true, 9);
    return pm;
}

}  // namespace qv
