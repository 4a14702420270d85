#include "reports/layer/PrintJob.h"

#include <QDir>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryFile>

#include "reports/layer/ReportPages.h"

namespace qv::report {

namespace {

// How long the print system may take to take a file in before the printing counts as failed.
constexpr int kHandOverMs = 60000;

bool paintInto(QIODevice& file, ReportPages& pages, const QVector<int>& order, const PageSetup& setup,
               const QString& title, const PageProgress& progress, bool& stopped) {
    QPdfWriter writer(&file);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Quorvena"));
    auto goOn = [&](int step, int page) {
        stopped = progress && !progress(step, page);
        return !stopped;
    };
    // A cancel during the last page still counts: asked once more before the file goes anywhere.
    return renderPages(pages, order, setup, writer, goOn) && goOn(int(order.size()) + 1, 0);
}

QString sidesOption(QPrinter::DuplexMode mode) {
    switch (mode) {
        case QPrinter::DuplexNone:
            return QStringLiteral("sides=one-sided");
        case QPrinter::DuplexShortSide:
            return QStringLiteral("sides=two-sided-short-edge");
        default:
            return QStringLiteral("sides=two-sided-long-edge");
    }
}

// Hands a complete PDF to the print system; the reason when it did not take it.
QString handOver(const QString& path, const QPrinter& printer) {
    QStringList args;
    if (!printer.printerName().isEmpty()) args << QStringLiteral("-d") << printer.printerName();
    if (!printer.docName().isEmpty()) args << QStringLiteral("-t") << printer.docName();
    // The copies are in the file already.
    args << QStringLiteral("-n") << QStringLiteral("1") << QStringLiteral("-o")
         << sidesOption(printer.duplex()) << path;
    QProcess lp;
    lp.start(QStringLiteral("lp"), args);
    if (!lp.waitForStarted())
        return QStringLiteral(
            "O sistema de impressão não foi encontrado (o programa lp não pôde ser executado).");
    if (!lp.waitForFinished(kHandOverMs)) {
        lp.kill();
        lp.waitForFinished();
        return QStringLiteral("O sistema de impressão não respondeu.");
    }
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
        return QStringLiteral("O sistema de impressão recusou o relatório") +
               (said.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + said);
    }
    return QString();
}

}  // namespace

QVector<int> printedPages(int first, int last, int copies, bool collate, bool twoSided) {
    QVector<int> order;
    if (last < first) return order;
    copies = std::max(1, copies);
    const int length = last - first + 1;
    // What is repeated: the whole range, or each sheet (a page; two pages on two-sided paper).
    const int unit = collate ? length : (twoSided ? 2 : 1);
    for (int start = first; start <= last; start += unit) {
        const int end = std::min(last, start + unit - 1);
        for (int copy = 0; copy < copies; ++copy) {
            for (int page = start; page <= end; ++page) order << page;
            if (twoSided && (end - start + 1) % 2 == 1 && !(copy == copies - 1 && end == last)) order << -1;
        }
    }
    return order;
}

PrintOutcome printReport(ReportPages& pages, int first, int last, const PageSetup& setup, QPrinter& printer,
                         const PageProgress& progress) {
    PrintOutcome out;
    const QVector<int> order = printedPages(first, last, printer.copyCount(), printer.collateCopies(),
                                            printer.duplex() != QPrinter::DuplexNone);
    bool stopped = false;
    const QString target = printer.outputFileName();
    if (!target.isEmpty()) {
        // Unbuffered, so that a failed write shows before the file is put in place.
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            out.problem =
                QStringLiteral("O arquivo %1 não pôde ser criado: %2").arg(target, file.errorString());
            return out;
        }
        const bool painted = paintInto(file, pages, order, setup, printer.docName(), progress, stopped);
        out.cancelled = stopped;
        if (stopped) {
            file.cancelWriting();
            return out;
        }
        if (!painted || file.error() != QFileDevice::NoError || !file.commit()) {
            out.problem =
                QStringLiteral("O arquivo %1 não pôde ser gravado: %2").arg(target, file.errorString());
            return out;
        }
        out.printed = true;
        return out;
    }

    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("quorvena-impressao-XXXXXX.pdf")));
    if (!file.open()) {
        out.problem = QStringLiteral("O arquivo temporário da impressão não pôde ser criado: %1")
                          .arg(file.errorString());
        return out;
    }
    const bool painted = paintInto(file, pages, order, setup, printer.docName(), progress, stopped);
    out.cancelled = stopped;
    if (stopped) return out;
    if (!painted || !file.flush() || file.error() != QFileDevice::NoError) {
        out.problem = QStringLiteral("O arquivo temporário da impressão não pôde ser gravado: %1")
                          .arg(file.errorString());
        return out;
    }
    out.problem = handOver(file.fileName(), printer);
    out.printed = out.problem.isEmpty();
    return out;
}

}  // namespace qv::report
