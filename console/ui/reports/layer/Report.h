#pragma once
// A small band report: the layer on which every printed layout of the system is built.
//
// A report has a page (size and margins in mm), one column, and up to three bands:
//   - page header: at the top of every page;
//   - detail: one per row of the data source; before each detail band the data source is
//     moved to that row (`DataSource::moveTo`), so the caller can run its after-scroll handler
//     there and change labels or pictures that the band then shows;
//   - summary: once after the last detail band, on a new page when it does not fit.
// Without a data source the detail band prints once (a one-band sheet).
//
// Units: positions and sizes in millimetres, elements measured from their band's top-left
// corner; pen widths in 96-dpi pixels (1 px = 0.2646 mm); fonts from FontMap.h (a pixel-sized
// font counts as 96-dpi pixels); pictures not stretched are drawn at 96 dpi.
//
// Laying out produces the pages as data: every text, frame, line and picture with its place on
// the paper in mm, so tests read texts and positions without looking at pixels. A page is laid
// out when it is wanted (ReportPages.h): the preview lays out and paints the pages in view, and
// printing goes page by page (PrintJob.h). Painting (`renderPages`) puts pages on any
// QPagedPaintDevice (QPrinter, QPdfWriter). `preview()` shows the report in a preview window
// (ReportPreview.h).
//
// Example:
//   qv::report::Report r("Giro da Sorte");
//   r.page = qv::report::PageSetup::letter(10);
//   auto& head = r.pageHeader(32.0);
//   head.addLabel("LabelNome", 4.5, 6.1, "Giro da Sorte", qv::fontPt("Arial", 24, true));
//   head.addDate("QRSysData1", 158.2, 16.7, qv::fontPt("Arial", 10), "Emissão: ");
//   auto& det = r.detail(12.2);
//   det.frame = true;
//   det.addField("QRDBText1", 1.6, 1.6, "PremioRod", qv::fontPt("Consolas", 18, true))
//       .box(11.6, 0, Qt::AlignRight);
//   det.addLabel("LabelLote", 53.7, 1.6, "", qv::fontPt("Consolas", 18, true));
//   r.source = qv::report::tableSource(tableRod);   // TableSource.h; moves fire afterScroll
//   r.previewMode = qv::report::PreviewMode::Standard;
//   r.preview();                                       // returns when the window is closed

#include <QColor>
#include <QDate>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <deque>
#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace qv {
class DialogService;
}

namespace qv::report {

struct PageSetup {
    QSizeF sizeMm{215.9, 279.4};
    QMarginsF marginsMm{10, 10, 10, 10};  // left, top, right, bottom

    static PageSetup letter(qreal marginMm);  // 215.9 × 279.4
    static PageSetup a4(qreal marginMm);      // 210 × 297
    static PageSetup a5(qreal marginMm);      // 148 × 210
    static PageSetup custom(qreal widthMm, qreal heightMm, qreal marginMm);

    qreal contentWidthMm() const { return sizeMm.width() - marginsMm.left() - marginsMm.right(); }
    qreal contentHeightMm() const { return sizeMm.height() - marginsMm.top() - marginsMm.bottom(); }
};

enum class ElementKind {
    Label,        // fixed text (`text`), may be changed between bands
    DataText,     // `value()` when set, else the data source's `field` of the current row
    SystemDate,   // `text` + today's date in the locale's short format
    RecordCount,  // number of detail bands printed so far ("Count"; the total in the summary)
    Shape,        // rectangle (framed and/or filled) or a horizontal/vertical line
    Picture,      // `image`, fitted as `fit` says
};
enum class ShapeKind { Rectangle, HorizontalLine, VerticalLine };
enum class PictureFit { TopLeft, Centre, Stretch };  // the first two unscaled, clipped to the box

struct Element {
    ElementKind kind = ElementKind::Label;
    QString name;
    // From the band's top-left. Texts: a width or height of 0 means "as large as the text".
    QRectF rectMm;

    // texts
    QString text;
    QString field;
    std::function<QString()> value;
    QFont font;
    QColor colour = Qt::black;
    QColor background;  // invalid: transparent
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;  // memo: wraps at blanks inside the box's width

    // shapes
    ShapeKind shape = ShapeKind::Rectangle;
    qreal penWidthPx = 1;
    Qt::PenStyle penStyle = Qt::SolidLine;
    QColor penColour = Qt::black;
    QColor fill;  // invalid: not filled

    // pictures
    QImage image;
    PictureFit fit = PictureFit::TopLeft;

    // Fluent setters for the common tweaks.
    Element& box(qreal widthMm, qreal heightMm, Qt::Alignment horizontal = Qt::AlignLeft);
    Element& inColour(const QColor& c);
    Element& opaque(const QColor& bg = Qt::white);
    Element& wrapped();
    Element& pen(qreal widthPx, Qt::PenStyle style = Qt::SolidLine);
    Element& filled(const QColor& c);
};

enum class BandType { PageHeader, Detail, Summary };

class Band {
public:
    Band(BandType type, qreal heightMm) : type(type), heightMm(heightMm) {}

    BandType type;
    QString name;
    qreal heightMm;
    qreal widthMm = 0;   // 0: the page's width between the margins
    bool frame = false;  // a line on all four sides
    qreal framePenPx = 1;
    Qt::PenStyle topLine = Qt::NoPen;  // e.g. Qt::DotLine: a line along the top edge only
    std::deque<Element> elements;      // deque: references stay valid as elements are added

