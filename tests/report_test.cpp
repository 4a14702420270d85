// The band report layer: pagination, bands, element texts, preview and painting.
#include "reports/layer/Report.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtEndian>
#include <csignal>

#include "LayoutCheck.h"
#include "TestDoubles.h"
#include "reports/layer/PrintJob.h"
#include "reports/layer/ReportPreview.h"
#include "widgets/FontMap.h"

using namespace qv::report;

namespace {

// A letter page like the draw report: header 30.2, detail 7.9, summary 31.0 mm.
struct WinnersReport {
    // The report under test, built by the constructor: a letter page with a repeated header, one
    // framed detail band per row and a summary with a count.
    Report report{"Relatório"};
    // The rows' values, "1" to "n" as text: row i holds i + 1.
    QStringList rows;
    // Every row index the report moved the source to, in the order it moved. The tests read it to
    // see which rows were laid out, and `field` reads its last entry as the current row.
    QVector<int> moves;
    // Set by each move and read by the LabelLote value when the detail is laid out, so the band
    // shows what the latest move set.
    QString lote;

    // With rowCount 0 the source reports no rows, and the report still lays out the header and a
    // summary whose count is 0.
    explicit WinnersReport(int rowCount) {
        for (int i = 0; i < rowCount; ++i) rows << QString::number(i + 1);
        // The tests place items 10 mm in from the top and left page edges: the title at 10 + 2.4 =
        // 12.4 mm left and 10 + 3.4 = 13.4 mm top.
        report.page = PageSetup::letter(10);
        // A fixed day, so the date item's text can be matched exactly on every page.
        report.today = [] { return QDate(2026, 12, 13); };
        auto& head = report.pageHeader(30.2);
        head.addLabel("LabelTitulo", 2.4, 3.4, "Quorvena", qv::fontPt("Arial", 20, true));
        head.addDate("QRSysData1", 122.5, 10.1, qv::fontPt("Arial", 14), "Resultado de ");
        auto& det = report.detail(7.9);
        // A framed detail lays out a Rect item with the band's name, one per row (DetailBand1 in
        // the tests).
        det.frame = true;
        det.name = "DetailBand1";
        // A fixed 16.4 mm box with right alignment: the text sits against the box's right edge and
        // the laid-out width stays 16.4 mm.
        det.addField("QRDBText2", 18.8, 1.1, "Numero", qv::fontPt("Arial", 12)).box(16.4, 0, Qt::AlignRight);
        // The callback is called while the detail is laid out, after moveTo, so it returns the
        // lote of the current row.
        det.addValue(
            "LabelLote", 87.8, 1.1, [this] { return lote; }, qv::fontPt("Arial", 12));
        auto& sum = report.summary(31.0);
        sum.addLabel("QRLabel5", 2.9, 1.6, "Cartelas premiadas:", qv::fontPt("Arial", 12, true));
        // The count item's text is the number of details laid out: "40", "29" or "0" in the tests
        // below.
        sum.addCount("QRExpr1", 43.9, 2.1, qv::fontPt("Arial", 10));
        // The report asks this for the number of detail rows to print.
        report.source.rowCount = [this] { return int(rows.size()); };
        // The report calls this once before each detail, in row order, so the detail's values read
        // the row just moved to.
        report.source.moveTo = [this](int row) {
            moves << row;
            lote = "Lote:" + rows[row];  // what an after-scroll handler would set
        };
        // Only "Numero" has a value, taken from the row last moved to; any other field name gets a
        // null QVariant.
        report.source.field = [this](const QString& f) {
            return f == "Numero" ? QVariant(rows[moves.last()]) : QVariant();
        };
    }
};

// Counts page objects by matching "/Type /Page" not followed by "s", which leaves out the "/Pages"
// tree node. Latin-1 turns each byte into one character, so binary streams cannot break the match.
// Returns -1 when the file cannot be read.
int pdfPageCount(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = f.readAll();
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return int(QString::fromLatin1(bytes).count(page));
}

}  // namespace

TEST(Report, HeaderRepeatsOnEveryPageAndSummaryFollowsTheLastDetail) {
    // 229.2 mm under the header hold 29 details of 7.9 mm.
    WinnersReport w(40);
    // A letter page is 279.4 mm tall: 279.4 - 2 × 10 - 30.2 = 229.2 mm, and 29 × 7.9 = 229.1 fits
    // while 30 × 7.9 = 237 does not, so 40 rows give 29 and then 11 details.
    const QVector<Page> pages = qvtest::allPages(w.report);
    ASSERT_EQ(pages.size(), 2);
    for (const Page& p : pages) {
        const LaidOutItem* title = p.item("LabelTitulo");
        ASSERT_TRUE(title);
        // The header repeats at the same place on each page, so the title is at 10 + 3.4 on both
        // pages.
        EXPECT_NEAR(title->rectMm.top(), 13.4, 1e-9);
        EXPECT_NEAR(title->rectMm.left(), 12.4, 1e-9);
        // The locale's short date: "13/12/2026" in pt_BR.
        EXPECT_EQ(p.item("QRSysData1")->text,
                  "Resultado de " + QLocale().toString(QDate(2026, 12, 13), QLocale::ShortFormat));
    }
    EXPECT_EQ(pages[0].itemsNamed("QRDBText2").size(), 29);
    EXPECT_EQ(pages[1].itemsNamed("QRDBText2").size(), 11);
    // The summary comes only after the last detail, so the first page has no count.
    EXPECT_FALSE(pages[0].item("QRExpr1"));

    const LaidOutItem* lastDetail = pages[1].itemsNamed("DetailBand1").last();
    // detailIndex is zero-based: the 40th row is index 39.
    EXPECT_EQ(lastDetail->detailIndex, 39);
    EXPECT_EQ(lastDetail->kind, ItemKind::Rect);
    // The frame spans the printable width: 215.9 - 2 × 10 = 195.9 mm.
    EXPECT_NEAR(lastDetail->rectMm.width(), 195.9, 1e-9);
    const LaidOutItem* count = pages[1].item("QRExpr1");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text, "40");
    // The summary starts right at the last detail's bottom, and the count sits its own 2.1 mm
    // below that.
    EXPECT_NEAR(count->rectMm.top(), lastDetail->rectMm.bottom() + 2.1, 1e-9);
    EXPECT_EQ(w.report.detailCount(), 40);
}

TEST(Report, SummaryThatDoesNotFitGoesToANewPageUnderTheHeader) {
    // 29 details fill 229.1 of 229.2 mm, leaving 0.1 mm, far less than the 31.0 mm summary.
    WinnersReport w(29);  // the page is full after the 29th detail
    const QVector<Page> pages = qvtest::allPages(w.report);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[1].itemsNamed("QRDBText2").size(), 0);
    ASSERT_TRUE(pages[1].item("LabelTitulo"));
    EXPECT_EQ(pages[1].item("QRExpr1")->text, "29");
    // On the new page the summary follows the header directly: 10 + 30.2 + 1.6 = 41.8 mm for its
    // label.
    EXPECT_NEAR(pages[1].item("QRLabel5")->rectMm.top(), 10 + 30.2 + 1.6, 1e-9);
}

