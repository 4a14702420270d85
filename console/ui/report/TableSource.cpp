/*
 * Wraps a table as report callbacks that read it through the captured reference at each call, so a
 * closed table gives zero rows.
 */
#include "TableSource.h"

#include "Table.h"

namespace qv::report {

DataSource tableSource(qv::Table& table) {
    DataSource s;
    s.rowCount = [&table] { return table.isOpen() ? table.recordCount() : 0; };
    s.moveTo = [&table](int row) {
        // Row 0 rewinds and any other row just steps forward, so rows must be asked for in order
        // 0, 1, 2 and so on.
        if (row == 0)
            table.first();
        else
            table.next();
    };
    s.field = [&table](const QString& field) { return table.value(field); };
    return s;
}

}  // namespace qv::report
