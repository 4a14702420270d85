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
