#pragma once
// The rows of a table as they are kept in memory: fixed-size slots of cells in blocks, texts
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

// Rows in fixed-size slots, in blocks of kBlockSlots slots; the order of the rows is kept outside
// (slot ids).
struct TableStore {
    static constexpr int kBlockShift = 14;
    static constexpr int kBlockSlots = 1 << kBlockShift;

    QVector<FieldDef> fields;
    // Block b holds slots [b * kBlockSlots, (b + 1) * kBlockSlots); slot s holds `width` cells. A
    // copy of the store shares every block until either side writes to it; a row written on either
    // side then copies the one block that holds it, not every row.
    std::vector<QList<Cell>> blocks;
    int slotsInUse = 0;  // slots made, free ones included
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
    int slotCount() const { return slotsInUse; }
    // Writing unshares the slot's block, so reading never asks for a writable slot.
    Cell* writableSlot(int s) {
        return blocks[size_t(s >> kBlockShift)].data() + size_t(s & (kBlockSlots - 1)) * width();
    }
    const Cell* slot(int s) const {
        return blocks[size_t(s >> kBlockShift)].constData() + size_t(s & (kBlockSlots - 1)) * width();
    }
    // Room for `rows` slots in all.
    void reserveSlots(qint64 rows);
    int allocSlot();
    void freeSlot(int s);
    int intern(const QString& text);
    void reset(const QVector<FieldDef>& newFields);
};

}  // namespace qv