TEST(Report, EmptySourceStillPrintsHeaderAndSummaryWithCountZero) {
    // No rows: a single page, with the summary straight under the header.
    WinnersReport w(0);
    const QVector<Page> pages = qvtest::allPages(w.report);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].item("LabelTitulo"));
    EXPECT_EQ(pages[0].item("QRExpr1")->text, "0");
    EXPECT_TRUE(pages[0].itemsNamed("QRDBText2").isEmpty());
    EXPECT_NEAR(pages[0].item("QRLabel5")->rectMm.top(), 10 + 30.2 + 1.6, 1e-9);
}

TEST(Report, SourceMovesOnceBeforeEachDetailInOrderAndTheBandShowsWhatTheMoveSet) {
    WinnersReport w(3);
    const QVector<Page> pages = qvtest::allPages(w.report);
    // Each row is moved to exactly once, in order, with no extra move for the summary.
    EXPECT_EQ(w.moves, (QVector<int>{0, 1, 2}));
    const Page& p = pages[0];
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.item("LabelLote", i)->text, "Lote:" + QString::number(i + 1));
        EXPECT_EQ(p.item("QRDBText2", i)->text, QString::number(i + 1));
        // Detail i starts at 10 + 30.2 + 7.9 × i and the field is 1.1 mm into it: for i = 2, 57.1
        // mm.
        EXPECT_NEAR(p.item("QRDBText2", i)->rectMm.top(), 10 + 30.2 + 7.9 * i + 1.1, 1e-9);
    }
    // A right-aligned box keeps its width.
    EXPECT_NEAR(p.item("QRDBText2", 0)->rectMm.width(), 16.4, 1e-9);
    EXPECT_TRUE(p.item("QRDBText2", 0)->align & Qt::AlignRight);
}

TEST(Report, WithoutSourceTheDetailBandPrintsOnce) {
    // No rowCount callback is set on this source.
    Report r;
    // A custom page 169.6 by 120.9 mm with 10 mm margins.
    r.page = PageSetup::custom(169.6, 120.9, 10);
    auto& det = r.detail(100.3);
    det.frame = true;
    det.addLabel("LabelCart", 3.4, 3.7, "Cartela:", qv::fontPt("Arial", 14, true));
    const QVector<Page> pages = qvtest::allPages(r);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].itemsNamed("LabelCart").size(), 1);
    // Without a source the detail counts as one.
    EXPECT_EQ(r.detailCount(), 1);
    const LaidOutItem* label = pages[0].item("LabelCart");
    // A label without a box takes the width of its text in its font, here between 10 and 40 mm.
    EXPECT_GT(label->rectMm.width(), 10.0);  // sized to the text
    EXPECT_LT(label->rectMm.width(), 40.0);
}

TEST(Report, ShapesLinesAndPicturesLandWhereTheBandSays) {
    Report r;
    // A5 without margins, so each item lands at its band coordinates unchanged.
    r.page = PageSetup::a5(0);
    auto& det = r.detail(209);
    // The band's top line is laid out as the page's first item, a Line across the page: A5 is 148
    // mm wide.
    det.topLine = Qt::DotLine;
    det.addHLine("Corte", 0, 181.8, 147.9, 1, Qt::DashDotDotLine);
    det.addVLine("Divisa", 50, 0, 72.2, 2);
    det.addFilledRect("Barra", QRectF(0.3, 22.8, 195.3, 9.3), QColor(192, 192, 192));
    QImage pic(63, 50, QImage::Format_RGB32);
    pic.fill(Qt::black);
    det.addPicture("Top", QRectF(14.6, 62.4, 26.2, 7.9), PictureFit::TopLeft).image = pic;
    det.addPicture("Mid", QRectF(116.9, 194.7, 25.1, 10.1), PictureFit::Centre).image = pic;
    det.addPicture("Fill", QRectF(1, 2, 3, 4), PictureFit::Stretch).image = pic;
    const Page p = qvtest::allPages(r).value(0);

    const LaidOutItem* edge = p.items.first().kind == ItemKind::Line ? &p.items.first() : nullptr;
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->penStyle, Qt::DotLine);
    EXPECT_NEAR(edge->rectMm.width(), 148.0, 1e-9);
    EXPECT_EQ(p.item("Corte")->penStyle, Qt::DashDotDotLine);
    // A horizontal line has zero height and a vertical one zero width, whatever thickness was
    // given.
    EXPECT_EQ(p.item("Corte")->rectMm, QRectF(0, 181.8, 147.9, 0));
    EXPECT_EQ(p.item("Divisa")->rectMm, QRectF(50, 0, 0, 72.2));
    EXPECT_EQ(p.item("Barra")->fill, QColor(192, 192, 192));

    // A picture's natural size in mm at 96 dpi: 63 px is 63 × 25.4 / 96 ≈ 16.67 mm and 50 px ≈
    // 13.23 mm.
    const qreal w = 63 * 25.4 / 96, h = 50 * 25.4 / 96;
    // TopLeft keeps the natural size at the box's corner and clips it to the box, here 26.2 × 7.9
    // mm, shorter than the picture's 13.23 mm.
    EXPECT_EQ(p.item("Top")->rectMm.topLeft(), QPointF(14.6, 62.4));
    EXPECT_NEAR(p.item("Top")->rectMm.width(), w, 1e-9);
    EXPECT_EQ(p.item("Top")->clipMm, QRectF(14.6, 62.4, 26.2, 7.9));
    // Centre keeps the natural size with its centre on the box's centre: x 116.9 + 12.55 = 129.45
    // mm.
    EXPECT_NEAR(p.item("Mid")->rectMm.center().x(), 116.9 + 25.1 / 2, 1e-9);
    EXPECT_NEAR(p.item("Mid")->rectMm.center().y(), 194.7 + 10.1 / 2, 1e-9);
    EXPECT_NEAR(p.item("Mid")->rectMm.height(), h, 1e-9);
    // Stretch fills the box exactly.
    EXPECT_EQ(p.item("Fill")->rectMm, QRectF(1, 2, 3, 4));
}

TEST(Report, WrappedTextBreaksAtBlanksWithinItsWidth) {
    // Two hundred characters of "01" and blanks, far wider than 192.9 mm on one line.
    const QString text = QString("01  ").repeated(50);
    const QFont f = qv::fontPt("Arial", 10);
    const QSizeF one = textSizeMm("01", f);
    // Wrapped within 192.9 mm, breaking at blanks, the text must take at least two lines of the
    // height of "01".
    const QSizeF wrapped = textSizeMm(text, f, 192.9, true);
    EXPECT_LE(wrapped.width(), 192.9 + 1e-6);
    EXPECT_GE(wrapped.height(), 2 * one.height() - 1e-6);
    // Pixel-sized fonts print at their 96-dpi size: 13 px is 9.75 pt.
    EXPECT_DOUBLE_EQ(printFont(qv::fontPx("Arial", 13)).pointSizeF(), 9.75);
}

