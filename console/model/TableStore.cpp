/*
 * Keeps row slots and pooled texts: allocSlot reuses a freed slot first, else grows the last
 * block, opening a new block every kBlockSlots slots; intern gives equal texts one id; reset
 * empties everything for new fields.
 */
#include "TableStore.h"

namespace qv {

int TableStore::allocSlot() {
    int s;
    if (!freeSlots.empty()) {
        s = freeSlots.back();
        freeSlots.pop_back();
    } else {
        s = slotsInUse++;
        // A slot that starts a block gets a new one: slot 16384 gives 16384 >> 14 = 1, equal to
        // one block held.
        if (size_t(s >> kBlockShift) == blocks.size()) blocks.emplace_back();
        QList<Cell>& block = blocks.back();
        block.resize(block.size() + width());
    }
    Cell* c = writableSlot(s);
    // A reused slot still holds its old cells, so every cell is cleared.
    for (int i = 0; i < width(); ++i) c[i] = Cell{};
    return s;
}

void TableStore::reserveSlots(qint64 rows) {
    blocks.reserve(size_t((rows + kBlockSlots - 1) >> kBlockShift));
}

void TableStore::freeSlot(int s) { freeSlots.push_back(s); }

int TableStore::intern(const QString& text) {
    auto it = textIds.constFind(text);
    if (it != textIds.constEnd()) return it.value();
    int id = int(texts.size());
    texts.push_back(text);
    textIds.insert(text, id);
    return id;
}

void TableStore::reset(const QVector<FieldDef>& newFields) {
    fields = newFields;
    blocks.clear();
    slotsInUse = 0;
    freeSlots.clear();
    texts.clear();
    textIds.clear();
    badValues.clear();
}

}  // namespace qv
