/*
 * Lays out a report's pages only when they are asked for. The constructor works out, from the band
 * heights and the row count alone, how many detail bands fit on a page, how many pages hold detail
 * bands, and whether the summary needs a page of its own. page() serves a page from a short
 * most-recently-used list, or builds it with layOut. layOut places the header, that page's rows
 * and, on the last page, the summary, each through place, which turns a band's elements into items
 * in paper millimetres and moves the running y down. moveTo records the last row made current, so
 * the summary moves the source again only when it must.
 */
#include "reports/layer/ReportPages.h"

#include <QLocale>
#include <algorithm>

namespace qv::report {

namespace {

// 96-dpi pixels to mm, for pictures drawn unscaled.
constexpr qreal kMmPerPx = 25.4 / 96.0;
// Without this tolerance, a band whose floating-point sum ends exactly on the bottom margin could
// be judged one hair too tall and pushed to the next page.
constexpr qreal kSlack = 1e-6;  // sums of tenths of mm
// Pages kept laid out: more than a preview shows at its smallest zoom.
constexpr size_t kKeptPages = 12;

// DataText prefers the element's own value callback over the source's field. RecordCount prints
// the count that place was handed, not a count of its own.
QString textOf(const Element& e, const DataSource& source, int count, const QDate& date) {
    switch (e.kind) {
        case ElementKind::Label:
            return e.text;
        case ElementKind::DataText:
            if (e.value) return e.value();
            if (source.field) {
                const QVariant v = source.field(e.field);
                return v.isNull() ? QString() : v.toString();
            }
            return QString();
        case ElementKind::SystemDate:
            return e.text + QLocale().toString(date, QLocale::ShortFormat);
        case ElementKind::RecordCount:
            return QString::number(count);
        default:
            return QString();
    }
}

}  // namespace

ReportPages::ReportPages(Report& report) : report_(report) {
    header_ = report.band(BandType::PageHeader);
    detail_ = report.band(BandType::Detail);
    summary_ = report.band(BandType::Summary);
    date_ = report.today ? report.today() : QDate::currentDate();
    // With no rowCount the detail band prints once. A negative count is taken as 0.
    rows_ = report.source.rowCount ? std::max(0, report.source.rowCount()) : 1;

    // Every page starts alike (the header, then the detail bands), so one page's breaks are every
    // page's. The sums run as a page is laid out, so a band ends where it always did.
    const PageSetup& setup = report.page;
    // The lowest point, in mm from the paper's top, that a band may reach.
    const qreal bottom = setup.sizeMm.height() - setup.marginsMm.bottom();
    qreal start = setup.marginsMm.top();
    if (header_) start += header_->heightMm;
    if (detail_ && rows_ > 0) {
        const qreal height = detail_->heightMm;
        qreal y = start;
        int n = 0;
        // A page takes at least one band, even one taller than the page.
        while (n < rows_ && (n == 0 || y + height <= bottom + kSlack)) {
            y += height;
            ++n;
        }
        perPage_ = n;
        // Ceiling division: 40 rows at 18 a page gives 39 / 18 + 1 = 3 pages.
        detailPages_ = (rows_ - 1) / perPage_ + 1;
        y = start;
        // y becomes the end of the last page's bands: with 40 rows, rows 36 to 39, so 4 bands
        // below the header.
        for (int i = (detailPages_ - 1) * perPage_; i < rows_; ++i) y += height;
        // The summary goes alone on a page only when it does not fit below those bands. With no
        // detail band or no rows, this block is skipped, so there is one page and the summary
        // shares it.
        summaryAlone_ = summary_ && !(y + summary_->heightMm <= bottom + kSlack);
    }
    // The report's detailCount() is set here, before any page is laid out.
    count_ = detailPages_ + (summaryAlone_ ? 1 : 0);
    report.detailCount_ = detailCount();
}

const Page& ReportPages::page(int index) {
    // Out-of-range indexes are clamped; count_ is never below 1, so the range is never empty.
    index = std::clamp(index, 0, count_ - 1);
    // A page found in the list is moved to the front, so the page dropped is always the one used
    // longest ago.
    auto it = std::find_if(kept_.begin(), kept_.end(), [index](const auto& p) { return p.first == index; });
    if (it != kept_.end()) {
        if (it != kept_.begin()) {
            auto found = std::move(*it);
            kept_.erase(it);
            kept_.push_front(std::move(found));
        }
        return kept_.front().second;
    }
    Page laid = layOut(index);
    kept_.emplace_front(index, std::move(laid));
    // The dropped page is laid out again if asked for later; any reference to it returned earlier
    // is no longer valid.
    if (kept_.size() > kKeptPages) kept_.pop_back();
    return kept_.front().second;
}

// Bypasses the list and lays out every page afresh, moving the source through all the rows in
// order.
QVector<Page> ReportPages::all() {
    QVector<Page> out;
    out.reserve(count_);
    for (int i = 0; i < count_; ++i) out.push_back(layOut(i));
    return out;
}

void ReportPages::moveTo(int row) {
    moved_ = row;
    if (report_.source.moveTo) report_.source.moveTo(row);
}

Page ReportPages::layOut(int index) {
    Page page;
    qreal y = report_.page.marginsMm.top();
    // Detail bands before this page: the count its header shows.
    const int before = detail_ ? std::min(qint64(index) * perPage_, qint64(rows_)) : 0;
    if (header_) place(page, *header_, y, -1, before);
    if (!detail_) {
        // The rows are still gone through, as their moves may set what the summary shows.
        if (index == 0)
            for (int row = 0; row < rows_; ++row) moveTo(row);
    } else if (index < detailPages_) {
        // Each band gets count row + 1, so a RecordCount in the detail band shows its own 1-based
        // number.
        for (int row = before, end = std::min(rows_, before + perPage_); row < end; ++row) {
            moveTo(row);
            place(page, *detail_, y, row, row + 1);
        }
    }
    // On a summary-only page, index equals detailPages_, so the detail branch above placed nothing
    // and the summary sits right below the header.
    if (summary_ && index == count_ - 1) {
        // Alone on its page, it still follows the last row, as it does after the last detail band.
        if (detail_ && rows_ > 0 && moved_ != rows_ - 1) moveTo(rows_ - 1);
        place(page, *summary_, y, -1, detailCount());
    }
    return page;
}

void ReportPages::place(Page& pg, const Band& b, qreal& y, int detailIndex, int count) {
    const PageSetup& setup = report_.page;
    // A band width of 0 means the page's content width.
    const qreal width = b.widthMm > 0 ? b.widthMm : setup.contentWidthMm();
    const QPointF origin(setup.marginsMm.left(), y);
    auto base = [&](ItemKind kind, const QString& name) {
        LaidOutItem it;
        it.kind = kind;
        it.name = name;
        it.band = b.type;
        it.detailIndex = detailIndex;
        return it;
    };
    // The frame and the top line carry the band's name, so a page can be searched for them by
    // name.
    if (b.frame) {
        LaidOutItem it = base(ItemKind::Rect, b.name);
        it.rectMm = QRectF(origin, QSizeF(width, b.heightMm));
        it.penWidthPx = b.framePenPx;
        it.penColour = Qt::black;
        pg.items.push_back(it);
    }
    if (b.topLine != Qt::NoPen) {
        LaidOutItem it = base(ItemKind::Line, b.name);
        it.rectMm = QRectF(origin, QSizeF(width, 0));
        it.penWidthPx = 1;
        it.penStyle = b.topLine;
        it.penColour = Qt::black;
        pg.items.push_back(it);
    }
    for (const Element& e : b.elements) {
        // Element positions are relative to the band; translating them by the left margin and the
        // running y puts them on the paper.
        const QRectF r = e.rectMm.translated(origin);
        switch (e.kind) {
            case ElementKind::Shape: {
                LaidOutItem it =
                    base(e.shape == ShapeKind::Rectangle ? ItemKind::Rect : ItemKind::Line, e.name);
                it.rectMm = r;
                if (e.shape == ShapeKind::HorizontalLine) it.rectMm.setHeight(0);
                if (e.shape == ShapeKind::VerticalLine) it.rectMm.setWidth(0);
                it.penWidthPx = e.penWidthPx;
                it.penStyle = e.penStyle;
                it.penColour = e.penColour;
                it.fill = e.fill;
                pg.items.push_back(it);
                break;
            }
            case ElementKind::Picture: {
                LaidOutItem it = base(ItemKind::Picture, e.name);
                it.clipMm = r;
                it.image = e.image;
                // A null image keeps the element's box as its place.
                if (e.fit == PictureFit::Stretch || e.image.isNull()) {
                    it.rectMm = r;
                } else {
                    // The image is drawn unscaled at 96 dpi: a 96 × 48 px image takes 25.4 × 12.7
                    // mm.
                    const QSizeF natural(e.image.width() * kMmPerPx, e.image.height() * kMmPerPx);
                    QPointF at = r.topLeft();
                    if (e.fit == PictureFit::Centre)
                        at += QPointF((r.width() - natural.width()) / 2, (r.height() - natural.height()) / 2);
                    it.rectMm = QRectF(at, natural);
                }
                pg.items.push_back(it);
                break;
            }
            default: {
                LaidOutItem it = base(ItemKind::Text, e.name);
                it.text = textOf(e, report_.source, count, date_);
                it.font = e.font;
                it.colour = e.colour;
                it.background = e.background;
                it.align = e.align;
                // Without a vertical alignment, painting would get only the horizontal flags, so
                // top alignment is added.
                if (!(it.align & Qt::AlignVertical_Mask)) it.align |= Qt::AlignTop;
                it.wordWrap = e.wordWrap;
                QRectF box = r;
                // A side of 0 takes the text's measured size. An empty text is measured as a
                // blank, so the box is still one line high.
                if (box.width() <= 0 || box.height() <= 0) {
                    const QSizeF need = textSizeMm(it.text.isEmpty() ? QStringLiteral(" ") : it.text, e.font,
                                                   box.width(), e.wordWrap);
                    if (box.width() <= 0) box.setWidth(need.width());
                    if (box.height() <= 0) box.setHeight(need.height());
                }
                it.rectMm = box;
                pg.items.push_back(it);
                break;
            }
        }
    }
    // Each band moves y by its fixed height, whatever its elements' sizes, so the page breaks
    // worked out in the constructor stay true.
    y += b.heightMm;
}

}  // namespace qv::report