TEST(FontMap, MapsTheLayoutsFamiliesToInstalledOnes) {
    // Each family is replaced by an installed family of the Liberation set with the same metrics
    // role.
    EXPECT_EQ(qv::mappedFamily("Arial"), "Liberation Sans");
    EXPECT_EQ(qv::mappedFamily("Consolas"), "Liberation Mono");
    EXPECT_EQ(qv::mappedFamily("Arial Narrow"), "Liberation Sans Narrow");
    // Other families still map to some family; which one is not pinned here.
    EXPECT_FALSE(qv::mappedFamily("MS Sans Serif").isEmpty());
    const QFont px = qv::fontPx("MS Sans Serif", 16, true);
    // The pixel size and weight given are kept as they are.
    EXPECT_EQ(px.pixelSize(), 16);
    EXPECT_TRUE(px.bold());
    EXPECT_DOUBLE_EQ(qv::fontPt("Tahoma", 12).pointSizeF(), 12.0);
}

// ---- preview

namespace {

// Installed through ScopedPreviewPresenter, it receives the laid-out pages that preview() would
// show. Inside present it asks for a second preview, so the test sees whether a request while one
// is open comes back without presenting again.
struct RecordingPresenter : PreviewPresenter {
    int calls = 0;
    int pages = 0;
    bool nestedReturned = false;
    void present(Report& report, const QVector<Page>& p) override {
        ++calls;
        pages = int(p.size());
        EXPECT_TRUE(report.isPreviewing());
        // This call must return without calling present: calls stays 1.
        report.preview();  // a second request while this one is open
        nestedReturned = true;
    }
};

}  // namespace

// Once present returns, isPreviewing is false again, and a later preview() presents anew.
TEST(ReportPreview, SecondRequestWhileOpenReturnsAtOnceAndAFreshOneAfterClosingShows) {
    RecordingPresenter presenter;
    ScopedPreviewPresenter hook(&presenter);
    WinnersReport w(40);
    w.report.preview();
    EXPECT_EQ(presenter.calls, 1);
    EXPECT_TRUE(presenter.nestedReturned);
    EXPECT_EQ(presenter.pages, 2);
    EXPECT_FALSE(w.report.isPreviewing());
    w.report.preview();
    EXPECT_EQ(presenter.calls, 2);
}

namespace {

// The first visible PreviewWindow among the top-level widgets, or null when none is open.
PreviewWindow* openPreviewWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<PreviewWindow*>(w); p && p->isVisible()) return p;
    return nullptr;
}

// Runs `check` on the open preview window, then presses its Close button.
void whenPreviewOpens(std::function<void(PreviewWindow*)> check) {
    // A zero timer runs from the event loop once control is back in it, so the check runs after
    // preview() has shown the window and before preview() returns; the Close click ends the
    // preview.
    QTimer::singleShot(0, [check] {
        PreviewWindow* win = openPreviewWindow();
        if (!win) {
            ADD_FAILURE() << "no preview window";
            return;
        }
        check(win);
        auto* close = win->findChild<QToolButton*>("Close");
        ASSERT_TRUE(close);
        close->click();
    });
}

}  // namespace

// Limited mode offers only zoom and Close: no printing and no page stepping, and no minimise,
// maximise or system menu.
TEST(ReportPreview, LimitedWindowIsMaximisedWithZoomAndCloseOnly) {
    WinnersReport w(3);
    w.report.previewMode = PreviewMode::Limited;
    bool checked = false;
    whenPreviewOpens([&](PreviewWindow* win) {
        checked = true;
        EXPECT_TRUE(win->isMaximized());
        // The window is maximised but not modal.
        EXPECT_FALSE(win->isModal());
        for (const char* name : {"ZoomFit", "ZoomWidth", "Zoom100", "ZoomChoose", "Close"})
            EXPECT_TRUE(win->findChild<QToolButton*>(name)) << name;
        for (const char* name : {"Print", "FirstPage", "PriorPage", "NextPage", "LastPage"})
            EXPECT_FALSE(win->findChild<QToolButton*>(name)) << name;
        EXPECT_FALSE(win->windowFlags() & Qt::WindowMinMaxButtonsHint);
        EXPECT_FALSE(win->windowFlags() & Qt::WindowSystemMenuHint);
        // A second request from inside the open preview must not add a window: exactly one
        // PreviewWindow is counted.
        w.report.preview();  // returns at once: no second window
        int windows = 0;
        for (QWidget* t : QApplication::topLevelWidgets())
            windows += qobject_cast<PreviewWindow*>(t) != nullptr;
        EXPECT_EQ(windows, 1);
    });
    w.report.preview();
    EXPECT_TRUE(checked);
    // After Close, the report is no longer previewing.
    EXPECT_FALSE(w.report.isPreviewing());
}

TEST(ReportPreview, StandardWindowIsNotMaximisedAndOffersPagesAndPrint) {
    WinnersReport w(40);
    bool checked = false;
    whenPreviewOpens([&](PreviewWindow* win) {
        checked = true;
        // Standard mode is not maximised and has Print and the page buttons.
        EXPECT_FALSE(win->isMaximized());
        EXPECT_EQ(win->pageCount(), 2);
        for (const char* name :
             {"ZoomFit", "Print", "FirstPage", "PriorPage", "NextPage", "LastPage", "Close"})
            EXPECT_TRUE(win->findChild<QToolButton*>(name)) << name;
        win->findChild<QToolButton*>("NextPage")->click();
        // currentPage counts from 1: NextPage from page 1 shows 2.
        EXPECT_EQ(win->view()->currentPage(), 2);
    });
    w.report.preview();
    EXPECT_TRUE(checked);
}

// A long report: the window shows its first page, and the right page count, with only the rows
// of the pages in view gone through; the last page is laid out when it is asked for.
TEST(ReportPreview, TheFirstPageShowsBeforeTheLaterPagesAreLaidOut) {
    // 2900 rows: 100 pages of 29 rows, and since the 100th page is full the summary takes a 101st
    // page of its own.
    WinnersReport w(29 * 100);  // 100 full pages, then the summary on a page of its own
    bool checked = false;
    whenPreviewOpens([&](PreviewWindow* win) {
        checked = true;
        // grab() paints the widget now, so every page in view has been laid out before the moves
        // are counted.
        win->grab();  // every page in view painted
        // The page count is known without laying out the later pages' rows.
        EXPECT_EQ(win->pageCount(), 101);
        auto* label = win->findChild<QLabel*>("PageLabel");
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), "Página 1 de 101");
        ASSERT_FALSE(w.moves.isEmpty());
        EXPECT_EQ(w.moves.first(), 0);
        // At most three pages' worth of rows (87 moves) were gone through for the first view.
        EXPECT_LE(w.moves.size(), 3 * 29) << "rows of pages out of view were laid out";

        win->findChild<QToolButton*>("LastPage")->click();
        win->grab();
        EXPECT_EQ(label->text(), "Página 101 de 101");
        // Reaching the last page needs the last row, 2899, since the summary's count follows it;
        // at most 6 × 29 = 174 moves in all.
        EXPECT_EQ(w.moves.last(), 29 * 100 - 1);  // the summary follows the last row
        EXPECT_LE(w.moves.size(), 6 * 29);
    });
    w.report.preview();
    EXPECT_TRUE(checked);
}

