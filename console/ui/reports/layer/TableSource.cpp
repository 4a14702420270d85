#include "reports/layer/TableSource.h"

#include "Table.h"

namespace qv::report {

DataSource tableSource(qv::Table& table) {
    DataSource s;
    s.rowCount = [&table] { return table.isOpen() ? table.recordCount() : 0; };
    s.moveTo = [&table](int row) {
        if (row == 0)
            table.first();
        else
            table.next();
    };
    s.field = [&table](const QString& field) { return table.value(field); };
    return s;
}

TableRows::TableRows(const qv::Table& table) {
    if (!table.isOpen()) return;
    const int columns = int(table.fields().size());
    for (const FieldDef& f : table.fields()) fields_ << f.name;
    rows_.reserve(table.recordCount());
    for (int recNo = 1; recNo <= table.recordCount(); ++recNo) {
        QVector<QVariant> row(columns);
        for (int c = 0; c < columns; ++c) row[c] = table.valueAt(recNo, c);
        rows_.push_back(std::move(row));
    }
}

QVariant TableRows::value(int row, const QString& field) const {
    // Exact name first, then regardless of case, as the table itself finds its fields.
    int c = int(fields_.indexOf(field));
    if (c < 0)
        for (int i = 0; i < fields_.size() && c < 0; ++i)
            if (fields_[i].compare(field, Qt::CaseInsensitive) == 0) c = i;
    if (row < 0 || row >= count() || c < 0) return {};
    return rows_[row][c];
}

DataSource rowsSource(const TableRows& rows, std::function<void(int row)> moved) {
    DataSource s;
    auto current = std::make_shared<int>(-1);
    s.rowCount = [&rows] { return rows.count(); };
    s.moveTo = [current, moved = std::move(moved)](int row) {
        *current = row;
        if (moved) moved(row);
    };
    s.field = [&rows, current](const QString& field) { return rows.value(*current, field); };
    return s;
}

}  // namespace qv::report
