/*
 * Shows a qv::Table read-only in a Qt table view. TableGridModel turns the table's signals into
 * the model's begin/end insert, remove and reset calls, mapping the table's record numbers (from
 * 1) to rows (from 0). Its columns are either fixed by setColumns or rebuilt from the table's
 * fields at each reset, and fieldNos_ keeps each column's field index so data() does not look
 * fields up by name. DBGrid keeps the selected row and the table's current record in step both
 * ways, with syncing_ stopping each side's update from echoing back. After every reset, rowsReset
 * makes DBGrid put back its widths and hidden columns and select the current row again.
 */
#include "widgets/DBGrid.h"

#include <QBrush>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>

#include "Table.h"

TableGridModel::TableGridModel(qv::Table* table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
    // Without a table the model has no rows; columns can still be set.
    if (!table) return;
    connect(table, &qv::Table::aboutToReset, this, &TableGridModel::onAboutToReset);
    connect(table, &qv::Table::layoutReset, this, &TableGridModel::onReset);
    connect(table, &qv::Table::rowAboutToBeInserted, this,
            [this](int recNo) { beginInsertRows({}, recNo - 1, recNo - 1); });
    connect(table, &qv::Table::rowInserted, this, [this](int) { endInsertRows(); });
    connect(table, &qv::Table::rowsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows({}, first - 1, last - 1); });
    connect(table, &qv::Table::rowsInserted, this, [this](int, int) { endInsertRows(); });
    connect(table, &qv::Table::rowAboutToBeRemoved, this,
            [this](int recNo) { beginRemoveRows({}, recNo - 1, recNo - 1); });
    connect(table, &qv::Table::rowRemoved, this, [this](int) { endRemoveRows(); });
    // The whole row is refreshed; with no columns, index(row, -1) would be invalid, so nothing is
    // sent.
    connect(table, &qv::Table::rowChanged, this, [this](int recNo) {
        if (!columns_.isEmpty())
            emit dataChanged(index(recNo - 1, 0), index(recNo - 1, int(columns_.size()) - 1));
    });
    refreshFieldNumbers();
}

void TableGridModel::setColumns(const QVector<GridColumn>& columns) {
    beginResetModel();
    // From now on refreshFieldNumbers keeps these columns instead of rebuilding them from the
    // fields.
    autoColumns_ = false;
    columns_ = columns;
    refreshFieldNumbers();
    endResetModel();
    // Tells DBGrid to apply widths and hidden columns again.
    emit rowsReset();
}

GridColumn* TableGridModel::column(const QString& field) {
    int c = columnOf(field);
    // The pointer stays valid only until columns_ is replaced (setColumns, or a reset with columns
    // taken from the fields).
    return c < 0 ? nullptr : &columns_[c];
}

// Matches the field name regardless of case; the first match wins.
int TableGridModel::columnOf(const QString& field) const {
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].field.compare(field, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

void TableGridModel::onAboutToReset() {
    // A second aboutToReset before layoutReset must not open a nested reset.
    if (resetting_) return;
    resetting_ = true;
    beginResetModel();
}

void TableGridModel::onReset() {
    // A layoutReset with no aboutToReset before it still gets a balanced begin/end pair.
    if (!resetting_) beginResetModel();
    refreshFieldNumbers();
    resetting_ = false;
    endResetModel();
    emit rowsReset();
}

void TableGridModel::refreshFieldNumbers() {
    if (autoColumns_ && table_) {
        QVector<GridColumn> cols;
        for (const qv::FieldDef& f : table_->fields()) {
            // The old column of the same field is copied, so title, width and visibility survive a
            // reopen; a new Integer field gets right alignment, and columns whose field is gone
            // are dropped.
            int old = columnOf(f.name);
            GridColumn c = old >= 0 ? columns_[old] : GridColumn{};
            c.field = f.name;
            if (old < 0 && f.type == qv::FieldType::Integer) c.alignment = Qt::AlignRight | Qt::AlignVCenter;
            cols.push_back(c);
        }
        columns_ = cols;
    }
    fieldNos_.clear();
    // The field indexes are recomputed for every column; without a table each is -1.
    for (const GridColumn& c : columns_) fieldNos_.push_back(table_ ? table_->fieldIndex(c.field) : -1);
}

int TableGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !table_ ? 0 : table_->recordCount();
}

int TableGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TableGridModel::data(const QModelIndex& index, int role) const {
    if (!table_ || !index.isValid() || index.column() >= columns_.size()) return {};
    const GridColumn& c = columns_[index.column()];
    switch (role) {
        case Qt::DisplayRole: {
            // Row 0 is record 1.
            QVariant v = table_->valueAt(index.row() + 1, fieldNos_[size_t(index.column())]);
            return c.format ? QVariant(c.format(v)) : v;
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(c.alignment);
        case Qt::FontRole:
            if (c.bold) {
                // Built on the base font, which DBGrid updates when its own font changes.
                QFont f = font_;
                f.setBold(true);
                return f;
            }
            return {};
        case Qt::BackgroundRole:
            return c.background.isValid() ? QVariant(QBrush(c.background)) : QVariant();
        case Qt::ForegroundRole:
            return c.foreground.isValid() ? QVariant(QBrush(c.foreground)) : QVariant();
        default:
            return {};
    }
}

QVariant TableGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size()) return {};
    if (role == Qt::DisplayRole)
        return columns_[section].title.isEmpty() ? columns_[section].field : columns_[section].title;
    return {};
}

