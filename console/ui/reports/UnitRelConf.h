#pragma once
// Layout of the card check sheet: both chances of one card with the drawn numbers marked.

#include <QObject>
#include <QString>

#include "reports/layer/Report.h"

namespace qv {
struct SystemState;
}

class TFormRelConf : public QObject {
    Q_OBJECT
public:
    explicit TFormRelConf(qv::SystemState& state, QObject* parent = nullptr);

    // The sheet. Elements by name: LabelCart, LabelNome, n1..n25 / M1..M25 (number places),
    // x1..x25 / Y1..Y25 (marks). Until the first check they hold the layout's own texts.
    qv::report::Report QuickRep1{"Confere cartela"};

    // Card line "Cartela: " + the number as typed.
    void setCardLine(const QString& typed);
    // Number place i (1..50: 1..25 chance A, 26..50 chance B) and its mark.
    void setNumber(int i, const QString& number, bool drawn);

    // Number place / mark element of position i (1..50).
    qv::report::Element* place(int i);
    qv::report::Element* mark(int i);

    // Shows the sheet in the standard preview (not maximised, fit to page); printed from there.
    void preview();

    // Names of the place and mark of position i (1..50): "n7", "M7", "x7", "Y7".
    static QString placeName(int i);
    static QString markName(int i);

private:
    qv::SystemState& state_;
};

// The one instance, made with the other windows.
extern TFormRelConf* FormRelConf;
