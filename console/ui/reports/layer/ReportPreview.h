#pragma once
// The two preview windows of the report layer, and the door through which tests replace them.
//
// Report::preview() hands the report's pages (ReportPages.h, laid out as they are wanted) to the
// current presenter, which returns when the preview is closed. The default presenter opens a
// PreviewWindow (top-level, not modal) and waits for it in a local event loop, so the other
// windows stay usable. The window lays out and paints only the pages in view, and prints page by
// page behind a progress dialog that can cancel the printing.
//
//   Standard: opened at a normal size, page zoomed to fit; zoom buttons, first/previous/next/
//             last page, Print (printer dialog) and Close.
//   Limited:  opened maximised, page zoomed to fit, no thumbnails; only zoom to fit, zoom to
//             width, 100 %, choose a zoom, and Close. No print, save or page navigation, and no
//             title bar (so no minimise/maximise buttons or window menu).
//
// Tests: `ScopedPreviewPresenter hook(&myPresenter);` makes every preview call myPresenter
// instead of opening a window; a presenter that overrides present() gets every page laid out.

#include <QVector>
#include <QWidget>

#include "reports/layer/PageView.h"
#include "reports/layer/Report.h"
#include "reports/layer/ReportPages.h"

class QPrinter;
class QLabel;

namespace qv {
class DialogService;
}

namespace qv::report {

class PreviewPresenter {
public:
    virtual ~PreviewPresenter() = default;
    // Shows the report; returns when the preview is closed. By default every page is laid out
    // and handed to present().
    virtual void show(Report& report, ReportPages& pages) { present(report, pages.all()); }
    virtual void present(Report& /*report*/, const QVector<Page>& /*pages*/) {}
    // The report is asked for again while its preview shows: that preview comes to the front.
    virtual void bringBack(Report& /*report*/) {}
};

// Replaces the presenter (nullptr: the real windows again); returns the previous one.
PreviewPresenter* setPreviewPresenter(PreviewPresenter* presenter);

class ScopedPreviewPresenter {
public:
    explicit ScopedPreviewPresenter(PreviewPresenter* p) : previous_(setPreviewPresenter(p)) {}
    ~ScopedPreviewPresenter() { setPreviewPresenter(previous_); }
    ScopedPreviewPresenter(const ScopedPreviewPresenter&) = delete;
    ScopedPreviewPresenter& operator=(const ScopedPreviewPresenter&) = delete;

private:
    PreviewPresenter* previous_;
};

// The preview window (objectName "ReportPreview"). Buttons by objectName: "ZoomFit",
// "ZoomWidth", "Zoom100", "ZoomChoose", and in the standard window also "FirstPage",
// "PriorPage", "NextPage", "LastPage", "Print"; "Close" in both.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    // The pages must outlive the window; `dialogs` tells the operator when printing fails.
    PreviewWindow(const QString& title, const PageSetup& setup, ReportPages& pages, PreviewMode mode,
                  DialogService* dialogs = nullptr, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // Shows the window as its mode says (maximised or not) with the page zoomed to fit.
    void open();
    PreviewMode mode() const { return mode_; }
    PageView* view() const { return view_; }
    int pageCount() const { return pages_.count(); }
    // Prints pages `from`..`to` (1-based) as the printer is set up (PrintJob.h), page by page, with a
    // progress dialog that names each page before it is painted and whose "Cancelar" stops the
    // printing with nothing printed or written. False when it failed (the operator is told) or was
    // cancelled.
    bool printRange(QPrinter& printer, int from, int to);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void printPages();
    void updatePageLabel();

    PageSetup setup_;
    ReportPages& pages_;
    PreviewMode mode_;
    DialogService* dialogs_ = nullptr;
    PageView* view_ = nullptr;
    QLabel* pageLabel_ = nullptr;
};

}  // namespace qv::report
