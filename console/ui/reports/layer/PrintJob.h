#pragma once
// Printing pages of a report as the print dialog set the printer up: the range, the copies (each
// copy whole after the other when collated, else each page's copies together), painted whole into a
// PDF file before anything leaves the program. A printer is handed that file (through the print
// system's `lp`) only once every page is in it, so printing cancelled halfway sends nothing; a PDF
// asked for replaces the file named only when complete, so a cancelled one leaves it as it was.
//
// The hand-over never holds the windows: `lp` runs as a process of its own while the windows'
// thread goes on, and a print system that has not taken the job within a few seconds (its server
// stopped or swamped) is left to take it when it can: the operator is told and goes on.

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

#include "reports/layer/Report.h"

class QPrinter;
class QTemporaryFile;

namespace qv::report {

class ReportPages;

// The report pages (0-based) in the order they are printed: `copies` copies of first..last. On
// two-sided paper a copy never starts on the back of another's last sheet (-1: a blank page).
QVector<int> printedPages(int first, int last, int copies, bool collate, bool twoSided);

// How long the print system is waited for before the operator is told it has not taken the job yet.
constexpr int kTakeInMs = 5000;

// What the print system's `lp` is given for a complete PDF at `path`: the printer and the job's
// name as the printer is set up, and what the operator chose in the print dialog that the file does
// not hold: the paper (the print system then fits the page to it), the orientation and the sides.
// The copies are in the file already: one copy of it is asked for.
QStringList handOverArguments(const QPrinter& printer, const QString& path);

// False when the print server runs but has not answered within `limitMs` (stopped or hung): the
// print dialog, and the printer set up before it, would ask it and wait minutes on the windows'
// thread. The windows are painted meanwhile; keys and clicks wait. True otherwise, a print server
// that does not run included (its absence is told at once).
bool printServerAnswers(int limitMs = kTakeInMs);

// "a impressora "X"", or "a impressora padrão" when `printerName` is empty; `before` in place of "a"
// ("à", "na", "A").
QString printerPhrase(const QString& printerName, QStringView before = u"a");

// One PDF handed to the print system. It owns the file until the print system has taken it or
// refused it, and tells which once (finished), then deletes itself. It belongs to the application,
// not to the window that printed, so it outlives that window; one still waiting when the program
// ends is stopped (the job then never reaches the print system).
class HandOver : public QObject {
    Q_OBJECT
public:
    // `arguments` for `lp` (handOverArguments) on `file`.
    HandOver(std::unique_ptr<QTemporaryFile> file, const QStringList& arguments, const QString& printerName);
    ~HandOver() override;
    void start();

signals:
    // `problem`: empty when the print system took the job, else why not, for the operator.
    void finished(const QString& problem);

private:
    void lpEnded();
    void end(const QString& problem);

    std::unique_ptr<QTemporaryFile> file_;
    QString printer_;
    QStringList arguments_;
    QProcess lp_;
    QProcess lpstat_;  // asked whether the server runs, when lp's refusal could mean either
    QString said_;
    bool done_ = false;
};

struct PrintOutcome {
    bool printed = false;
    bool cancelled = false;
    QString problem;  // why it could not print, for the operator (empty when cancelled)
    // Set when the print system has not taken the job within kTakeInMs: the hand-over goes on by
    // itself and says how it ended through HandOver::finished (valid until the event loop runs on).
    HandOver* pending = nullptr;
};

// Prints pages first..last (0-based) of `pages` as `printer` was set up: to its output file when it
// names one, else to its printer (the print system's default when it names none); copies,
// collation, two-sided. `progress` as in renderPages, and once more after the last page (step one
// past it, page 0): false then still cancels. A printer's job is then handed over (HandOver) and
// waited for at most kTakeInMs, the windows' events going on meanwhile.
PrintOutcome printReport(ReportPages& pages, int first, int last, const PageSetup& setup, QPrinter& printer,
                         const PageProgress& progress = {});

}  // namespace qv::report
