/*
 * Draws the report's pages as a column of white sheets inside a scroll area and paints only the
 * sheets that cross the area being repainted. The zoom sets the on-screen sheet size from the
 * paper's millimetres and the screen's logical resolution. updateRanges turns that size into
 * scroll bar ranges, and the vertical bar's value is the distance from the top of the column.
 * applyZoom reads the current page before the zoom or the size changes and scrolls back to it
 * afterwards, so the same page stays in view.
 */
#include "reports/layer/PageView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <climits>
#include <cmath>

#include "reports/layer/ReportPages.h"

namespace qv::report {

namespace {

constexpr qreal kGap = 10;  // px around and between the pages
// Every zoom is clamped to these bounds in applyZoom, whatever a fit works out for a very small or
// very large viewport.
constexpr qreal kMinZoom = 0.05;
constexpr qreal kMaxZoom = 8.0;

}  // namespace

PageView::PageView(ReportPages& pages, const PageSetup& setup, QWidget* parent)
    : QAbstractScrollArea(parent), pages_(pages), setup_(setup) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // a fitted page never makes the bar come and go
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

int PageView::pageCount() const { return pages_.count(); }

// Millimetres to inches, then times dots per inch: a 210 mm A4 width at 96 dpi is 210 / 25.4 * 96
// ≈ 793.7 px.
QSizeF PageView::paperPx() const {
    return QSizeF(setup_.sizeMm.width() / 25.4 * logicalDpiX(),
                  setup_.sizeMm.height() / 25.4 * logicalDpiY());
}
qreal PageView::pageWidth() const { return paperPx().width() * zoom_; }
qreal PageView::pageHeight() const { return paperPx().height() * zoom_; }
// Page i's top is at kGap + i * pitch() in scroll coordinates.
qreal PageView::pitch() const { return pageHeight() + kGap; }

int PageView::currentPage() const {
    // Subtracting half a gap moves the switch from one page to the next to the middle of the gap
    // between them. Example: with pitch 1000, kGap 10, a viewport 600 high and the bar at 800, the
    // middle is 1095, which gives index 1, so page 2.
    const qreal middle = verticalScrollBar()->value() + viewport()->height() / 2.0 - kGap / 2;
    const int index = int(std::floor(middle / pitch()));
    return qBound(1, index + 1, pageCount());
}

void PageView::setCurrentPage(int page) {
    const int index = qBound(1, page, pageCount()) - 1;
    const qreal top = kGap + index * pitch();
    // Example: a viewport 600 high and a page 500 high leave 100 spare; page 2's top is 520, so
    // the bar goes to 470 and the page shows from 50 to 550.
    const qreal spare = viewport()->height() - pageHeight();
    // A page that fits is centred; a taller one shows its top.
    verticalScrollBar()->setValue(int(std::lround(spare >= 0 ? top - spare / 2 : top - kGap)));
    emit viewChanged();
}

// The factor passed in is used only by CustomZoom; the fit modes work it out from the viewport
// less one gap on each side.
void PageView::applyZoom(ZoomMode mode, qreal factor) {
    const int page = currentPage();
    mode_ = mode;
    const QSizeF paper = paperPx();
    const qreal fitWidth = (viewport()->width() - 2 * kGap) / paper.width();
    if (mode == FitInView)
        factor = std::min(fitWidth, (viewport()->height() - 2 * kGap) / paper.height());
    else if (mode == FitToWidth)
        factor = fitWidth;
    zoom_ = qBound(kMinZoom, factor, kMaxZoom);
    // Done before setCurrentPage, because a scroll bar clamps its value to its range, and the old
    // range would misplace the page.
    updateRanges();
    setCurrentPage(page);
    viewport()->update();
}

void PageView::setZoomFactor(qreal factor) { applyZoom(CustomZoom, factor); }
void PageView::fitInView() { applyZoom(FitInView, zoom_); }
void PageView::fitToWidth() { applyZoom(FitToWidth, zoom_); }

void PageView::updateRanges() {
    // The top gap, then each page with the gap under it. Three pages at pitch 510 in a viewport
    // 600 high give 1540 in total, so the bar's maximum is 940; it is capped at INT_MAX because a
    // long report at a high zoom can overflow an int.
    const qreal total = kGap + pageCount() * pitch();
    QScrollBar* v = verticalScrollBar();
    v->setRange(0,
                int(std::min<qreal>(INT_MAX, std::max<qreal>(0, std::ceil(total - viewport()->height())))));
    v->setPageStep(viewport()->height());
    v->setSingleStep(std::max(1, int(pitch() / 20)));
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(0, int(std::ceil(pageWidth() + 2 * kGap - viewport()->width()))));
    h->setPageStep(viewport()->width());
    h->setSingleStep(20);
}

void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Reapplies the mode, so a fit mode refits to the new size and a custom zoom keeps its factor
    // but gets new ranges.
    applyZoom(mode_, zoom_);
}

void PageView::scrollContentsBy(int, int) {
    // paintEvent places the sheets from the scroll bar values, so a scroll needs only a repaint
    // and news of the current page.
    viewport()->update();
    emit viewChanged();
}

void PageView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const qreal top = verticalScrollBar()->value();
    const qreal width = pageWidth(), height = pageHeight();
    const qreal spareWidth = viewport()->width() - width;
    // The sheet is centred when at least a gap is spare on each side; otherwise it follows the
    // horizontal bar.
    const qreal left = spareWidth >= 2 * kGap ? spareWidth / 2 : kGap - horizontalScrollBar()->value();
    const QRectF area = event->rect();
    // Only the page indexes whose pitch band crosses the dirty area are visited, so painting costs
    // the same for any report length.
    const int first = std::max(0, int(std::floor((top + area.top() - kGap) / pitch())));
    const int last = std::min(pageCount() - 1, int(std::floor((top + area.bottom()) / pitch())));
    const qreal dpiX = logicalDpiX(), dpiY = logicalDpiY();
    for (int i = first; i <= last; ++i) {
        const QRectF paper(left, kGap + i * pitch() - top, width, height);
        if (!paper.intersects(area)) continue;
        // Drawn before the sheet, so the shadow shows only past its right and bottom edges.
        painter.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 90));  // a shadow under the sheet
        painter.fillRect(paper, Qt::white);
        painter.save();
        painter.setClipRect(paper);
        painter.translate(paper.topLeft());
        // paintPage then draws in zoom-1 pixels, with its origin at the sheet's top-left corner
        // and clipped to the sheet.
        painter.scale(zoom_, zoom_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        paintPage(painter, pages_.page(i), dpiX, dpiY);
        painter.restore();
    }
}

}  // namespace qv::report
