#pragma once
// The validation panel: validated cards typed one by one or as ranges, removal of a card,
// clearing every validation, and the grid of validated cards.

#include <QFrame>

#include "panels/PanelHost.h"

class DBGrid;
class QLabel;
class QLineEdit;
class QPushButton;

// Validation panel: validated cards, ranges, removal and clearing.
class ValidationPanel : public QFrame {
    Q_OBJECT
public:
    ValidationPanel(qv::SystemState& state, PanelHost& host, QWidget* parent);
    // Shows the Lote, Lan and Regional columns of the grid (batch-column rule).
    void showBatchColumns();

    // Menu "Validação de cartelas": enters the panel.
    void MenuDiretaClick();
    // Key press in EditVal: on Enter (character 13) handles the typed entry; the key is never
    // consumed, so the field's own handling follows.
    void SaiEnter(char16_t key);
    // "Zera as cartelas validadas": after confirmation, removes every validated card.
    void ButtonInivalClick();
    // "Sai da validação": leaves the panel.
    void ButtonSaiValClick();

    QLabel* Label45 = nullptr;
    QLabel* LabelCarVal = nullptr;
    QLabel* LabelValidadas = nullptr;
    QLabel* LabelUltVali = nullptr;
    QLabel* LabelUltval = nullptr;
    QLabel* LabelValidar = nullptr;
    QLineEdit* EditVal = nullptr;
    QLabel* Label46 = nullptr;
    DBGrid* DBGrid1 = nullptr;
    QPushButton* ButtonInival = nullptr;
    QPushButton* ButtonSaiVal = nullptr;

private:
    // The entry `text`, as Enter in EditVal enters it.
    void enter(const QString& text);
    void showCount();

    qv::SystemState& state_;
    PanelHost& host_;
};
