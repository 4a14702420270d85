#pragma once
// Row storage of a table and its file form, the XML data packet:
//   <DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname=".." fieldtype="i4"/>...
//   </FIELDS><PARAMS/></METADATA><ROWDATA><ROW Numero="7" .../>...</ROWDATA></DATAPACKET>
// An absent attribute is an empty (null) field. Kept free of the Table class so that the
// reader can be fuzzed on its own.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>
#include <deque>
#include <vector>

#include "Table.h"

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
    std::vector<Cell> cells;  // slot s holds cells [s * width, (s + 1) * width)
    std::vector<int> freeSlots;
    QVector<QString> texts;  // text pool
    QHash<QString, int> textIds;

    int width() const { return int(fields.size()); }
    int slotCount() const { return width() ? int(cells.size() / width()) : 0; }
    Cell* slot(int s) { return cells.data() + size_t(s) * width(); }
    const Cell* slot(int s) const { return cells.data() + size_t(s) * width(); }
    int allocSlot();
    void freeSlot(int s);
    int intern(const QString& text);
    void reset(const QVector<FieldDef>& newFields);
};

// Reads a data packet into `out` (rows in slots 0..rows-1, in file order). Returns an empty
// string on success, else a short Portuguese description of what is wrong.
QString readDataPacket(const QByteArray& bytes, TableStore& out);

// The same without the fast path for the plain form this program writes (for checks).
// `rowDataOffset`, when given, gets the character offset just after the ROWDATA start tag.
QString readDataPacketGeneral(const QByteArray& bytes, TableStore& out, qint64* rowDataOffset = nullptr);

// Writes the rows of `order` (slot ids) as a data packet. Fails (empty result, `problem` set)
// only when a field name cannot be written as an XML attribute.
QByteArray writeDataPacket(const TableStore& store, const std::deque<int>& order, QString* problem);

// Drops the characters that XML 1.0 cannot carry (control characters other than tab, line
// feed and carriage return; unpaired surrogates; U+FFFE, U+FFFF), so every text round-trips.
QString xmlSafeText(const QString& text);

bool isUsableFieldName(QStringView name);

}  // namespace qv