namespace {

// Presses "Cancelar" on the progress dialog as soon as it shows; what it said by then.
struct CancelWhenShown {
    QString shownLabel;
    // Looks at the top-level widgets for a visible QProgressDialog; until one shows it posts
    // itself again with a 1 ms timer, so it keeps watching from the event loop the printing runs.
    std::function<void()> watch = [this] {
        for (QWidget* t : QApplication::topLevelWidgets()) {
            if (auto* p = qobject_cast<QProgressDialog*>(t); p && p->isVisible()) {
                shownLabel = p->labelText();
                p->cancel();
                return;
            }
        }
        QTimer::singleShot(1, watch);
    };
    // A zero timer, so the first look happens once the event loop runs again, after the printing
    // has started.
    CancelWhenShown() { QTimer::singleShot(0, watch); }
};

}  // namespace

TEST(ReportPreview, PrintingGoesPageByPageAndCancellingStopsItAndRemovesTheFile) {
    qvtest::WorkFolder folder;
    // 11600 rows, 400 pages, long enough for the progress dialog to show well before the end.
    WinnersReport w(29 * 400);
    bool checked = false;
    whenPreviewOpens([&](PreviewWindow* win) {
        checked = true;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.file("long.pdf"));
        CancelWhenShown cancel;
        // Moves made by the preview so far, so only those of the printing are counted after it.
        const int movesBefore = int(w.moves.size());
        // printRange returns false on a cancelled printing.
        EXPECT_FALSE(win->printRange(printer, 1, win->pageCount()));
        EXPECT_TRUE(cancel.shownLabel.startsWith("Imprimindo a página ")) << cancel.shownLabel.toStdString();
        // Fewer rows than the whole report were laid out after the cancel.
        EXPECT_LT(w.moves.size() - movesBefore, 29 * 400) << "every page was printed";
        // A cancelled PDF leaves no file behind.
        EXPECT_FALSE(QFile::exists(folder.file("long.pdf")));
    });
    w.report.preview();
    EXPECT_TRUE(checked);
}

namespace {

// The progress dialog's text (shown or about to be), or null without one.
QString progressLabel() {
    // Finds the dialog even while it is still hidden; a null QString, not an empty one, means
    // there is no progress dialog.
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<QProgressDialog*>(t)) return p->labelText();
    return QString();
}

// Returns the same printer it set up, so it can be used inline in a call.
QPrinter* pdfPrinter(QPrinter& printer, const QString& path, int copies = 1, bool collate = true) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setCopyCount(copies);
    printer.setCollateCopies(collate);
    return &printer;
}

// The report page each page of a PDF of WinnersReport holds (29 rows a page), from the first batch
// line on it: 0 for a page without rows.
QVector<int> reportPagesInPdf(const QString& path) {
    // One entry per PDF page. Each page is read alone with pdftotext until a page number past the
    // end makes it fail.
    QVector<int> out;
    for (int page = 1;; ++page) {
        QProcess text;
        text.start("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), path, "-"});
        // A non-zero exit, or no finish within waitForFinished's default wait, ends the loop.
        if (!text.waitForFinished() || text.exitCode() != 0) break;
        static const QRegularExpression lote(QStringLiteral("Lote:(\\d+)"));
        const QRegularExpressionMatch m = lote.match(QString::fromUtf8(text.readAllStandardOutput()));
        // Lote:N is row N counted from 1: its report page is (N - 1) / 29 + 1, so Lote:30 gives
        // page 2 and a page without Lote, the summary's, gives 0.
        out << (m.hasMatch() ? (m.captured(1).toInt() - 1) / 29 + 1 : 0);
    }
    return out;
}

}  // namespace

// The progress names the page about to be painted by its number in the report, as the preview
// counts it, whatever the range printed.
TEST(ReportPreview, PrintingNamesEachPageBeforeItIsPaintedByItsNumberInTheReport) {
    qvtest::WorkFolder folder;
    // 116 rows: four full pages and the summary on a fifth.
    WinnersReport w(29 * 4);    // four pages of rows and the summary on a fifth
    QMap<int, QString> labels;  // what the progress said as each page's first row was laid out
    const auto move = w.report.source.moveTo;
    // Row 0, 29, 58 and 87 start report pages 1 to 4. The label is taken only while a progress
    // dialog exists, so the preview's own layout is not recorded, and only the first time each
    // page is seen.
    w.report.source.moveTo = [&](int row) {
        if (row % 29 == 0 && !progressLabel().isNull() && !labels.contains(row / 29 + 1))
            labels.insert(row / 29 + 1, progressLabel());
        move(row);
    };
    bool checked = false;
    whenPreviewOpens([&](PreviewWindow* win) {
        checked = true;
        ASSERT_EQ(win->pageCount(), 5);
        QPrinter printer(QPrinter::HighResolution);
        // Pages 2 to 4 only: the labels still number them by their place in the report, out of 5.
        EXPECT_TRUE(win->printRange(*pdfPrinter(printer, folder.file("range.pdf")), 2, 4));
        EXPECT_EQ(labels.value(2), "Imprimindo a página 2 de 5…");
        EXPECT_EQ(labels.value(3), "Imprimindo a página 3 de 5…");
        EXPECT_EQ(labels.value(4), "Imprimindo a página 4 de 5…");
        // Three report pages printed give three PDF pages.
        EXPECT_EQ(pdfPageCount(folder.file("range.pdf")), 3);
    });
    w.report.preview();
    EXPECT_TRUE(checked);
}

TEST(PrintJob, CopiesComeWholeWhenCollatedElseEachPageTogetherAndTwoSidedCopiesStartOnANewSheet) {
    // Each case gives a page range, a copy count and the expected page order; -1 stands for a
    // blank side.
    const struct {
        int first, last, copies;
        bool collate, twoSided;
        QVector<int> order;
    } cases[] = {
        {1, 2, 1, true, false, {1, 2}},
        {1, 2, 3, true, false, {1, 2, 1, 2, 1, 2}},
        {1, 2, 3, false, false, {1, 1, 1, 2, 2, 2}},
        {0, 0, 0, true, false, {0}},  // no copies asked: one
        {0, 2, 2, true, true, {0, 1, 2, -1, 0, 1, 2}},
        {0, 1, 2, true, true, {0, 1, 0, 1}},
        {0, 2, 2, false, true, {0, 1, 0, 1, 2, -1, 2}},
    };
    // With two-sided copies an odd page count ends a copy on a sheet's front, so a blank side (-1)
    // makes the next copy start on a new sheet; 0..1 has an even count and needs none. Uncollated,
    // two-sided copies of 0..2 repeat pages 0 and 1 together, then page 2 with a blank side
    // between its copies.
    for (const auto& c : cases)
        EXPECT_EQ(printedPages(c.first, c.last, c.copies, c.collate, c.twoSided), c.order)
            << c.first << ".." << c.last << " x" << c.copies << (c.collate ? " collated" : "")
            << (c.twoSided ? " two-sided" : "");
}

