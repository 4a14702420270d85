#pragma once
// A report's rows taken from a table: the detail band follows the table from its first row to
// its last (first(), then next()), so the table's after-scroll handler runs before each band.

#include "Report.h"

namespace qv {
class Table;
}

namespace qv::report {

// The table must outlive the report's use of the source.
DataSource tableSource(qv::Table& table);

}  // namespace qv::report
