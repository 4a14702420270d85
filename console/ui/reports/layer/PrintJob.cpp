#include "reports/layer/PrintJob.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTimer>

#include "SafeFile.h"
#include "reports/layer/ReportPages.h"

namespace qv::report {

namespace {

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

// The paper by the name the print system knows it by ("A4", "Letter"), or by its size.
QString mediaOption(const QPageSize& size) {
    if (size.isValid() && size.id() != QPageSize::Custom) return QStringLiteral("media=") + size.key();
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return QStringLiteral("media=Custom.%1x%2mm").arg(mm.width()).arg(mm.height());
}

// A program of the print system, set to answer in English whatever the operator's language (what it
// says is read here, then told in Portuguese) and to read nothing from the program's input.
void askInEnglish(QProcess& p) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
}

// What the operator reads when lp refused the job (`said`: its own words, kept as a detail).
// `serverDown`: the scheduler does not run, which lp tells as a missing printer.
QString refusalText(const QString& printerName, const QString& said, bool serverDown) {
    QString what;
    if (serverDown) {
        what = QStringLiteral("O sistema de impressão não está funcionando: %1 não pode receber o relatório.")
                   .arg(printerPhrase(printerName));
    } else if (said.contains(QLatin1String("does not exist"))) {
        what = QStringLiteral(
                   "%1 não existe mais no sistema de impressão (foi removida ou renomeada). "
                   "Escolha outra impressora.")
                   .arg(printerPhrase(printerName, u"A"));
    } else if (said.contains(QLatin1String("No default destination"))) {
        what = QStringLiteral("O sistema de impressão não tem impressora padrão. Escolha uma impressora.");
    } else if (said.contains(QLatin1String("not accepting jobs"))) {
        what = QStringLiteral("%1 está recusando novos trabalhos no sistema de impressão.")
                   .arg(printerPhrase(printerName, u"A"));
    } else if (said.contains(QLatin1String("orbidden")) || said.contains(QLatin1String("uthoriz"))) {
        what = QStringLiteral("O sistema de impressão não permite a este usuário imprimir %1.")
                   .arg(printerPhrase(printerName, u"na"));
    } else {
        what = QStringLiteral("O sistema de impressão recusou o relatório enviado %1.")
                   .arg(printerPhrase(printerName, u"à"));
    }
    if (!said.isEmpty()) what += QStringLiteral("\nResposta do sistema de impressão: ") + said;
    return what;
}

// A file error's reason as the sentence's end: begun in small letters.
QString cause(const QString& systemSays) {
    return systemSays.isEmpty() ? QStringLiteral("erro desconhecido")
                                : systemSays.left(1).toLower() + systemSays.mid(1);
}

}  // namespace

QStringList handOverArguments(const QPrinter& printer, const QString& path) {
    QStringList args;
    if (!printer.printerName().isEmpty()) args << QStringLiteral("-d") << printer.printerName();
    if (!printer.docName().isEmpty()) args << QStringLiteral("-t") << printer.docName();
    const QPageLayout layout = printer.pageLayout();
    args << QStringLiteral("-n") << QStringLiteral("1")  // the copies are in the file
         << QStringLiteral("-o") << mediaOption(layout.pageSize()) << QStringLiteral("-o")
         << (layout.orientation() == QPageLayout::Landscape ? QStringLiteral("orientation-requested=4")
                                                            : QStringLiteral("orientation-requested=3"))
         << QStringLiteral("-o") << sidesOption(printer.duplex()) << QStringLiteral("--") << path;
    return args;
}

