#pragma once
// The pages of a report, each laid out when it is wanted.
//
// Every band has a fixed height, so the page breaks follow from the band heights and the row
// count alone: the page count is worked out when the pages are made, without going through the
// rows, and page k is laid out by moving the data source through that page's rows only (and, for
// the summary, to the last row). A page is laid out when page() asks for it; the last few laid out
// are kept, older ones laid out again when asked for once more.
//
// What the pages show is fixed when the pages are made: the row count (the report's detailCount()
// from then on) and today's date. The source must give the same row for the same index as long as
// the pages are in use (the reports take a copy of their rows, or read a table that does not change
// meanwhile).

#include <QDate>
#include <QVector>
#include <deque>
#include <utility>

#include "reports/layer/Report.h"

namespace qv::report {

class ReportPages {
public:
    explicit ReportPages(Report& report);

    int count() const { return count_; }
    // Detail bands over all the pages.
    int detailCount() const { return detail_ ? rows_ : 0; }

    // Page `index` (0-based): one of the few pages last laid out, else laid out now. The reference
    // holds until the next call.
    const Page& page(int index);
    // Every page, laid out in order.
    QVector<Page> all();

private:
    Page layOut(int index);
    void place(Page& page, const Band& band, qreal& y, int detailIndex, int count);
    void moveTo(int row);

    Report& report_;
    Band* header_ = nullptr;
    Band* detail_ = nullptr;
    Band* summary_ = nullptr;
    QDate date_;
    int rows_ = 0;
    int perPage_ = 1;      // detail bands on a full page
    int detailPages_ = 1;  // pages that hold detail bands
    bool summaryAlone_ = false;
    int count_ = 1;
    int moved_ = -1;                         // the row the source was last moved to
    std::deque<std::pair<int, Page>> kept_;  // the pages last laid out, the newest first
};

}  // namespace qv::report
