/*
 * Builds the parts shared by both card-print layouts: the card number text, each chance's framed 5
 * × 5 grid with headings, and the small stub copy. Each builder works out its cell size by
 * dividing the given millimetre rectangle and adds elements to the caller's band, naming them
 * after the prefix.
 */
#include "reports/CardPrint.h"

namespace qv::cardprint {

QString cardNumberText(const QVariant& numero) {
    if (numero.isNull() || !numero.isValid()) return QString();
    bool ok = false;
    const qlonglong n = numero.toLongLong(&ok);
    if (!ok) return numero.toString();  // not a number: gives no bar code
    // Width 5 is a minimum, so 123456 stays "123456".
    return QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
}

void addChanceGrid(report::Band& band, const QString& prefix, const QRectF& frameMm, const QFont& headingFont,
                   const QFont& cellFont, const QColor& cellColour) {
    const qreal w = frameMm.width() / 5;
    // Six rows: the heading row plus five cell rows, so a 46.6 mm frame gives rows of about 7.77
    // mm.
    const qreal h = frameMm.height() / 6;
    // The letter is used only in element names, so the two chances' frames, headings and rules do
    // not share names.
    const QString chance = prefix == QLatin1String("N") ? QStringLiteral("A") : QStringLiteral("B");
    band.addRect("frame" + chance, frameMm, 2);
    for (int c = 0; c < 5; ++c) {
        band.addLabel(QStringLiteral("heading%1%2").arg(chance).arg(c + 1), frameMm.left() + c * w,
                      frameMm.top(), QStringLiteral("C%1").arg(c + 1), headingFont)
            .box(w, h, Qt::AlignCenter);
    }
    for (int r = 1; r < 6; ++r)
        band.addHLine(QStringLiteral("row%1%2").arg(chance).arg(r), frameMm.left(), frameMm.top() + r * h,
                      frameMm.width(), r == 1 ? 2 : 1);
    for (int c = 1; c < 5; ++c)
        band.addVLine(QStringLiteral("column%1%2").arg(chance).arg(c), frameMm.left() + c * w, frameMm.top(),
                      frameMm.height());
    for (int i = 0; i < 25; ++i) {
        // Cells run down the columns: cell 7 is column 1, row 1, drawn one row lower than that
        // because of the heading row.
        const int col = i / 5, row = i % 5;
        const QString field = prefix + QString::number(i + 1);
        band.addField(field, frameMm.left() + col * w, frameMm.top() + (row + 1) * h, field, cellFont)
            .box(w, h, Qt::AlignCenter)
            .inColour(cellColour);
    }
}

void addStubCopy(report::Band& band, const QString& prefix, const QRectF& areaMm, const QFont& font) {
    const qreal w = areaMm.width() / 5;
    // No heading row here, so the height is split into five; an 18.0 mm area gives 3.6 mm cells.
    const qreal h = areaMm.height() / 5;
    for (int i = 0; i < 25; ++i) {
        const int col = i / 5, row = i % 5;
        const QString field = prefix + QString::number(i + 1);
        // The "stub" prefix keeps these names apart from the grid's cells, which are named after
        // the field itself.
        band.addField("stub" + field, areaMm.left() + col * w, areaMm.top() + row * h, field, font)
            .box(w, h, Qt::AlignCenter);
    }
}

}  // namespace qv::cardprint
