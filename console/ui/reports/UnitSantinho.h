#pragma once
// Layout of the draw report: every winner with its batch line, the count of winners and the
// balls drawn. Only previewed, in the limited preview (zoom and close).

#include <QObject>

#include "reports/layer/Report.h"
#include "reports/layer/TableRows.h"

namespace qv {
struct SystemState;
}

namespace qv {
class Table;
}

class TFormSantinho : public QObject {
    Q_OBJECT
public:
    explicit TFormSantinho(qv::SystemState& state, QObject* parent = nullptr);

    // The report over the winners that the main window's TableGanhaRel read (takeRows). Elements
    // by name: LabelTitulo, QRSysData1 (date), QRDBText1..3 (Pedras, Numero, Tipo), LabelLote,
    // QRExpr1 (count), LabelPedras (asterisk line), QRMemo1 (drawn numbers).
    qv::report::Report QuickRep1{"Resultado do sorteio"};

    qv::report::Element* LabelTitulo = nullptr;
    qv::report::Element* LabelLote = nullptr;
    qv::report::Element* QRMemo1 = nullptr;

    // Takes the rows out of the report's table (left closed and empty, so the rows are held once);
    // the report is laid out from them, so the table can be closed at once. While the preview
    // shows, it keeps the rows it shows and those taken are dropped.
    void takeRows(qv::Table& table);

    // Shows the report in the limited preview; returns when it is closed (at once, bringing it to
    // the front, when it already shows). The rows are let go with the last preview.
    void preview();

    // After each move of the report's rows: the batch line of that winner.
    void TableGanhaAfterScroll();

private:
    qv::report::TableRows rows_;
    int current_ = -1;
    qv::SystemState& state_;
};

// The one instance, made with the other windows.
extern TFormSantinho* FormSantinho;
