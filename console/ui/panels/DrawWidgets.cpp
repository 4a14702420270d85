/*
 * Draws the draw panel's small widgets: ClickLabel emits clicked on a left release, and BallCircle
 * paints its number itself on a yellow disc, never through QLabel's own painting.
 */
#include "panels/DrawWidgets.h"

#include <QMouseEvent>
#include <QPainter>

#include "widgets/FontMap.h"

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A release outside the label, after pressing inside and moving off, emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

BallCircle::BallCircle(int diameter, int fontPx, QWidget* parent) : QLabel(parent) {
    resize(diameter, diameter);
    setFont(qv::fontPx("Arial Narrow", fontPx, true));
    setAlignment(Qt::AlignCenter);
}

void BallCircle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 0));
    p.drawEllipse(rect().adjusted(0, 0, -1, -1));
    if (text().isEmpty()) return;
    p.setPen(QColor(255, 0, 0));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}
