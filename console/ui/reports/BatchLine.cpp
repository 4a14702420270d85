/*
 * Formats the Lote, Lan and Regional fields of one row as a single line, reading each field as an
 * integer.
 */
#include "reports/BatchLine.h"

QString batchLine(const qv::report::TableRows& rows, int row) {
    auto number = [&](const char* field) { return rows.value(row, field).toInt(); };
    const int lote = number("Lote");
    // A Lote that is 0, negative or not numeric (toInt gives 0) gives no line, so Lan and Regional
    // are never read.
    if (lote <= 0) return QString();
    return QStringLiteral("Lote:%1   Lan:%2   Regional:%3")
        .arg(lote)
        .arg(number("Lan"))
        .arg(number("Regional"));
}
