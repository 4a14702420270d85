/*
 * Keeps a table's rows in one of two forms: a read-only table that the rows were moved into, or a
 * flat row-major copy of their values. value() reads from whichever form is filled. rowsSource
 * wraps a TableRows as a DataSource whose moveTo and field calls share one current-row index.
 */
#include "reports/layer/TableRows.h"

#include "Table.h"

namespace qv::report {

TableRows TableRows::takenFrom(qv::Table& table) {
    TableRows rows;
    if (!table.isOpen()) return rows;
    // A new, nameless table on the same file system, which receives the rows.
    rows.taken_ = std::make_shared<qv::Table>(QString(), table.fileSystem());
    rows.taken_->setReadOnly(true);  // never written anywhere
    rows.taken_->takeRowsFrom(table);
    for (const FieldDef& f : rows.taken_->fields()) rows.fields_ << f.name;
    rows.count_ = rows.taken_->recordCount();
    return rows;
}

TableRows TableRows::copiedFrom(const qv::Table& table) {
    TableRows rows;
    if (!table.isOpen()) return rows;
    const int columns = int(table.fields().size());
    for (const FieldDef& f : table.fields()) rows.fields_ << f.name;
    rows.count_ = table.recordCount();
    // Row-major: row r, column c sits at r × columns + c. For example, with 3 columns, row 2
    // column 1 is at 7.
    rows.copied_.reserve(qsizetype(rows.count_) * columns);
    // The table's record numbers start at 1.
    for (int recNo = 1; recNo <= rows.count_; ++recNo)
        for (int c = 0; c < columns; ++c) rows.copied_.push_back(table.valueAt(recNo, c));
    return rows;
}

int TableRows::column(const QString& field) const {
    // Exact name first, then regardless of case, as the table itself finds its fields.
    int c = int(fields_.indexOf(field));
    for (int i = 0; i < fields_.size() && c < 0; ++i)
        if (fields_[i].compare(field, Qt::CaseInsensitive) == 0) c = i;
    return c;
}

QVariant TableRows::value(int row, const QString& field) const {
    const int c = column(field);
    // A row out of range or an unknown field gives a null QVariant.
    if (row < 0 || row >= count_ || c < 0) return {};
    if (taken_) return taken_->valueAt(row + 1, c);
    return copied_.value(qsizetype(row) * fields_.size() + c);
}

DataSource rowsSource(const TableRows& rows, std::function<void(int row)> moved) {
    DataSource s;
    // Shared by moveTo and field. It starts at -1, so a field read before any move gives a null
    // QVariant.
    auto current = std::make_shared<int>(-1);
    // `rows` is captured by reference, which is why the rows must outlive the source.
    s.rowCount = [&rows] { return rows.count(); };
    s.moveTo = [current, moved = std::move(moved)](int row) {
        *current = row;
        if (moved) moved(row);
    };
    s.field = [&rows, current](const QString& field) { return rows.value(*current, field); };
    return s;
}

}  // namespace qv::report
