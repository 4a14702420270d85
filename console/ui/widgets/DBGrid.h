#pragma once
// Read-only grid over a table: one row per visible row of the table, in index order. The grid's
// selected row follows the table's current row, and picking a row moves the table there.

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <vector>

namespace qv {
class Table;
}

struct GridColumn {
    GridColumn() = default;
    GridColumn(const QString& field, const QString& title = {},
               Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, int width = 64,
               bool visible = true)
        : field(field), title(title), alignment(alignment), width(width), visible(visible) {}

    QString field;
    QString title;  // empty: the field name
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int width = 64;
    bool visible = true;
    bool bold = false;
    QColor background;  // invalid: the grid's own
    QColor foreground;
    std::function<QString(const QVariant&)> format;  // empty: the value as it is
};

class TableGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableGridModel(qv::Table* table, QObject* parent = nullptr);

    qv::Table* table() const { return table_; }
    // Fixed columns. Without a call, the columns are the table's fields, taken again whenever the
    // table opens or is created (settings of a field's column are kept by name).
    void setColumns(const QVector<GridColumn>& columns);
    const QVector<GridColumn>& columns() const { return columns_; }
    GridColumn* column(const QString& field);
    int columnOf(const QString& field) const;
    void setBaseFont(const QFont& font) { font_ = font; }
    bool isResetting() const { return resetting_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // After every reset of the rows (open, close, create, bulk changes).
    void rowsReset();

private:
    void onAboutToReset();
    void onReset();
    void refreshFieldNumbers();

    QPointer<qv::Table> table_;
    QVector<GridColumn> columns_;
    std::vector<int> fieldNos_;
    bool autoColumns_ = true;
    bool resetting_ = false;
    QFont font_;
};

class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(qv::Table* table = nullptr, QWidget* parent = nullptr);

    void bind(qv::Table* table, const QVector<GridColumn>& columns = {});
    void setColumns(const QVector<GridColumn>& columns);
    qv::Table* table() const;
    TableGridModel* gridModel() const { return model_; }

    int columnOf(const QString& field) const;
    void setColumnVisible(const QString& field, bool visible);
    bool isColumnVisible(const QString& field) const;
    void setFieldWidth(const QString& field, int width);

signals:
    // A mouse click on a cell, after the table moved to that row (the field of the column).
    // Double clicks: QAbstractItemView::doubleClicked, also after the table moved.
    void cellClicked(const QString& field);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyColumns();
    void followTable();
    void onCurrentRowChanged(const QModelIndex& current);

    TableGridModel* model_ = nullptr;
    QMetaObject::Connection scrollConn_, postConn_;
    bool syncing_ = false;
    bool followPending_ = false;
};
