#pragma once
// Layout of the lucky-spin report: the list of prizes drawn, one framed line per row of
// the main window's TableRod, printed from the standard preview.

#include <QObject>
#include <QString>

#include "reports/layer/Report.h"
#include "reports/layer/TableRows.h"

namespace qv {
struct SystemState;
}

class TFormRelGiro : public QObject {
    Q_OBJECT
public:
    // Needs the main window (its TableRod) to exist already.
    explicit TFormRelGiro(qv::SystemState& state, QObject* parent = nullptr);

    // Elements by name: page header ColumnHeaderBand1 with QRShape1, LabelNome, QRSysData1
    // ("Emissão:" + date), QRShape2, QRLabel1, QRLabel2; detail DetailBand1 with QRDBText1
    // (PremioRod), QRDBText6 (Numero), LabelLote.
    qv::report::Report QuickRep1{"Giro da Sorte"};

    // After each move of the report's rows (a copy of TableRod's, taken when the preview opens):
    // the batch line of that row, or empty.
    void TableRodAfterScroll();

    // Shows the report in the standard preview over the rows of TableRod as they stand; returns
    // when the preview is closed. Spins made meanwhile show in the next preview.
    void preview();

private:
    qv::SystemState& state_;
    qv::report::TableRows rows_;
    int current_ = -1;
};

// The one instance, made with the other windows.
extern TFormRelGiro* FormRelGiro;