// "Cancelar" pressed while the last page is painted still cancels: the file is not written. Asked
// nothing after the pages, the printing is done.
TEST(PrintJob, ACancelDuringTheLastPageStillWritesNothing) {
    qvtest::WorkFolder folder;
    WinnersReport w(40);
    // The report's pages, laid out on demand for printReport.
    ReportPages pages(w.report);
    // The same printing run once to the end and once cancelled on its last question.
    for (const bool cancelAtTheEnd : {false, true}) {
        const QString path = folder.file(cancelAtTheEnd ? "cancelled.pdf" : "whole.pdf");
        QPrinter printer(QPrinter::HighResolution);
        int asked = 0;
        const PrintOutcome out =
            printReport(pages, 0, 1, w.report.page, *pdfPrinter(printer, path), [&](int step, int page) {
                ++asked;
                return !(cancelAtTheEnd && step == 3 && page == 0);
            });
        // Two pages still ask three times, so the third question comes after the last page is
        // painted and a false there cancels.
        EXPECT_EQ(asked, 3);
        EXPECT_EQ(out.printed, !cancelAtTheEnd);
        EXPECT_EQ(out.cancelled, cancelAtTheEnd);
        // The cancelled run writes no file, the whole one writes it.
        EXPECT_EQ(QFile::exists(path), !cancelAtTheEnd);
    }
}

// "Cópias" on the PDF printer: as many copies as asked, in the order the dialog asked.
TEST(ReportPreview, PrintingToPdfMakesTheCopiesAsked) {
    qvtest::WorkFolder folder;
    // 68 rows: 29, 29 and 10 on three pages, with the summary under the last detail.
    WinnersReport w(29 * 2 + 10);  // three pages
    bool checked = false;
    whenPreviewOpens([&](PreviewWindow* win) {
        checked = true;
        ASSERT_EQ(win->pageCount(), 3);
        QPrinter collated(QPrinter::HighResolution);
        // Three collated copies of pages 2 and 3 give 6 PDF pages in the order 2, 3, 2, 3, 2, 3.
        EXPECT_TRUE(win->printRange(*pdfPrinter(collated, folder.file("collated.pdf"), 3, true), 2, 3));
        QPrinter apart(QPrinter::HighResolution);
        // Two uncollated copies of pages 1 to 3 give 6 PDF pages, each page twice in a row.
        EXPECT_TRUE(win->printRange(*pdfPrinter(apart, folder.file("apart.pdf"), 2, false), 1, 3));
        EXPECT_EQ(pdfPageCount(folder.file("collated.pdf")), 6);
        EXPECT_EQ(pdfPageCount(folder.file("apart.pdf")), 6);
        // Without pdftotext only the page counts are checked.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) return;
        EXPECT_EQ(reportPagesInPdf(folder.file("collated.pdf")), QVector<int>({2, 3, 2, 3, 2, 3}));
        EXPECT_EQ(reportPagesInPdf(folder.file("apart.pdf")), QVector<int>({1, 1, 2, 2, 3, 3}));
    });
    w.report.preview();
    EXPECT_TRUE(checked);
}

