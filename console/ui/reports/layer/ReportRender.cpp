// Painting laid-out pages on printers, PDF files and the preview.
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <numeric>

#include "reports/layer/Report.h"
#include "reports/layer/ReportPages.h"
#include "widgets/FontMap.h"

namespace qv::report {

namespace {

// Text is measured at a printer's resolution so that the sizes hold on paper.
constexpr qreal kMeasureDpi = 1200.0;

// Built once, on first use: a 1×1 image whose dots per metre give it a logical resolution of
// kMeasureDpi. For example, 1200 / 0.0254 rounds to 47244 dots per metre, so font metrics taken on
// it are in 1200-dpi pixels.
const QImage& measureDevice() {
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        const int dpm = qRound(kMeasureDpi / 0.0254);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}

// TextDontClip lets text that overflows its box still be drawn in full; lines wrap only when the
// item asks for it.
int textFlags(const LaidOutItem& it) {
    int flags = int(it.align) | Qt::TextDontClip;
    if (it.wordWrap) flags |= Qt::TextWordWrap;
    return flags;
}

}  // namespace

// Both measuring and painting go through this, so a text measured in textSizeMm takes the same
// room when painted.
QFont printFont(const QFont& font) {
    QFont f = font;
    f.setPointSizeF(qv::pointSizeOf(font));
    return f;
}

// Measures in 1200-dpi pixels, then divides by about 47.24 px per mm. A width of 0 or less means
// no limit (1e7 px). For example, 10 mm becomes 472.4 px before measuring.
QSizeF textSizeMm(const QString& text, const QFont& font, qreal widthMm, bool wrap) {
    const QFontMetricsF fm(printFont(font), &measureDevice());
    const qreal pxPerMm = kMeasureDpi / 25.4;
    const qreal width = widthMm > 0 ? widthMm * pxPerMm : 1e7;
    const QRectF r = fm.boundingRect(QRectF(0, 0, width, 1e7), wrap ? Qt::TextWordWrap : 0, text);
    return QSizeF(r.width() / pxPerMm, r.height() / pxPerMm);
}

// Millimetres become device pixels at dpi / 25.4. Pen widths are given in 96-dpi pixels, scaled by
// dpiX / 96 and never thinner than one device pixel. For example, at 600 dpi a 1 px pen is drawn
// 6.25 px wide.
void paintPage(QPainter& painter, const Page& page, qreal dpiX, qreal dpiY) {
    const qreal sx = dpiX / 25.4;
    const qreal sy = dpiY / 25.4;
    const qreal penScale = dpiX / 96.0;
    auto dev = [&](const QRectF& mm) {
        return QRectF(mm.x() * sx, mm.y() * sy, mm.width() * sx, mm.height() * sy);
    };
    auto penOf = [&](const LaidOutItem& it) {
        if (it.penStyle == Qt::NoPen) return QPen(Qt::NoPen);
        QPen pen(it.penColour.isValid() ? it.penColour : QColor(Qt::black));
        pen.setWidthF(qMax<qreal>(1.0, it.penWidthPx * penScale));
        pen.setStyle(it.penStyle);
        return pen;
    };

    // Saved and restored so that the pen, brush and font set for the items do not stay on the
    // caller's painter.
    painter.save();
    for (const LaidOutItem& it : page.items) {
        const QRectF r = dev(it.rectMm);
        switch (it.kind) {
            case ItemKind::Rect:
                painter.setPen(penOf(it));
                painter.setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush(Qt::NoBrush));
                painter.drawRect(r);
                break;
            case ItemKind::Line:
                painter.setPen(penOf(it));
                // A line of zero height is horizontal; any other line is drawn down the left edge
                // of its box, and the box's width is not used.
                painter.drawLine(r.topLeft(), it.rectMm.height() == 0 ? r.topRight() : r.bottomLeft());
                break;
            case ItemKind::Picture:
                if (it.image.isNull()) break;
                // The inner save and restore drop the picture's clip before the next item is
                // painted.
                painter.save();
                painter.setClipRect(dev(it.clipMm));
                painter.drawImage(r, it.image);
                painter.restore();
                break;
            case ItemKind::Text:
                // The background is filled even when there is no text to draw.
                if (it.background.isValid()) painter.fillRect(r, it.background);
                if (it.text.isEmpty()) break;
                painter.setFont(printFont(it.font));
                painter.setPen(it.colour.isValid() ? it.colour : QColor(Qt::black));
                painter.drawText(r, textFlags(it), it.text);
                break;
        }
    }
    painter.restore();
}

// `order` lists the pages to put out, one device page per entry. Full page, zero margins and the
// layout are set before begin(), so millimetres count from the paper's edge. A false from
// `progress` ends painting and returns false.
bool renderPages(ReportPages& pages, const QVector<int>& order, const PageSetup& setup,
                 QPagedPaintDevice& device, const PageProgress& progress) {
    if (auto* printer = dynamic_cast<QPrinter*>(&device)) printer->setFullPage(true);
    const QPageLayout layout(QPageSize(setup.sizeMm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                             QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    device.setPageLayout(layout);
    QPainter painter;
    if (!painter.begin(&device)) return false;
    for (int step = 0; step < order.size(); ++step) {
        // A negative entry gives a blank page. Any other entry is clamped into range: with 5
        // pages, 9 paints the last page (index 4).
        const int index = order[step] < 0 ? -1 : qBound(0, order[step], pages.count() - 1);
        // Progress receives the 1-based step and the page number, which is 0 for a blank page.
        if (progress && !progress(step + 1, index + 1)) {
            painter.end();
            return false;
        }
        // begin() already opened the first page, so only later steps start a new one.
        if (step > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        if (index >= 0) paintPage(painter, pages.page(index), device.logicalDpiX(), device.logicalDpiY());
    }
    return painter.end();
}

bool Report::renderToPdf(const QString& path) {
    ReportPages pages(*this);
    QPdfWriter writer(path);
    writer.setTitle(name);
    writer.setCreator(QStringLiteral("Quorvena"));
    // Every page once, in its own order, with no progress callback.
    QVector<int> order(pages.count());
    std::iota(order.begin(), order.end(), 0);
    return renderPages(pages, order, page, writer);
}

}  // namespace qv::report
