#include "reports/layer/TableSource.h"

#include "Table.h"

namespace qv::report {

DataSource tableSource(qv::Table& table) {
    DataSource s;
    s.rowCount = [&table] { return table.isOpen() ? table.recordCount() : 0; };
    s.moveTo = [&table](int row) {
        // Each move runs the after-scroll handler, also onto the row already current.
        if (row == 0 || table.recNo() == 0 || table.recNo() == row + 1) table.first();
        if (row > 0) table.moveBy(row + 1 - table.recNo());
    };
    s.field = [&table](const QString& field) { return table.value(field); };
    return s;
}

}  // namespace qv::report
