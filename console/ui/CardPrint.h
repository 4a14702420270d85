#pragma once
// What the two card-print layouts share: the chance grids, the stub's small copies of the
// chances, the five-digit card number, and the card table's after-scroll handler that puts
// the card number's bar code into both layouts.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QVariant>

#include "report/Report.h"

class TForm4porFolha;
class TFormCarA5;

namespace qv {
class Table;
}

// After-scroll of the card-print table `TableCart`: for a row with a card number, draws its
// bar code (five-digit text) into `ImBarra` of the four-per-sheet layout and `ImB1` of the A5
// layout. A null number does nothing; a number that gives no bar code, or any failure, leaves
// both pictures as they were. Either layout may be null.
void TableCartAfterScroll(const qv::Table& tableCart, TForm4porFolha* form4porFolha, TFormCarA5* formCarA5);
// The same from the current row's `Numero` value.
void TableCartAfterScroll(const QVariant& numero, TForm4porFolha* form4porFolha, TFormCarA5* formCarA5);

namespace qv::cardprint {

// "00001" for 1; empty for a null value.
QString cardNumberText(const QVariant& numero);

// A chance's grid: frame, headings "C1".."C5" on the top row, five rows of cells
// `<prefix>1`..`<prefix>25` by columns (the first five down the first column), rules between
// rows and columns. The heading row is as tall as a cell row.
void addChanceGrid(report::Band& band, const QString& prefix, const QRectF& frameMm, const QFont& headingFont,
                   const QFont& cellFont, const QColor& cellColour);

// A small 5 × 5 copy of a chance in the same column order, cells named "stub<prefix>1".."stub<prefix>25".
void addStubCopy(report::Band& band, const QString& prefix, const QRectF& areaMm, const QFont& font);

}  // namespace qv::cardprint
