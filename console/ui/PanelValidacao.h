#pragma once
#include <QFrame>

class TMainForm;

// Validation panel: validated cards, ranges, removal and clearing.
class ValidationPanel : public QFrame {
    Q_OBJECT
public:
    explicit ValidationPanel(TMainForm* main, QWidget* parent);
    // Shows the Lote, Lan and Regional columns of the grid (batch-column rule).
    void showBatchColumns();

private:
    TMainForm* main_;
};
