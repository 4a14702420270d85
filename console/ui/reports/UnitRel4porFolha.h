#pragma once
// Card-print layout with four cards per A4 sheet: each card a band of 72.2 mm with a dotted
// top edge; on the left the stub (lines to write the buyer's name, phone, address and seller,
// the card number, a small copy of both chances and the bar code), on the right the card
// (background picture and both chances' grids). Rows come from the card-print table.

#include "reports/layer/Report.h"

class TForm4porFolha {
public:
    TForm4porFolha();

    // Rows of `TableCart` (report::tableSource(table), report/TableSource.h).
    void setSource(qv::report::DataSource source) { QuickRep1.source = std::move(source); }
    // Shows the layout in the limited preview; returns when the preview is closed.
    void preview() { QuickRep1.preview(); }

    qv::report::Report QuickRep1;
    // Elements that code changes (owned by QuickRep1's detail band).
    qv::report::Element* ImBarra = nullptr;       // bar code of the card number
    qv::report::Element* Imagem = nullptr;        // background picture of the card (empty)
    qv::report::Element* LabelMesAno1 = nullptr;  // "Mes/Ano" on the card
    qv::report::Element* LabelMesAno2 = nullptr;  // "Mes/Ano" on the stub
};

// The one instance, made with the other windows.
extern TForm4porFolha* Form4porFolha;