// A PDF cancelled halfway leaves the file that was there as it was.
TEST(ReportPreview, CancellingAPdfLeavesTheFileThatWasThere) {
    qvtest::WorkFolder folder;
    {
        QFile old(folder.file("old.pdf"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Content that a finished or cancelled printing could overwrite.
        old.write("the report printed before");
    }
    WinnersReport w(29 * 400);
    bool checked = false;
    whenPreviewOpens([&](PreviewWindow* win) {
        checked = true;
        CancelWhenShown cancel;
        QPrinter printer(QPrinter::HighResolution);
        EXPECT_FALSE(win->printRange(*pdfPrinter(printer, folder.file("old.pdf")), 1, win->pageCount()));
        EXPECT_FALSE(cancel.shownLabel.isEmpty());
    });
    w.report.preview();
    EXPECT_TRUE(checked);
    QFile old(folder.file("old.pdf"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // The old file keeps its bytes and no other file is left in the folder.
    EXPECT_EQ(old.readAll(), "the report printed before");
    // QDir::Files lists files only, so any file the printing left beside old.pdf would show here.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"old.pdf"}));
}

// ---- a print system of the test's own

namespace {

// A printer's description: A4 (its default), Letter and A5 paper, printing on both sides, and PDF
// taken as it is (no filter), so that a job needs nothing but the print server itself.
const char* const kPrinterDescription =
    "*PPD-Adobe: \"4.3\"\n"
    "*FormatVersion: \"4.3\"\n"
    "*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n"
    "*PCFileName: \"QUORVENA.PPD\"\n"
    "*Manufacturer: \"Quorvena\"\n"
    "*Product: \"(Test printer)\"\n"
    "*ModelName: \"Test printer\"\n"
    "*ShortNickName: \"Test printer\"\n"
    "*NickName: \"Test printer\"\n"
    "*PSVersion: \"(3010.000) 0\"\n"
    "*LanguageLevel: \"3\"\n"
    "*ColorDevice: False\n"
    "*DefaultColorSpace: Gray\n"
    "*FileSystem: False\n"
    "*Throughput: \"1\"\n"
    "*LandscapeOrientation: Plus90\n"
    "*TTRasterizer: Type42\n"
    "*cupsFilter: \"application/pdf 0 -\"\n"
    "*OpenUI *PageSize/Media Size: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageSize\n"
    "*DefaultPageSize: A4\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
    "*PageSize Letter/Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
    "*PageSize A5/A5: \"<</PageSize[420 595]>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion/Media Size: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageRegion\n"
    "*DefaultPageRegion: A4\n"
    "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
    "*PageRegion Letter/Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
    "*PageRegion A5/A5: \"<</PageSize[420 595]>>setpagedevice\"\n"
    "*CloseUI: *PageRegion\n"
    "*DefaultImageableArea: A4\n"
    "*ImageableArea A4/A4: \"18 18 577 824\"\n"
    "*ImageableArea Letter/Letter: \"18 18 594 774\"\n"
    "*ImageableArea A5/A5: \"18 18 402 577\"\n"
    "*DefaultPaperDimension: A4\n"
    "*PaperDimension A4/A4: \"595 842\"\n"
    "*PaperDimension Letter/Letter: \"612 792\"\n"
    "*PaperDimension A5/A5: \"420 595\"\n"
    "*OpenUI *Duplex/Two-Sided: PickOne\n"
    "*OrderDependency: 20 AnySetup *Duplex\n"
    "*DefaultDuplex: None\n"
    "*Duplex None/Off: \"<</Duplex false>>setpagedevice\"\n"
    "*Duplex DuplexNoTumble/Long Edge: \"<</Duplex true/Tumble false>>setpagedevice\"\n"
    "*Duplex DuplexTumble/Short Edge: \"<</Duplex true/Tumble true>>setpagedevice\"\n"
    "*CloseUI: *Duplex\n"
    "*DefaultFont: Courier\n"
    "*Font Courier: Standard \"(002.004S)\" Standard ROM\n";

// A CUPS scheduler on a free port of its own, with its own folders and one queue, "quorvena", the
// default, whose printer is /dev/null. It keeps every document it was handed, in the order handed,
// with its job's attributes.
class OwnPrintSystem {
public:
    // why_ starts as "could not start cupsd" and is cleared only at the end, so each early return
    // leaves running() false.
    OwnPrintSystem() {
        const QString cupsd =
            QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/usr/local/sbin", "/sbin"});
        if (cupsd.isEmpty() || QStandardPaths::findExecutable("lp").isEmpty() ||
            QStandardPaths::findExecutable("lpadmin", {"/usr/sbin", "/usr/local/sbin"}).isEmpty()) {
            why_ = "cupsd, lp or lpadmin is not installed";
            return;
        }
        const int port = freePort();
        // A port of 0 or less leaves the default why_.
        if (port <= 0) return;
        const QString server = "127.0.0.1:" + QString::number(port);
        const QString root = dir_.path();
        // Each folder that cups-files.conf names is made before cupsd reads it.
        for (const char* sub : {"spool", "cache", "state", "tmp", "log"}) QDir(root).mkpath(sub);
        QDir(root).mkpath("spool/tmp");
        // Listens on the loopback port only. PreserveJobFiles keeps the documents (d files) in the
        // spool after printing, for documents(), and PreserveJobHistory keeps the control files (c
        // files) that jobAttributes reads.
        write("cupsd.conf", "Listen " + server +
                                "\nLogLevel info\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                                "PreserveJobFiles Yes\nPreserveJobHistory Yes\nDirtyCleanInterval 0\n"
                                "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
        write("quorvena.ppd", kPrinterDescription);
        // Every folder and log lives in the temporary folder. FileDevice Yes lets a queue print to
        // a file: URI, as the queue's /dev/null does.
        write("cups-files.conf", "ServerRoot " + root + "\nRequestRoot " + root + "/spool\nCacheDir " + root +
                                     "/cache\nStateDir " + root + "/state\nTempDir " + root +
                                     "/tmp\nErrorLog " + root + "/log/error_log\nAccessLog " + root +
                                     "/log/access_log\nPageLog " + root + "/log/page_log\nPrintcap " + root +
                                     "/printcap\nFileDevice Yes\n");
        cupsd_.setProcessChannelMode(QProcess::MergedChannels);
        // -f keeps cupsd in the foreground so QProcess holds it and can stop, resume and end it.
        cupsd_.start(cupsd, {"-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"});
        if (!cupsd_.waitForStarted()) return;
        // lp, lpadmin and lpstat started from this process inherit CUPS_SERVER and talk to this
        // server.
        qputenv("CUPS_SERVER", server.toUtf8());
        forgetServer();
        // Up to 100 tries 100 ms apart, about 10 s, for the scheduler to answer.
        for (int tries = 0; tries < 100 && !ready(); ++tries) QThread::msleep(100);
        if (!ready()) {
            QFile log(root + "/log/error_log");
            log.open(QIODevice::ReadOnly);
            // The server's own output and the last 2000 bytes of its error log go into the reason
            // the test is skipped.
            why_ = "cupsd did not answer: " + (cupsd_.readAll() + log.readAll().right(2000)).toStdString();
            return;
        }
        if (!addQueue()) {
            why_ = "lpadmin could not add the queue";
            return;
        }
        why_.clear();
    }
    // The queue "quorvena", made the default.
    bool addQueue() {
        // -E enables the queue and makes it accept jobs; -P gives it the printer description
        // written earlier.
        return run("lpadmin",
                   {"-p", "quorvena", "-E", "-v", "file:///dev/null", "-P", dir_.filePath("quorvena.ppd")}) &&
               run("lpadmin", {"-d", "quorvena"});
    }
    ~OwnPrintSystem() {
        // Later code in this process goes back to the print server it would use without this one.
        qunsetenv("CUPS_SERVER");
        forgetServer();
        if (cupsd_.state() != QProcess::NotRunning) {
            // A stopped process does not act on SIGTERM until continued, so it is resumed first;
            // after 5 s it is killed.
            resume();
            cupsd_.terminate();
            if (!cupsd_.waitForFinished(5000)) cupsd_.kill();
            cupsd_.waitForFinished();
        }
    }
    bool running() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    // The server keeps its sockets but answers nothing until resumed, as a hung one does.
    void stop() { signal(SIGSTOP); }
    void resume() { signal(SIGCONT); }
    // Ends the server without killing it, so the print system stops working for the rest of a
    // test.
    void end() {
        cupsd_.terminate();
        cupsd_.waitForFinished();
    }
    // Runs one of the print system's commands (lpadmin, cupsreject) on it; true when it succeeded.
    bool run(const QString& command, const QStringList& args) {
        QProcess p;
        p.start(QStandardPaths::findExecutable(command, {"/usr/sbin", "/usr/local/sbin", "/usr/bin"}), args);
        return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // The attributes the job of document `document` (from documents()) was given, as the server
    // keeps them in its control file: integers and enums as int, texts as QString.
    QMap<QString, QVariant> jobAttributes(const QString& document) const {
        static const QRegularExpression number(QStringLiteral("/d(\\d+)-\\d+$"));
        const QString id = number.match(document).captured(1);
        QFile f(dir_.path() + "/spool/c" + id);
        QMap<QString, QVariant> out;
        if (id.isEmpty() || !f.open(QIODevice::ReadOnly)) return out;
        const QByteArray b = f.readAll();
        // A big-endian 16-bit read; 0 past the end, so a cut-short file yields empty names and
        // values and the loop runs out.
        auto u16 = [&](qsizetype at) {
            return at + 1 < b.size() ? (uchar(b[at]) << 8) | uchar(b[at + 1]) : 0;
        };
        QString name;
        // IPP encoding: version and request id (8 bytes), then tag, name, value; 0x03 ends it.
        for (qsizetype at = 8; at < b.size();) {
            const uchar tag = uchar(b[at++]);
            if (tag == 0x03) break;
            // In IPP, tags below 0x10 are delimiters that take no name or value, so only the tag
            // byte is skipped.
            if (tag < 0x10) continue;  // a group begins
            const int nameLength = u16(at);
            // A zero name length marks a further value of the previous attribute, so the name is
            // kept.
            if (nameLength > 0) name = QString::fromUtf8(b.mid(at + 2, nameLength));
            at += 2 + nameLength;
            const int valueLength = u16(at);
            const QByteArray value = b.mid(at + 2, valueLength);
            at += 2 + valueLength;
            // Only the first value of a set is kept.
            if (out.contains(name)) continue;  // the first value of a set
            // IPP integer (0x21) and enum (0x23) values are four big-endian bytes; every other
            // value is kept as text.
            if ((tag == 0x21 || tag == 0x23) && valueLength == 4)
                out.insert(name, int(qFromBigEndian<qint32>(value.constData())));
            else
                out.insert(name, QString::fromUtf8(value));
        }
        return out;
    }
    // The documents handed over so far.
    QStringList documents() const {
        QStringList out;
        // Only the files starting with "d", the documents, in name order.
        for (const QString& name : QDir(dir_.path() + "/spool").entryList({"d*"}, QDir::Files, QDir::Name))
            out << dir_.path() + "/spool/" + name;
        return out;
    }

private:
    // The print system's library, once loaded in this process (by Qt's printing), keeps the server
    // it first talked to: made to read CUPS_SERVER again.
    static void forgetServer() {
        // RTLD_NOLOAD gives a handle only when the library is already loaded, and loads nothing.
        void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
        if (!library) return;  // not loaded yet: it will read CUPS_SERVER
        // cupsSetServer(nullptr) drops the server the library holds, so its next request reads
        // CUPS_SERVER again.
        if (auto set = reinterpret_cast<void (*)(const char*)>(dlsym(library, "cupsSetServer"))) set(nullptr);
        // dlclose balances the dlopen above.
        dlclose(library);
    }
    void signal(int number) {
        // processId is 0 when no process runs, and then nothing is signalled.
        if (cupsd_.processId() > 0) ::kill(pid_t(cupsd_.processId()), number);
    }
    static int freePort() {
        // Binding to port 0 on the loopback address makes the system pick a free port, read back
        // with getsockname. The socket is closed before the port is handed to cupsd.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return -1;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        int port = -1;
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) == 0)
            port = ntohs(addr.sin_port);
        close(fd);
        return port;
    }
    bool ready() {
        QProcess stat;
        QProcessEnvironment english = QProcessEnvironment::systemEnvironment();
        // In the C locale lpstat -r says "scheduler is running", the words matched below.
        english.insert("LC_ALL", "C");  // what it says is matched
        stat.setProcessEnvironment(english);
        stat.start("lpstat", {"-r"});
        return stat.waitForFinished() && stat.readAllStandardOutput().contains("is running");
    }
    void write(const QString& name, const QString& text) {
        QFile f(dir_.filePath(name));
        if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
    }

    QTemporaryDir dir_;
    QProcess cupsd_;
    // Stays non-empty until the constructor reaches its end; running() reads it.
    std::string why_ = "could not start cupsd";
};

}  // namespace

namespace {

// The documents `cups` holds once it holds more than `before` (or after 5 s).
QStringList documentsAfter(const OwnPrintSystem& cups, int before) {
    // Polls every 100 ms, 50 times, about 5 s; returns whatever is held by then, so the caller's
    // count check fails on a timeout.
    QStringList handed;
    for (int tries = 0; tries < 50 && (handed = cups.documents()).size() <= before; ++tries)
        QThread::msleep(100);
    return handed;
}

}  // namespace

// Through a real print system: a printing is handed over whole, copies included, once every page
// is painted, with the paper, the orientation and the sides chosen in the print dialog and one copy
// of the file asked for; one cancelled halfway hands over nothing.
TEST(ReportPreview, APrinterGetsTheWholePrintingOnlyWhenItIsComplete) {
    OwnPrintSystem cups;
    // Without cupsd, lp or lpadmin, or when the server did not start, the test is skipped with the
    // reason.
    if (!cups.running()) GTEST_SKIP() << cups.why();
    const struct {
        int copies;
        QPageSize::PageSizeId paper;
        QPageLayout::Orientation orientation;
        QPrinter::DuplexMode duplex;
        int pdfPages;
        QString media, sides;
        int orientationRequested;
    } cases[] = {
        {2, QPageSize::Letter, QPageLayout::Portrait, QPrinter::DuplexNone, 6, "Letter", "one-sided", 3},
        {3, QPageSize::A4, QPageLayout::Landscape, QPrinter::DuplexLongSide, 11, "A4", "two-sided-long-edge",
         4},
        {1, QPageSize::A5, QPageLayout::Portrait, QPrinter::DuplexShortSide, 3, "A5", "two-sided-short-edge",
         3},
    };
    // 68 rows, three pages.
    WinnersReport small(29 * 2 + 10);
    QStringList handed;
    for (const auto& c : cases) {
        // The printer is set up in the preview window as the print dialog would leave it, then
        // pages 1 to 3 are printed.
        whenPreviewOpens([&](PreviewWindow* win) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setPrinterName("quorvena");
            printer.setCopyCount(c.copies);
            printer.setPageSize(QPageSize(c.paper));
            printer.setPageOrientation(c.orientation);
            printer.setDuplex(c.duplex);
            EXPECT_TRUE(win->printRange(printer, 1, 3));
        });
        small.report.preview();
        const int before = int(handed.size());
        handed = documentsAfter(cups, before);
        // Each printing is one new document.
        ASSERT_EQ(handed.size(), before + 1) << c.media.toStdString();
        EXPECT_EQ(pdfPageCount(handed.last()), c.pdfPages) << c.media.toStdString();
        const QMap<QString, QVariant> job = cups.jobAttributes(handed.last());
        // The job asks for one copy: the copies are already in the PDF.
        EXPECT_EQ(job.value("copies").toInt(), 1) << "the copies are in the file: " << c.copies;
        EXPECT_EQ(job.value("media").toString().toStdString(), c.media.toStdString());
        EXPECT_EQ(job.value("orientation-requested").toInt(), c.orientationRequested)
            << c.media.toStdString();
        EXPECT_EQ(job.value("sides").toString().toStdString(), c.sides.toStdString());
    }

    // 400 pages, long enough to cancel while pages are still being painted.
    WinnersReport large(29 * 400);
    whenPreviewOpens([&](PreviewWindow* win) {
        CancelWhenShown cancel;
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName("quorvena");
        EXPECT_FALSE(win->printRange(printer, 1, win->pageCount()));
        EXPECT_FALSE(cancel.shownLabel.isEmpty());
    });
    large.report.preview();
    // Time for a document to reach the server if one had been handed over.
    QThread::msleep(500);
    // The list is the same as after the last case: nothing from the cancelled printing.
    EXPECT_EQ(cups.documents(), handed);
}

// A print server that runs but answers nothing (stopped) holds neither the windows nor the operator:
// the windows go on while the job is handed over, the operator is told within a few seconds that
// the print system has not taken it, and it is taken once the server answers again.
TEST(ReportPreview, AStoppedPrintSystemLeavesTheWindowsAnsweringAndTakesTheJobWhenItAnswers) {
    OwnPrintSystem cups;
    if (!cups.running()) GTEST_SKIP() << cups.why();
    qvtest::FakeDialogs dialogs;
    WinnersReport w(29 * 2 + 10);
    w.report.dialogs = &dialogs;
    qint64 longestPauseMs = 0, tookMs = 0;
    whenPreviewOpens([&](PreviewWindow* win) {
        // Set up before stop(), so its setup can still talk to the server.
        QPrinter printer(QPrinter::HighResolution);  // set up while the server answers
        printer.setPrinterName("quorvena");
        cups.stop();
        QElapsedTimer clock, sinceTick;
        QTimer ticks;
        // Ticks every 50 ms; the longest gap between ticks is how long the windows' thread was
        // held.
        QObject::connect(&ticks, &QTimer::timeout,
                         [&] { longestPauseMs = std::max(longestPauseMs, sinceTick.restart()); });
        clock.start();
        sinceTick.start();
        ticks.start(50);
        // printRange returns false when the print system has not taken the job.
        EXPECT_FALSE(win->printRange(printer, 1, 3));
        // The gap up to printRange's return counts too.
        longestPauseMs = std::max(longestPauseMs, sinceTick.elapsed());
        tookMs = clock.elapsed();
    });
    w.report.preview();
    EXPECT_LT(longestPauseMs, 3000) << "the windows' thread was held";
    // The whole call stays within kTakeInMs plus 10 s.
    EXPECT_LT(tookMs, kTakeInMs + 10000);
    // The operator is told once, through the report's dialogs.
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(
        dialogs.calls[0].text.toStdString(),
        "O sistema de impressão não está respondendo: a impressora \"quorvena\" ainda não recebeu o "
        "relatório.\nEle será entregue assim que o sistema de impressão responder; você pode continuar.");
    // Nothing is held while the server is stopped.
    EXPECT_TRUE(cups.documents().isEmpty());

    cups.resume();
    const QStringList handed = documentsAfter(cups, 0);
    // The job is taken whole once the server answers again: one document of three pages.
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(pdfPageCount(handed[0]), 3);
    // Taken: nothing more is told.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(dialogs.calls.size(), 1u);
}

// "Imprimir" with the print server stopped: the printer and its dialog would ask the server and wait
// minutes on the windows' thread. The operator is told within a few seconds instead, and no dialog
// opens.
TEST(ReportPreview, AStoppedPrintSystemIsToldBeforeThePrintDialogWouldWaitForIt) {
    OwnPrintSystem cups;
    if (!cups.running()) GTEST_SKIP() << cups.why();
    qvtest::FakeDialogs dialogs;
    WinnersReport w(3);
    w.report.dialogs = &dialogs;
    qint64 longestPauseMs = 0;
    bool dialogOpened = false;
    whenPreviewOpens([&](PreviewWindow* win) {
        cups.stop();
        QElapsedTimer sinceTick;
        QTimer ticks;
        // Besides timing the gaps, it rejects any print dialog that opens, so the test cannot wait
        // on it.
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longestPauseMs = std::max(longestPauseMs, sinceTick.restart());
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(t); d && d->inherits("QPrintDialog") && d->isVisible()) {
                    dialogOpened = true;
                    d->reject();
                }
        });
        sinceTick.start();
        ticks.start(50);
        // click() returns once the Print button's handler is done, and the last gap is timed then.
        win->findChild<QToolButton*>("Print")->click();
        longestPauseMs = std::max(longestPauseMs, sinceTick.elapsed());
    });
    w.report.preview();
    EXPECT_LT(longestPauseMs, 3000) << "the windows' thread was held";
    // The print dialog never opened.
    EXPECT_FALSE(dialogOpened);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    // Only the start of the message is pinned.
    EXPECT_TRUE(dialogs.calls[0].text.startsWith("O sistema de impressão não está respondendo"))
        << dialogs.calls[0].text.toStdString();
}

