#pragma once
// What the two card-print layouts share: the chance grids, the stub's small copies of the
// chances and the five-digit card number.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QVariant>

#include "reports/layer/Report.h"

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
