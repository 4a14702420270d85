#pragma once
// A report's rows taken from a table: the detail band follows the table from its first row to
// its last (first(), then next()), so the table's after-scroll handler runs before each band.

#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

#include "reports/layer/Report.h"

namespace qv {
class Table;
}

namespace qv::report {

// The table must outlive the report's use of the source.
DataSource tableSource(qv::Table& table);

// The rows of a table copied as they stand, in the table's order. A report over them no longer
// depends on the table, which may be closed, emptied or created anew while the preview shows.
class TableRows {
public:
    TableRows() = default;
    explicit TableRows(const qv::Table& table);
    int count() const { return int(rows_.size()); }
    // Field of row `row` (0-based); a null QVariant for an empty field or one the table lacks.
    QVariant value(int row, const QString& field) const;

private:
    QStringList fields_;
    QVector<QVector<QVariant>> rows_;
};

// Source over copied rows; `moved(row)` runs after each move, before the row's detail band.
// The rows must outlive the report's use of the source.
DataSource rowsSource(const TableRows& rows, std::function<void(int row)> moved);

}  // namespace qv::report