// The print system's refusals are told in Portuguese, naming the printer, its own words only as a
// detail.
TEST(ReportPreview, ThePrintSystemsRefusalsAreToldInPortugueseNamingThePrinter) {
    OwnPrintSystem cups;
    if (!cups.running()) GTEST_SKIP() << cups.why();
    const struct {
        // before runs ahead of the preview, happens after the printer is chosen, so each refusal
        // is met only when printing.
        std::function<void()> before, happens;  // before and after the printer is chosen
        QString told;
    } cases[] = {
        {[] {}, [&] { EXPECT_TRUE(cups.run("cupsreject", {"quorvena"})); },
         "O relatório não foi impresso.\n"
         "A impressora \"quorvena\" está recusando novos trabalhos no sistema de impressão.\n"
         "Resposta do sistema de impressão: lp: Destination \"quorvena\" is not accepting jobs."},
        {[] {},
         [&] {
             // Deletes the queue; the next case's before adds it again, so the cases must run in
             // this order.
             EXPECT_TRUE(cups.run("lpadmin", {"-x", "quorvena"}));
         },
         "O relatório não foi impresso.\n"
         "A impressora \"quorvena\" não existe mais no sistema de impressão (foi removida ou renomeada). "
         "Escolha outra impressora.\n"
         "Resposta do sistema de impressão: lp: Error - The printer or class does not exist."},
        {[&] { EXPECT_TRUE(cups.addQueue()); }, [&] { cups.end(); },
         "O relatório não foi impresso.\n"
         "O sistema de impressão não está funcionando: a impressora \"quorvena\" não pode receber o "
         "relatório.\n"
         "Resposta do sistema de impressão: lp: Error - The printer or class does not exist."},
    };
    // Three rows, one page; each case prints page 1.
    WinnersReport w(3);
    for (const auto& c : cases) {
        // A new set of dialogs each case, so each case tells exactly one message.
        qvtest::FakeDialogs dialogs;
        w.report.dialogs = &dialogs;
        c.before();
        whenPreviewOpens([&](PreviewWindow* win) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setPrinterName("quorvena");
            // The queue still exists when the printer is chosen.
            ASSERT_EQ(printer.printerName(), "quorvena");
            c.happens();
            EXPECT_FALSE(win->printRange(printer, 1, 1));
        });
        w.report.preview();
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].text.toStdString(), c.told.toStdString());
    }
}

