#pragma once
// Text-export panel (no command shows it): it only describes, in its labels, a text file of
// cards for a print shop; "Gera" does nothing.

#include <QFrame>

#include "panels/PanelHost.h"

class QLineEdit;
class QPushButton;

class TextExportPanel : public QFrame {
    Q_OBJECT
public:
    TextExportPanel(qv::SystemState& state, PanelHost& host, QWidget* parent);

    void ButtonGeraClick() {}
    void ButtonSaiGClick();

    QLineEdit* EditMesBase = nullptr;
    QLineEdit* EditAnoBase = nullptr;
    QLineEdit* EditCRG = nullptr;
    QPushButton* ButtonGera = nullptr;
    QPushButton* ButtonSaiG = nullptr;

private:
    qv::SystemState& state_;
    PanelHost& host_;
};
