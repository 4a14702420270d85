#pragma once
// Card-background panel, opened from the emission panel: chooses the picture printed behind
// the cards and keeps its path in CFundo of the settings row.

#include <QFrame>

#include "panels/PanelHost.h"

class QLabel;
class QLineEdit;
class QPushButton;

class BackgroundPanel : public QFrame {
    Q_OBJECT
public:
    BackgroundPanel(qv::SystemState& state, PanelHost& host, QWidget* parent);
    // Last step of the main window's activation: loads CFundo into ImageFundo silently.
    void ActivationLoadBackground();

    void ButtonFilesFundoClick();
    void ButtonLimpaFundoClick();
    void ButtonSaiFundoClick();

    QLineEdit* EditImagemFundo = nullptr;  // hidden, disabled: path of the picture shown
    QLabel* ImageFundo = nullptr;
    QPushButton* ButtonFilesFundo = nullptr;
    QPushButton* ButtonLimpaFundo = nullptr;
    QPushButton* ButtonSaiFundo = nullptr;

    // Longest path the settings row keeps (CFundo is a text of 70 characters).
    static constexpr int kMaxPathLength = 70;

private:
    bool loadPicture(const QString& path);
    void storeBackground(const QString& path);

    qv::SystemState& state_;
    PanelHost& host_;
    QString dialogFileName_;  // what the file dialog holds: its last choice, empty at first
};
