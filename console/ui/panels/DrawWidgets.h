#pragma once
// Small widgets of the draw panel: a clickable label (ball panels, links, the enlarged picture)
// and the yellow circle of the last-ten strip.

#include <QColor>
#include <QLabel>

// A label that reports a left click, as the panels and pictures of the draw do.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    // Acts as a click by the operator.
    void click() { emit clicked(); }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A number in red on a yellow circle of the label's size (the last-ten strip).
class BallCircle : public QLabel {
    Q_OBJECT
public:
    BallCircle(int diameter, int fontPx, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
