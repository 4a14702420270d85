#pragma once
// A report's rows read from a table. The pages of a report are laid out as they are wanted, in
// any order, so a source goes straight to the row asked for.

#include "reports/layer/Report.h"

namespace qv {
class Table;
}

namespace qv::report {

// The detail band follows the table itself: moving to a row makes it the table's current row and
// runs the table's after-scroll handler. The table must outlive the report's use of the source
// and keep its rows while the report's pages are in use.
DataSource tableSource(qv::Table& table);

}  // namespace qv::report
