#include "widgets/WinnersList.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace {
// The space a text box leaves around its text.
constexpr int kMargin = 4;
}  // namespace

WinnersList::WinnersList(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
}

void WinnersList::setWinners(const qv::DrawState& state, std::vector<qv::WinningChance>&& winners) {
    list_.set(state, std::move(winners));
    updateScrollRange();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void WinnersList::clear() {
    list_.clear();
    updateScrollRange();
    viewport()->update();
}

int WinnersList::lineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

// The last line can be scrolled up to the bottom edge, no further.
void WinnersList::updateScrollRange() {
    const int whole = std::max(0, (viewport()->height() - kMargin - 1) / lineHeight());
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(std::max(1, whole));
    bar->setRange(0, std::max(0, list_.lineCount() - whole));
}

void WinnersList::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int h = lineHeight();
    const int ascent = fontMetrics().ascent();
    const int top = verticalScrollBar()->value();
    // The margin is above the first line only: scrolled, the top line starts at the edge.
    const int offset = top == 0 ? kMargin : 0;
    const int first = top + std::max(0, event->rect().top() - offset) / h;
    for (int i = first, y = offset + (first - top) * h; i < list_.lineCount() && y <= event->rect().bottom();
         ++i, y += h)
        painter.drawText(QPoint(kMargin, y + ascent), list_.line(i));
}

void WinnersList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

// As in a read-only text box: the arrows scroll by a line; Page Up, Page Down and Space (with
// Shift, up) by as many lines as the box is high; Home and End to the first and the last page.
void WinnersList::keyPressEvent(QKeyEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    const bool space = event->key() == Qt::Key_Space && !(event->modifiers() & ~Qt::ShiftModifier);
    const bool pageKey = (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) &&
                         !(event->modifiers() & ~Qt::KeypadModifier);
    if (space || pageKey) {
        const bool up = space ? bool(event->modifiers() & Qt::ShiftModifier) : event->key() == Qt::Key_PageUp;
        const int page = std::max(1, viewport()->height() / lineHeight());
        bar->setValue(bar->value() + (up ? -page : page));
        return;
    }
    if (event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
        bar->triggerAction(event->key() == Qt::Key_Home ? QAbstractSlider::SliderToMinimum
                                                        : QAbstractSlider::SliderToMaximum);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void WinnersList::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateScrollRange();
}
