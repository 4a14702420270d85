/*
 * Shows a report in a preview window and prints it from there. Report::preview refuses a second
 * preview with previewing_, makes the ReportPages, and hands them to a presenter. Unless
 * setPreviewPresenter set another, that presenter is the WindowPresenter, which runs a local event
 * loop until the PreviewWindow emits closed. The window wraps a PageView that paints from those
 * pages, with zoom buttons and, in Standard mode, page navigation, a page label and Print.
 * Printing checks that the print server answers, lets the operator choose range and copies, runs
 * printReport under a modal progress dialog, and reports failures or a delayed hand-over through
 * the DialogService.
 */
#include "reports/layer/ReportPreview.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "Services.h"
#include "desktop/Keyboard.h"
#include "desktop/WindowActivation.h"
#include "reports/layer/PrintJob.h"

namespace qv::report {

namespace {

class WindowPresenter : public PreviewPresenter {
public:
    // Both the window and the pages live only for this call. The loop blocks until the window
    // emits closed. showing_ lets bringBack find the open window of a report.
    void show(Report& report, ReportPages& pages) override {
        PreviewWindow window(report.name, report.page, pages, report.previewMode, report.dialogs);
        QEventLoop loop;
        QObject::connect(&window, &PreviewWindow::closed, &loop, &QEventLoop::quit);
        showing_.insert(&report, &window);
        window.open();
        loop.exec();
        // The entry is removed before the window leaves scope, so showing_ never keeps a pointer
        // to a destroyed window.
        showing_.remove(&report);
    }
    void bringBack(Report& report) override { bringToFront(showing_.value(&report)); }

private:
    QHash<Report*, PreviewWindow*> showing_;
};

WindowPresenter& windowPresenter() {
    // A function-local static: made on first use and shared by every report.
    static WindowPresenter p;
    return p;
}

PreviewPresenter* g_presenter = nullptr;

}  // namespace

// Returns the presenter it replaces, so a caller can put it back. A null presenter means the
// window presenter.
PreviewPresenter* setPreviewPresenter(PreviewPresenter* presenter) {
    PreviewPresenter* previous = g_presenter;
    g_presenter = presenter;
    return previous;
}

void Report::preview() {
    PreviewPresenter* presenter = g_presenter ? g_presenter : &windowPresenter();
    // While its preview is open, a second call raises the open window instead of opening another.
    if (previewing_) {  // its preview is already showing
        presenter->bringBack(*this);
        return;
    }
    previewing_ = true;
    // Clears previewing_ when preview returns, even when show leaves by an exception.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{previewing_};
    // Making the pages here fixes the row count and today's date for the whole life of this
    // preview.
    ReportPages pages(*this);
    presenter->show(*this, pages);
}

// ---- the window

PreviewWindow::PreviewWindow(const QString& title, const PageSetup& setup, ReportPages& pages,
                             PreviewMode mode, DialogService* dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), setup_(setup), pages_(pages), mode_(mode), dialogs_(dialogs) {
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(title);
    // The window lives on the stack of WindowPresenter::show, so it must not delete itself when it
    // closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    qv::closesOnEsc(this);  // as Close does
    // No minimise or maximise button and no window menu. Some window managers (openbox) keep those
    // on any title bar whatever the window asks, so the limited preview has none: it fills the
    // screen, with its own Close.
    if (mode_ == PreviewMode::Limited) setWindowFlags(Qt::Window | Qt::FramelessWindowHint);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, 4, 4);
    column->addLayout(bar);

    // The view lays out and paints from the same pages the Print button later prints, so both show
    // the same page numbering.
    view_ = new PageView(pages_, setup_, this);
    view_->setObjectName(QStringLiteral("PreviewView"));
    column->addWidget(view_, 1);

    auto button = [&](const QString& name, const QString& text, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
        return b;
    };

