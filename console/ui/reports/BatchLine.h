#pragma once
// The batch line the reports print beside a card: "Lote:7   Lan:2   Regional:3".

#include <QString>

#include "reports/layer/TableRows.h"

// The batch line of row `row` (0-based) of a report's rows; empty for a card without a batch
// (Lote 0 or none) and for a row the rows do not have.
QString batchLine(const qv::report::TableRows& rows, int row);
