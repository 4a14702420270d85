#pragma once
// The rows of a table as they are kept in memory: fixed-size slots of cells in one array, texts
// pooled once. The table orders and edits them; the file form reads and writes them.

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>
#include <vector>

#include "Field.h"

namespace qv {

// One field of one row: 8 bytes. Texts live once in the store's pool, so equal texts have
// equal ids and a row of integers holds no heap memory at all.
struct Cell {
    enum Kind : quint8 { Null = 0, Int = 1, Text = 2 };
    qint32 v = 0;  // the integer, or the text's id in the pool
    Kind kind = Null;
};

// Rows in fixed-size slots of one array; the order of the rows is kept outside (slot ids).
struct TableStore {
    QVector<FieldDef> fields;
    // Slot s holds cells [s * width, (s + 1) * width). Shared on copy until either side writes; that
    // write copies them all.
    QList<Cell> cells;
    std::vector<int> freeSlots;
    QVector<QString> texts;  // text pool
    QHash<QString, int> textIds;
    // Values that did not fit their field, read as empty (only when the reader was asked to mark
    // them instead of refusing the file).
    struct BadValue {
        int slot;
        int field;
        QString text;
    };
    std::vector<BadValue> badValues;

    int width() const { return int(fields.size()); }
    int slotCount() const { return width() ? int(cells.size() / width()) : 0; }
    // Writing unshares the cells, so reading never asks for a writable slot.
    Cell* writableSlot(int s) { return cells.data() + size_t(s) * width(); }
    const Cell* slot(int s) const { return cells.constData() + size_t(s) * width(); }
    int allocSlot();
    void freeSlot(int s);
    int intern(const QString& text);
    void reset(const QVector<FieldDef>& newFields);
};

}  // namespace qv