    connect(button("ZoomFit", tr("Página inteira"), tr("Ajusta a página inteira à janela")),
            &QToolButton::clicked, view_, &PageView::fitInView);
    connect(button("ZoomWidth", tr("Largura"), tr("Ajusta a largura da página à janela")),
            &QToolButton::clicked, view_, &PageView::fitToWidth);
    connect(button("Zoom100", tr("100 %"), tr("Tamanho real")), &QToolButton::clicked, this,
            [this] { view_->setZoomFactor(1.0); });
    QToolButton* choose = button("ZoomChoose", tr("Zoom"), tr("Escolhe o zoom"));
    auto* zoomMenu = new QMenu(choose);
    // Each entry sets the factor to percent / 100: 125 % gives 1.25.
    for (int percent : {25, 50, 75, 100, 125, 150, 200, 300, 400}) {
        connect(zoomMenu->addAction(QString::number(percent) + " %"), &QAction::triggered, this,
                [this, percent] { view_->setZoomFactor(percent / 100.0); });
    }
    choose->setMenu(zoomMenu);
    choose->setPopupMode(QToolButton::InstantPopup);

    if (mode_ == PreviewMode::Standard) {
        bar->addSpacing(12);
        // Page numbers are 1-based. Each button refreshes the label at once, after the view has
        // changed page.
        connect(button("FirstPage", "|<", tr("Primeira página")), &QToolButton::clicked, this, [this] {
            view_->setCurrentPage(1);
            updatePageLabel();
        });
        connect(button("PriorPage", "<", tr("Página anterior")), &QToolButton::clicked, this, [this] {
            view_->setCurrentPage(view_->currentPage() - 1);
            updatePageLabel();
        });
        connect(button("NextPage", ">", tr("Próxima página")), &QToolButton::clicked, this, [this] {
            view_->setCurrentPage(view_->currentPage() + 1);
            updatePageLabel();
        });
        connect(button("LastPage", ">|", tr("Última página")), &QToolButton::clicked, this, [this] {
            view_->setCurrentPage(view_->pageCount());
            updatePageLabel();
        });
        pageLabel_ = new QLabel(this);
        pageLabel_->setObjectName(QStringLiteral("PageLabel"));
        bar->addWidget(pageLabel_);
        // The label is also refreshed whenever the view signals a change.
        connect(view_, &PageView::viewChanged, this, &PreviewWindow::updatePageLabel);
        bar->addSpacing(12);
        connect(button("Print", tr("Imprimir"), tr("Imprime o relatório")), &QToolButton::clicked, this,
                &PreviewWindow::printPages);
    }
    bar->addStretch(1);
    connect(button("Close", tr("Fechar"), tr("Fecha a visualização")), &QToolButton::clicked, this,
            &QWidget::close);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::open() {
    if (mode_ == PreviewMode::Limited) {
        // Without a window manager a maximise request is ignored: take the whole screen ourselves.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            setGeometry(screen->availableGeometry());
        showMaximized();
    } else {
        // Standard size, shrunk to 90 % of the free screen: on a 1280 × 720 screen it becomes 900
        // × 648.
        QSize size(900, 800);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableGeometry().size() * 0.9);
        resize(size);
        show();
    }
    bringToFront(this);
    // Fitting is done after the window is shown and sized, so the fit uses the view's real size.
    view_->fitInView();
    updatePageLabel();
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    // closed is emitted only for an accepted close; it is what ends the loop in
    // WindowPresenter::show.
    QWidget::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

void PreviewWindow::updatePageLabel() {
    // pageLabel_ exists only in Standard mode.
    if (!pageLabel_) return;
    pageLabel_->setText(tr("Página %1 de %2").arg(view_->currentPage()).arg(view_->pageCount()));
}

void PreviewWindow::printPages() {
    // The check runs before the print dialog opens, so the operator is not asked for settings that
    // cannot be used.
    if (!printServerAnswers()) {
        if (dialogs_)
            dialogs_->information(
                tr("O sistema de impressão não está respondendo, e a impressão não pode começar "
                   "agora.\nTente de novo em alguns instantes; se continuar assim, reinicie o "
                   "sistema de impressão (ou o computador)."),
                tr("Imprimir"));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());  // the job's name in the print queue
    // A full page with no margins, because the laid-out items are already placed from the paper's
    // corner. FuzzyMatch lets a size close to a standard one use that named paper.
    printer.setFullPage(true);
    printer.setPageLayout(
        QPageLayout(QPageSize(setup_.sizeMm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPrintDialog dialog(&printer, this);
    // Limits the page range the operator can enter to the report's pages.
    dialog.setMinMax(1, pages_.count());
    if (dialog.exec() != QDialog::Accepted) return;
    int from = 1, to = pages_.count();
    // A range is taken only when the operator chose pages. toPage 0 means up to the end, and to is
    // kept at or above from. Example: with 5 pages, 4 to 9 becomes 4 to 5.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qBound(1, printer.fromPage(), pages_.count());
        to = qBound(from, printer.toPage() > 0 ? printer.toPage() : pages_.count(), pages_.count());
    }
    printRange(printer, from, to);
}

bool PreviewWindow::printRange(QPrinter& printer, int from, int to) {
    const int count = pages_.count();
    const int copies = std::max(1, printer.copyCount());
    // The number of device pages to be painted, copies, collation and duplex blank sheets
    // included; printedPages takes 0-based report pages.
    const int steps = int(printedPages(from - 1, to - 1, copies, printer.collateCopies(),
                                       printer.duplex() != QPrinter::DuplexNone)
                              .size());
    // Modal over every window: nothing the printing reads can change or close meanwhile.
    QProgressDialog progress(tr("Imprimindo o relatório…"), tr("Cancelar"), 0, steps, this);
    progress.setWindowTitle(tr("Imprimir"));
    // Application-wide modality, so nothing the printing reads can change or close while it runs.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);  // shown once the printing takes more than a moment
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    // An empty output file name means a real printer, the only case with a hand-over phase after
    // painting.
    const bool toPrinter = printer.outputFileName().isEmpty();
    // Counts the copies made of each page, for the "cópia n de m" part of the label.
    QHash<int, int> copiesMade;
    // Named before it is painted, by its number in the report as the preview shows it.
    const PrintOutcome outcome =
        printReport(pages_, from - 1, to - 1, setup_, printer, [&](int step, int page) {
            // Page 0 is a blank sheet, so the label keeps its last text.
            if (page > 0) {
                QString text = tr("Imprimindo a página %1 de %2").arg(page).arg(count);
                if (copies > 1) text += tr(" (cópia %1 de %2)").arg(++copiesMade[page]).arg(copies);
                progress.setLabelText(text + QStringLiteral("…"));
            }
            // step is 1-based and told before its page is painted, so step − 1 is the number of
            // pages already done.
            progress.setValue(step - 1);
            if (progress.wasCanceled()) return false;
            // A step past the last page means painting is over and the job is being handed to the
            // print system, so Cancel is taken away.
            if (step > steps && toPrinter) {
                // What the print system has taken cannot be called back.
                progress.setCancelButton(nullptr);
                progress.setLabelText(
                    tr("Entregando o relatório %1…").arg(printerPhrase(printer.printerName(), u"à")));
            }
            return true;
        });
    progress.close();
    // The hand-over goes on after this window may be closed, so the lambda captures the service
    // rather than this, and speaks up only if the hand-over finally reports a problem.
    if (outcome.pending && dialogs_) {
        // Told now, when it will come, and later only should the print system refuse it after all.
        DialogService* dialogs = dialogs_;
        connect(outcome.pending, &HandOver::finished, outcome.pending, [dialogs](const QString& problem) {
            if (!problem.isEmpty())
                dialogs->information(tr("O relatório não foi impresso.\n") + problem, tr("Imprimir"));
        });
        dialogs_->information(
            tr("O sistema de impressão não está respondendo: %1 ainda não recebeu o relatório.\n"
               "Ele será entregue assim que o sistema de impressão responder; você pode continuar.")
                .arg(printerPhrase(printer.printerName())),
            tr("Imprimir"));
    } else if (!outcome.printed && !outcome.cancelled && dialogs_) {
        // A cancelled print is passed over in silence; any other failure shows the problem text.
        dialogs_->information(tr("O relatório não foi impresso.\n") + outcome.problem, tr("Imprimir"));
    }
    return outcome.printed;
}

}  // namespace qv::report