// ---- painting

TEST(ReportRender, PdfHasOnePagePerLaidOutPage) {
    qvtest::WorkFolder folder;
    WinnersReport w(40);
    // 40 rows: two laid-out pages, two PDF pages.
    ASSERT_TRUE(w.report.renderToPdf(folder.file("winners.pdf")));
    EXPECT_EQ(pdfPageCount(folder.file("winners.pdf")), 2);

    WinnersReport empty(0);
    ASSERT_TRUE(empty.report.renderToPdf(folder.file("empty.pdf")));
    // An empty report still has one page.
    EXPECT_EQ(pdfPageCount(folder.file("empty.pdf")), 1);
}

TEST(ReportRender, PdfToAFolderThatDoesNotExistFails) {
    qvtest::WorkFolder folder;
    WinnersReport w(1);
    // renderToPdf returns false and makes no folder when the file's folder does not exist.
    EXPECT_FALSE(w.report.renderToPdf(folder.file("missing/x.pdf")));
}

TEST(ReportRender, PaintsTextsAndFramesOntoAnImage) {
    WinnersReport w(1);
    const QVector<Page> pages = qvtest::allPages(w.report);
    const qreal dpi = 96;
    // The letter page at 96 dpi: 215.9 / 25.4 × 96 = 816 by 279.4 / 25.4 × 96 = 1056 pixels.
    QImage img(qRound(215.9 / 25.4 * dpi), qRound(279.4 / 25.4 * dpi), QImage::Format_RGB32);
    // The image's own resolution is set to the same 96 dpi passed to paintPage.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter painter(&img);
    paintPage(painter, pages[0], dpi, dpi);
    painter.end();
    // The detail frame's left edge at x = 10 mm, y = 40.2..48.1 mm is black.
    const int x = qRound(10 / 25.4 * dpi), y = qRound(44 / 25.4 * dpi);
    // The edge may land in the pixel left of the rounded x, so either one being black is enough.
    const bool edge = QColor(img.pixel(x - 1, y)) == Qt::black || QColor(img.pixel(x, y)) == Qt::black;
    EXPECT_TRUE(edge);
    // Five pixels in, inside the frame, nothing is painted.
    EXPECT_EQ(QColor(img.pixel(x + 5, y)), QColor(Qt::white));
    // Something of the title was painted near (12.4, 13.4) mm.
    bool ink = false;
    // Looks in a 60 by 20 pixel area from (47, 51) px, the title's place, for any pixel that is
    // not white.
    for (int dy = 0; dy < 20 && !ink; ++dy)
        for (int dx = 0; dx < 60 && !ink; ++dx)
            ink = QColor(img.pixel(qRound(12.4 / 25.4 * dpi) + dx, qRound(13.4 / 25.4 * dpi) + dy)) !=
                  Qt::white;
    EXPECT_TRUE(ink);
}
