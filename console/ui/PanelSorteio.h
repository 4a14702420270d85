#pragma once
#include <QFrame>

class QLabel;

class TMainForm;

// Draw panel.
class DrawPanel : public QFrame {
    Q_OBJECT
public:
    explicit DrawPanel(TMainForm* main, QWidget* parent);

    QLabel* LabelBaseSorteio = nullptr;  // period of the card base

private:
    TMainForm* main_;
};
