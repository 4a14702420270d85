#pragma once
// Layout of the draw report: every winner with its batch line, the count of winners and the
// balls drawn. Only previewed, in the limited preview (zoom and close).

#include <QObject>

#include "report/Report.h"

class TFormSantinho : public QObject {
    Q_OBJECT
public:
    explicit TFormSantinho(QObject* parent = nullptr);

    // The report over the main window's TableGanhaRel. Elements by name: LabelTitulo,
    // QRSysData1 (date), QRDBText1..3 (Pedras, Numero, Tipo), LabelLote, QRExpr1 (count),
    // LabelPedras (asterisk line), QRMemo1 (drawn numbers).
    qv::report::Report QuickRep1{"Resultado do sorteio"};

    qv::report::Element* LabelTitulo = nullptr;
    qv::report::Element* LabelLote = nullptr;
    qv::report::Element* QRMemo1 = nullptr;

    // After each move of the report's table: the batch line of that winner.
    void TableGanhaAfterScroll();
};
