#pragma once
// The pages of a report one under the other, as the preview shows them. Only the pages in view
// are laid out and painted, each time they come into view, so a report of any length opens and
// scrolls at once and takes the memory of a few pages.
//
// Zoom: the whole page in the view, the page's width in the view, or a factor (1.0: the paper's
// own size at the screen's resolution). The current page is the one at the middle of the view.

#include <QAbstractScrollArea>

#include "reports/layer/Report.h"

namespace qv::report {

class ReportPages;

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum ZoomMode { FitInView, FitToWidth, CustomZoom };

    PageView(ReportPages& pages, const PageSetup& setup, QWidget* parent = nullptr);

    int pageCount() const;
    int currentPage() const;        // 1-based
    void setCurrentPage(int page);  // brings the page into view (clamped to the pages there are)
    ZoomMode zoomMode() const { return mode_; }
    qreal zoomFactor() const { return zoom_; }
    void setZoomFactor(qreal factor);  // a zoom of its own (CustomZoom)
    void fitInView();
    void fitToWidth();

signals:
    // The current page, the zoom or the view's size changed.
    void viewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSizeF paperPx() const;  // the page at zoom 1
    qreal pageHeight() const;
    qreal pageWidth() const;
    qreal pitch() const;  // from one page's top to the next
    void applyZoom(ZoomMode mode, qreal factor);
    void updateRanges();

    ReportPages& pages_;
    PageSetup setup_;
    ZoomMode mode_ = FitInView;
    qreal zoom_ = 1.0;
};

}  // namespace qv::report
