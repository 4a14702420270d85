#pragma once
// Lucky-spin panel: draws validated cards at random for extra prizes, turning the five digits
// of each card number on the digit display, and lists the prizes drawn in TableRod.

#include <QFrame>
#include <QString>

#include "panels/PanelHost.h"

class DBGrid;
class QLabel;
class QPushButton;

class SpinPanel : public QFrame {
    Q_OBJECT
public:
    SpinPanel(qv::SystemState& state, PanelHost& host, QWidget* parent);
    // Shows the Lote, Lan and Regional columns of the grid (batch-column rule).
    void showBatchColumns();

    void MenuPremiosClick();
    void ButtonSaiGirarClick();
    void ButtonGSClick();
    void DBGrid2CellClick();
    void ButtonLimpaGSClick();
    void ButtonImpGSClick();
    // The digit animation: the five labels settle from LabelS5 to LabelS1. Return false when
    // the panel went away meanwhile.
    bool GiraCartela();
    bool GiraDigito(int d);

    // True while the digits turn: every control of the panel ignores clicks meanwhile.
    bool isSpinning() const { return spinning_; }
    // The spin's five digits (the last card drawn).
    QString spinDigits() const { return digits_; }

    QLabel* Label29 = nullptr;
    QPushButton* ButtonGS = nullptr;
    QPushButton* ButtonImpGS = nullptr;
    QPushButton* ButtonSaiGirar = nullptr;
    QPushButton* ButtonLimpaGS = nullptr;
    QFrame* Shape8 = nullptr;
    QPushButton* ButtonNo = nullptr;
    QLabel* ImagemGiro = nullptr;
    QLabel* LabelS[5] = {};  // LabelS1 .. LabelS5
    DBGrid* DBGrid2 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setSpinning(bool on);
    void answerCloseRequest();
    void clearDisplays();

    qv::SystemState& state_;
    PanelHost& host_;
    QString digits_;
    bool spinning_ = false;
    bool closeRequested_ = false;  // the operator asked to leave while the digits turned
};
