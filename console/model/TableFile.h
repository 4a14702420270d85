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
    std::vector<Cell> cells;  // slot s holds cells [s * width, (s + 1) * width)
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
    Cell* slot(int s) { return cells.data() + size_t(s) * width(); }
    const Cell* slot(int s) const { return cells.data() + size_t(s) * width(); }
    int allocSlot();
    void freeSlot(int s);
    int intern(const QString& text);
    void reset(const QVector<FieldDef>& newFields);
};

// What no real table file holds; a file beyond these is refused before it can cost much time.
constexpr int kMaxFields = 256;
constexpr int kMaxAttributesPerElement = 512;
// Attributes a row may carry beyond the fields of its table (unknown ones are ignored).
constexpr int kMaxExtraAttributes = 32;

// Reads a data packet into `out` (rows in slots 0..rows-1, in file order). Returns an empty
// string on success, else a short Portuguese description of what is wrong. With
// `markBadValues`, a value that does not fit its field leaves the field empty and is listed in
// `out.badValues` instead of refusing the file.
QString readDataPacket(const QByteArray& bytes, TableStore& out, bool markBadValues = false);

// The same without the fast path for the plain form this program writes (for checks).
// `rowDataOffset`, when given, gets the character offset just after the ROWDATA start tag.
QString readDataPacketGeneral(const QByteArray& bytes, TableStore& out, qint64* rowDataOffset = nullptr,
                              bool markBadValues = false);

// The most bytes writeDataPacket() can give for `rows` rows of these fields: every integer of
// eleven characters, every text filled to its width with characters written as "&quot;".
qint64 largestDataPacket(const QVector<FieldDef>& fields, qint64 rows);

// Writes the rows of `order` (slot ids) as a data packet. Fails (empty result, `problem` set)
// only when a field name cannot be written as an XML attribute.
QByteArray writeDataPacket(const TableStore& store, const std::deque<int>& order, QString* problem);

// Drops the characters that XML 1.0 cannot carry (control characters other than tab, line
// feed and carriage return; unpaired surrogates; U+FFFE, U+FFFF), so every text round-trips.
QString xmlSafeText(const QString& text);

bool isUsableFieldName(QStringView name);

}  // namespace qv