DBGrid::DBGrid(qv::Table* table, QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // Tab leaves the grid for the next control, as in a list; the arrows move between rows.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 4 pixels; changeEvent recomputes it.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    // A resize by the user is written back to the column so applyColumns can restore it after a
    // reset. Nothing is written while applyColumns itself sets widths, for hidden columns or for
    // sizes of 0 or less.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (syncing_ || !model_ || logical >= model_->columns().size() || size <= 0 ||
            isColumnHidden(logical))
            return;
        if (GridColumn* c = model_->column(model_->columns()[logical].field)) c->width = size;
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (model_ && index.isValid() && index.column() < model_->columns().size())
            emit cellClicked(model_->columns()[index.column()].field);
    });
    if (table) bind(table);
}

void DBGrid::bind(qv::Table* table, const QVector<GridColumn>& columns) {
    // The old model is deleted later, and its table's scroll and post connections are dropped so
    // the old table no longer moves this grid.
    if (model_) {
        disconnect(scrollConn_);
        disconnect(postConn_);
        model_->deleteLater();
    }
    model_ = new TableGridModel(table, this);
    model_->setBaseFont(font());
    if (!columns.isEmpty()) model_->setColumns(columns);
    setModel(model_);
    // setModel creates a new selection model, so this connection is made again at each bind.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { onCurrentRowChanged(current); });
    connect(model_, &TableGridModel::rowsReset, this, [this] {
        applyColumns();
        followTable();
    });
    if (table) {
        // Kept so the next bind can disconnect them.
        scrollConn_ = connect(table, &qv::Table::afterScroll, this, &DBGrid::followTable);
        postConn_ = connect(table, &qv::Table::afterPost, this, &DBGrid::followTable);
    }
    // setColumns above emitted rowsReset before that signal was connected, so the grid applies its
    // columns here.
    applyColumns();
    followTable();
}

void DBGrid::setColumns(const QVector<GridColumn>& columns) {
    if (model_) model_->setColumns(columns);
}

qv::Table* DBGrid::table() const { return model_ ? model_->table() : nullptr; }

int DBGrid::columnOf(const QString& field) const { return model_ ? model_->columnOf(field) : -1; }

void DBGrid::setColumnVisible(const QString& field, bool visible) {
    GridColumn* c = model_ ? model_->column(field) : nullptr;
    if (!c) return;
    c->visible = visible;
    applyColumns();
}

bool DBGrid::isColumnVisible(const QString& field) const {
    int c = columnOf(field);
    // This reads the view's hidden state, not GridColumn::visible.
    return c >= 0 && !isColumnHidden(c);
}

void DBGrid::setFieldWidth(const QString& field, int width) {
    GridColumn* c = model_ ? model_->column(field) : nullptr;
    if (!c) return;
    c->width = width;
    applyColumns();
}

// The view forgets widths and hidden columns at every model reset: put them back.
void DBGrid::applyColumns() {
    if (!model_) return;
    // Stops the sectionResized handler from writing these widths back.
    syncing_ = true;
    const auto& cols = model_->columns();
    for (int i = 0; i < cols.size(); ++i) {
        if (cols[i].visible) {
            setColumnHidden(i, false);
            setColumnWidth(i, cols[i].width);
        } else {
            // The width is set before hiding, so the header holds it for when the column is shown
            // again.
            setColumnWidth(i, cols[i].width);
            setColumnHidden(i, true);
        }
    }
    syncing_ = false;
}

// Selects the table's current row. While the grid is hidden this waits for it to be shown, so a
// walk over a large table costs nothing here.
void DBGrid::followTable() {
    // Between the begin and end of a reset the rows are not valid.
    if (!model_ || !model_->table() || model_->isResetting()) return;
    if (!isVisible()) {
        followPending_ = true;
        return;
    }
    followPending_ = false;
    const int recNo = model_->table()->recNo();
    // Keeps onCurrentRowChanged from calling setRecNo back on the table.
    syncing_ = true;
    // Record 0, or one past the last row, clears the selection.
    if (recNo < 1 || recNo > model_->rowCount()) {
        selectionModel()->clear();
    } else {
        int col = currentIndex().isValid() ? currentIndex().column() : 0;
        // From the current column rightwards, the first visible one is chosen: if column 2 is
        // hidden and 3 is not, 3. If none from there is visible, column 0.
        for (int c = col; c < model_->columnCount() && isColumnHidden(c); ++c) col = c + 1;
        if (col >= model_->columnCount()) col = 0;
        QModelIndex idx = model_->index(recNo - 1, col);
        selectionModel()->setCurrentIndex(idx,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    }
    syncing_ = false;
}

void DBGrid::onCurrentRowChanged(const QModelIndex& current) {
    if (syncing_ || !model_ || !model_->table() || !current.isValid()) return;
    syncing_ = true;
    // Row 0 is record 1.
    model_->table()->setRecNo(current.row() + 1);
    syncing_ = false;
}

void DBGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    // Selects the row that changed while the grid was hidden.
    if (followPending_) followTable();
}

void DBGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange && model_) {
        model_->setBaseFont(font());
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    }
}

void DBGrid::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Tab and Ctrl+Shift+Tab leave the grid too, as they leave other lists and texts.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
        // Ctrl+Shift+Tab may arrive as Backtab or as Tab with Shift; both go back.
        const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        focusNextPrevChild(!back);
        return;
    }
    QTableView::keyPressEvent(event);
}
