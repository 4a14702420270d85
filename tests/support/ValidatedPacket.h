#pragma once
// "Validadas.cds" as another program writes it, in the XML data packet form, and the validated
// cards as the operator's entries leave them in memory.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

#include "Table.h"

namespace qvtest {

// Rows of Numero, Lote, Lan and Regional, in the order given.
inline QByteArray validatedPacket(const std::vector<std::array<int, 4>>& rows) {
    QByteArray out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"Numero\" fieldtype=\"i4\"/><FIELD attrname=\"Lote\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"Lan\" fieldtype=\"i4\"/><FIELD attrname=\"Regional\" fieldtype=\"i4\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    for (const auto& r : rows)
        out += QString("<ROW Numero=\"%1\" Lote=\"%2\" Lan=\"%3\" Regional=\"%4\"/>")
                   .arg(r[0])
                   .arg(r[1])
                   .arg(r[2])
                   .arg(r[3])
                   .toUtf8();
    return out + "</ROWDATA></DATAPACKET>";
}

// A card validated in `t` as an entry does it; batch numbers come later through the file.
inline void validateCard(qv::Table& t, int numero, int lote = 0) {
    t.insert();
    t.setValue("Numero", numero);
    t.setValue("Lote", lote);
    t.setValue("Lan", 0);
    t.setValue("Regional", 0);
    ASSERT_TRUE(t.post().ok);
}

}  // namespace qvtest