bool printServerAnswers(int limitMs) {
    QProcess lpstat;
    askInEnglish(lpstat);
    QEventLoop wait;
    QObject::connect(&lpstat, &QProcess::finished, &wait, &QEventLoop::quit);
    QObject::connect(&lpstat, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
    // A request the server must answer (asking whether it runs only connects, which a stopped
    // server's socket still takes).
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-d")});
    if (lpstat.state() == QProcess::NotRunning) return true;  // no print system to wait for
    QTimer::singleShot(limitMs, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    if (lpstat.state() == QProcess::NotRunning) return true;
    lpstat.kill();
    lpstat.waitForFinished(1000);
    return false;
}

QString printerPhrase(const QString& printerName, QStringView before) {
    const QString printer = printerName.isEmpty() ? QStringLiteral("impressora padrão")
                                                  : QStringLiteral("impressora \"%1\"").arg(printerName);
    return before.toString() + u' ' + printer;
}

HandOver::HandOver(std::unique_ptr<QTemporaryFile> file, const QStringList& arguments,
                   const QString& printerName)
    : QObject(QCoreApplication::instance()), file_(std::move(file)), printer_(printerName) {
    askInEnglish(lp_);
    askInEnglish(lpstat_);
    connect(&lp_, &QProcess::finished, this, &HandOver::lpEnded);
    connect(&lp_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end(QStringLiteral(
                "O sistema de impressão não está instalado (o programa lp não foi encontrado)."));
    });
    connect(&lpstat_, &QProcess::finished, this, [this] {
        const bool down = !lpstat_.readAllStandardOutput().contains("scheduler is running");
        end(refusalText(printer_, said_, down));
    });
    connect(&lpstat_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) end(refusalText(printer_, said_, false));
    });
    arguments_ = arguments;
}

void HandOver::start() { lp_.start(QStringLiteral("lp"), arguments_); }

HandOver::~HandOver() {
    // The program ends while the print system still has not taken the job: it never will.
    for (QProcess* p : {&lp_, &lpstat_}) {
        if (p->state() == QProcess::NotRunning) continue;
        p->disconnect(this);
        p->kill();
        p->waitForFinished(1000);
    }
}

void HandOver::lpEnded() {
    if (lp_.exitStatus() == QProcess::NormalExit && lp_.exitCode() == 0) {
        end(QString());
        return;
    }
    said_ = QString::fromLocal8Bit(lp_.readAllStandardError()).simplified();
    static const QRegularExpression path(QStringLiteral("^\\S*/lp:"));
    said_.replace(path, QStringLiteral("lp:"));  // named as the operator would type it
    // Told by lp as a missing printer whether the printer is gone or the server does not run.
    if (said_.contains(QLatin1String("does not exist")) ||
        said_.contains(QLatin1String("No default destination")))
        lpstat_.start(QStringLiteral("lpstat"), {QStringLiteral("-r")});
    else
        end(refusalText(printer_, said_, false));
}

void HandOver::end(const QString& problem) {
    if (done_) return;
    done_ = true;
    file_.reset();  // taken or refused: the print system no longer reads it
    emit finished(problem);
    deleteLater();
}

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
            out.problem = cannotWriteText(target, cause(file.errorString()));
            return out;
        }
        const bool painted = paintInto(file, pages, order, setup, printer.docName(), progress, stopped);
        out.cancelled = stopped;
        if (stopped) {
            file.cancelWriting();
            return out;
        }
        if (!painted || file.error() != QFileDevice::NoError || !file.commit()) {
            out.problem = cannotWriteText(target, cause(file.errorString()));
            return out;
        }
        out.printed = true;
        return out;
    }

    auto file = std::make_unique<QTemporaryFile>(
        QDir::temp().filePath(QStringLiteral("quorvena-impressao-XXXXXX.pdf")));
    if (!file->open()) {
        out.problem = cannotWriteText(file->fileTemplate(), cause(file->errorString()));
        return out;
    }
    const bool painted = paintInto(*file, pages, order, setup, printer.docName(), progress, stopped);
    out.cancelled = stopped;
    if (stopped) return out;
    if (!painted || !file->flush() || file->error() != QFileDevice::NoError) {
        out.problem = cannotWriteText(file->fileName(), cause(file->errorString()));
        return out;
    }
    const QStringList arguments = handOverArguments(printer, file->fileName());
    file->close();
    QPointer<HandOver> handOver = new HandOver(std::move(file), arguments, printer.printerName());
    bool ended = false;
    QEventLoop wait;
    QObject::connect(handOver, &HandOver::finished, &wait, [&](const QString& problem) {
        ended = true;
        out.problem = problem;
        out.printed = problem.isEmpty();
        wait.quit();
    });
    handOver->start();
    // The windows go on while the print system takes the job, for a few seconds at most.
    if (!ended) {
        QTimer::singleShot(kTakeInMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
    if (!ended && handOver) out.pending = handOver;
    return out;
}

}  // namespace qv::report
