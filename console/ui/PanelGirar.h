#pragma once
#include <QFrame>

class TMainForm;

// Lucky-spin panel.
class SpinPanel : public QFrame {
    Q_OBJECT
public:
    explicit SpinPanel(TMainForm* main, QWidget* parent);
    // Shows the Lote, Lan and Regional columns of the grid (batch-column rule).
    void showBatchColumns();

private:
    TMainForm* main_;
};
