#pragma once
// The winners window: the winners of the open draw, the chance of the selected winner with the
// drawn numbers marked, the count of winners, removal of a winner and the draw report.

#include <QWidget>

namespace qv {
struct SystemState;
}

class DBGrid;
class QFrame;
class QLabel;
class QPushButton;

class TFormVenc : public QWidget {
    Q_OBJECT
public:
    explicit TFormVenc(qv::SystemState& state, QWidget* parent = nullptr);

    DBGrid* DBGrid1 = nullptr;
    QFrame* PanelConf = nullptr;
    QLabel* LabelCart = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* LabelColuna = nullptr;
    QPushButton* ButtonRel = nullptr;

    // Shows the Lote, Lan and Regional columns of the grid (batch-column rule).
    void showBatchColumns();
    // Empties the count of winners (draw opening and restart).
    void clearWinnersCount();

    // Each activation: display cleared, then the first and the last winner shown.
    void FormActivate();
    void TableGanhaAfterScroll();
    void TableGanhaAfterPost();
    void TableGanhaAfterClose();
    // Double click on the grid: asks, then removes the current winner.
    void DBGrid1DblClick();
    // "Relatório do sorteio": previews the draw report.
    void ButtonRelClick();

    // Cell i of 1..25.
    QLabel* cell(int i) const;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearCardDisplay();
    void markCompleteColumns();

    QLabel* cells_[25] = {};
    qv::SystemState& state_;
};

// The one instance, made with the other windows.
extern TFormVenc* FormVenc;
