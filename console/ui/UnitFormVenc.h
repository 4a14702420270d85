#pragma once
// The winners window.

#include <QWidget>

class TFormVenc : public QWidget {
    Q_OBJECT
public:
    explicit TFormVenc(QWidget* parent = nullptr);
    // Shows the Lote, Lan and Regional columns of the grid (batch-column rule).
    void showBatchColumns();
};
