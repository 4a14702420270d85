#pragma once
// The file form of a table, the XML data packet:
//   <DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname=".." fieldtype="i4"/>...
//   </FIELDS><PARAMS/></METADATA><ROWDATA><ROW Numero="7" .../>...</ROWDATA></DATAPACKET>
// An absent attribute is an empty (null) field. Reads into and writes from the row storage
// alone, free of the Table class, so that the reader can be fuzzed on its own.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <deque>

#include "Field.h"
#include "TableStore.h"

namespace qv {

// What no real table file holds; a file beyond these is refused before it can cost much time.
constexpr int kMaxFields = 256;
constexpr int kMaxAttributesPerElement = 512;
// Attributes a row may carry beyond the fields of its table (unknown ones are ignored).
constexpr int kMaxExtraAttributes = 32;

// What every row of a table's file must hold, asked of each row as it is read: a file with a row
// that breaks it is refused at that row, before the rows after it are read.
class RowRule {
public:
    virtual ~RowRule() = default;
    // The file's fields, before its first row.
    virtual void start(const QVector<FieldDef>& fields) = 0;
    // What is wrong with the row of `cells`, worded to follow "o registro N" ("tem a cartela 0, fora
    // de 1 a 99999"); empty when nothing is.
    virtual QString problem(const TableStore& store, const Cell* cells) = 0;
};

// Reads a data packet into `out` (rows in slots 0..rows-1, in file order). Returns an empty
// string on success, else a short Portuguese description of what is wrong. With
// `markBadValues`, a value that does not fit its field leaves the field empty and is listed in
// `out.badValues` instead of refusing the file. With `rule`, a row that breaks it refuses the file.
QString readDataPacket(const QByteArray& bytes, TableStore& out, bool markBadValues = false,
                       RowRule* rule = nullptr);

// The same without the fast path for the plain form this program writes (for checks).
// `rowDataOffset`, when given, gets the character offset just after the ROWDATA start tag.
QString readDataPacketGeneral(const QByteArray& bytes, TableStore& out, qint64* rowDataOffset = nullptr,
                              bool markBadValues = false, RowRule* rule = nullptr);

// The first bytes of a file, read as far as they go: empty unless something in them already shows
// that the file is no table (what a file cut there would lack is not asked).
QString readDataPacketHead(const QByteArray& head, RowRule* rule = nullptr);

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
