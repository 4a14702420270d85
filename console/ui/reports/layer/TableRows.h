#pragma once
// A report's rows kept apart from the table they came from.

#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

#include "reports/layer/Report.h"

namespace qv {
class Table;
}

namespace qv::report {

// The rows of a table as they stood, in the table's order. A report over them no longer depends on
// the table, which may be closed, emptied or created anew while the preview shows.
class TableRows {
public:
    TableRows() = default;
    // Takes the rows out of `table` without copying them: the table is left closed and empty.
    static TableRows takenFrom(qv::Table& table);
    // Copies the rows of `table`, which goes on as it was.
    static TableRows copiedFrom(const qv::Table& table);

    int count() const { return count_; }
    // Field of row `row` (0-based); a null QVariant for an empty field or one the table lacks.
    QVariant value(int row, const QString& field) const;

private:
    int column(const QString& field) const;

    QStringList fields_;
    int count_ = 0;
    std::shared_ptr<qv::Table> taken_;  // the rows taken, read where they are
    QVector<QVariant> copied_;          // or the values copied, row after row
};

// Source over copied rows; `moved(row)` runs after each move, before the row's detail band.
// The rows must outlive the report's use of the source.
DataSource rowsSource(const TableRows& rows, std::function<void(int row)> moved);

}  // namespace qv::report