    Element& addLabel(const QString& name, qreal leftMm, qreal topMm, const QString& text, const QFont& font);
    Element& addField(const QString& name, qreal leftMm, qreal topMm, const QString& field,
                      const QFont& font);
    Element& addValue(const QString& name, qreal leftMm, qreal topMm, std::function<QString()> value,
                      const QFont& font);
    Element& addDate(const QString& name, qreal leftMm, qreal topMm, const QFont& font,
                     const QString& prefix = QString());
    Element& addCount(const QString& name, qreal leftMm, qreal topMm, const QFont& font);
    Element& addRect(const QString& name, const QRectF& rectMm, qreal penWidthPx = 1);
    Element& addFilledRect(const QString& name, const QRectF& rectMm, const QColor& fill);  // no outline
    Element& addHLine(const QString& name, qreal leftMm, qreal topMm, qreal widthMm, qreal penWidthPx = 1,
                      Qt::PenStyle style = Qt::SolidLine);
    Element& addVLine(const QString& name, qreal leftMm, qreal topMm, qreal heightMm, qreal penWidthPx = 1,
                      Qt::PenStyle style = Qt::SolidLine);
    Element& addPicture(const QString& name, const QRectF& rectMm, PictureFit fit);

    Element* element(const QString& name);

private:
    Element& add(ElementKind kind, const QString& name, const QRectF& rectMm);
};

// Rows for the detail band. Any member may be empty.
struct DataSource {
    std::function<int()> rowCount;
    // Makes row `row` (0-based) current before its detail band is laid out.
    std::function<void(int row)> moveTo;
    // Value of a field of the current row; a null QVariant prints as an empty text.
    std::function<QVariant(const QString& field)> field;
};

// What a laid-out page holds.
enum class ItemKind { Text, Rect, Line, Picture };

struct LaidOutItem {
    ItemKind kind = ItemKind::Text;
    QString name;  // the element's name; a band's frame or top line has the band's name
    BandType band = BandType::Detail;
    int detailIndex = -1;  // 0-based number of the detail band; -1 in header and summary
    QRectF rectMm;         // on the paper, from its top-left corner. Lines: zero height
                           // (horizontal) or zero width (vertical). Pictures: where drawn.
    QRectF clipMm;         // pictures: the element's box
    QString text;
    QFont font;
    QColor colour;
    QColor background;
    Qt::Alignment align;
    bool wordWrap = false;
    qreal penWidthPx = 0;
    Qt::PenStyle penStyle = Qt::SolidLine;
    QColor penColour;
    QColor fill;
    QImage image;
};

struct Page {
    QVector<LaidOutItem> items;

    const LaidOutItem* item(const QString& name, int detailIndex = -2) const;  // -2: any band
    QVector<const LaidOutItem*> itemsNamed(const QString& name) const;
    QStringList texts() const;  // every text item's text, in layout order
};

enum class PreviewMode {
    Standard,  // not maximised, fit to page, zoom, page navigation, print and close
    Limited,   // maximised, fit to page, only the four zoom buttons and close
};

class Report {
public:
    explicit Report(const QString& name = QString());
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    QString name;  // the preview window's title
    PageSetup page;
    PreviewMode previewMode = PreviewMode::Standard;
    DataSource source;
    std::function<QDate()> today;          // date of SystemDate elements; empty: the system's date
    qv::DialogService* dialogs = nullptr;  // tells the operator when printing from the preview fails

    // Creates the band on first call (later calls return it and set its height).
    Band& pageHeader(qreal heightMm);
    Band& detail(qreal heightMm);
    Band& summary(qreal heightMm);
    Band* band(BandType type);
    // First element of that name in any band.
    Element* element(const QString& name);

    int detailCount() const { return detailCount_; }  // detail bands of the last layout or print

    // Lays out and paints every page onto a new PDF file, a page at a time. False when the file
    // cannot be written.
    bool renderToPdf(const QString& path);

    // Shows the preview (ReportPreview.h) as `previewMode` says, its pages laid out as they come
    // into view (a report of a few pages keeps them as first laid out); the source's rows must
    // stay as they are meanwhile. Not modal: the
    // other windows stay usable; returns when the preview is closed. While this report's
    // preview is open, a further call returns at once.
    void preview();
    bool isPreviewing() const { return previewing_; }

private:
    friend class ReportPages;  // sets detailCount_ as it is made

    Band& ensure(BandType type, qreal heightMm);
    std::deque<Band> bands_;
    int detailCount_ = 0;
    bool previewing_ = false;
};

class ReportPages;
// Told before each page is painted: its place in the painting (1-based) and the report page
// (1-based, 0 for a blank sheet); false stops the painting before that page.
using PageProgress = std::function<bool(int step, int page)>;
// Lays out and paints the report pages listed in `order` (0-based; -1 a blank page) on a device one
// at a time, one device page per entry, mm turned into device units. The device's page is set to
// `setup`'s paper with no margins. False when it cannot paint or `progress` stopped it.
bool renderPages(ReportPages& pages, const QVector<int>& order, const PageSetup& setup,
                 QPagedPaintDevice& device, const PageProgress& progress = {});
// Paints one page with an active painter whose device has the given resolution (dots per inch).
void paintPage(QPainter& painter, const Page& page, qreal dpiX, qreal dpiY);

// The size of a text as printed, in mm (for `width`, 0 means unlimited; with wrapping the
// text is broken at blanks to fit that width).
QSizeF textSizeMm(const QString& text, const QFont& font, qreal widthMm = 0, bool wrap = false);
// The point-sized copy of a font that painting uses.
QFont printFont(const QFont& font);

}  // namespace qv::report
