#pragma once
// Card-print layout with one card per A5 sheet: a band of 209 mm, the card above a
// dash-dot-dot cutting line at 181.8 mm and the stub below it (a small copy of both chances,
// lines for the buyer's name, address, phone and seller, the card number and the bar code).
// Rows come from the card-print table.

#include "reports/layer/Report.h"

class TFormCarA5 {
public:
    TFormCarA5();

    // Rows of `TableCart` (report::tableSource(table), report/TableSource.h).
    void setSource(qv::report::DataSource source) { QuickRep1.source = std::move(source); }
    // Shows the layout in the limited preview; returns when the preview is closed.
    void preview() { QuickRep1.preview(); }
    // Activation of the layout window: nothing to do.
    void FormActivate() {}

    qv::report::Report QuickRep1;
    qv::report::Element* ImB1 = nullptr;          // bar code of the card number
    qv::report::Element* Imagem = nullptr;        // background picture of the card (empty)
    qv::report::Element* LabelMesAno1 = nullptr;  // "Mes/Ano" on the stub
    qv::report::Element* LabelMesAno2 = nullptr;  // "Mes/Ano" on the card
};

// The one instance, made with the other windows.
extern TFormCarA5* FormCarA5;
