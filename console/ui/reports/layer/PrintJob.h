#pragma once
// Printing pages of a report as the print dialog set the printer up: the range, the copies (each
// copy whole after the other when collated, else each page's copies together), painted whole into a
// PDF file before anything leaves the program. A printer is handed that file (through the print
// system's `lp`) only once every page is in it, so printing cancelled halfway sends nothing; a PDF
// asked for replaces the file named only when complete, so a cancelled one leaves it as it was.

#include <QString>
#include <QVector>
#include <functional>

#include "reports/layer/Report.h"

class QPrinter;

namespace qv::report {

class ReportPages;

// The report pages (0-based) in the order they are printed: `copies` copies of first..last. On
// two-sided paper a copy never starts on the back of another's last sheet (-1: a blank page).
QVector<int> printedPages(int first, int last, int copies, bool collate, bool twoSided);

struct PrintOutcome {
    bool printed = false;
    bool cancelled = false;
    QString problem;  // why it could not print, for the operator (empty when cancelled)
};

// Prints pages first..last (0-based) of `pages` as `printer` was set up: to its output file when it
// names one, else to its printer (the print system's default when it names none); copies,
// collation, two-sided. `progress` as in renderPages, and once more after the last page (step one
// past it, page 0): false then still cancels.
PrintOutcome printReport(ReportPages& pages, int first, int last, const PageSetup& setup, QPrinter& printer,
                         const PageProgress& progress = {});

}  // namespace qv::report
