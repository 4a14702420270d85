/*
 * Holds the acquisition panel's controls. MenuAdClick shows the panel and hides the main menus,
 * and ButtonSaiADClick brings the menus back. The models panel opens over everything and closes on
 * any mouse release.
 */
#pragma once
// The card acquisition panel: a fixed text, the card models and the way out.

#include <QFrame>

#include "panels/PanelHost.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class AcquisitionPanel : public QFrame {
    Q_OBJECT
public:
    AcquisitionPanel(qv::SystemState& state, PanelHost& host, QWidget* parent);

    void MenuAdClick();
    void ButtonSaiADClick();
    void ButtonModeloClick();
    void ImageCartelaClick();

    QPlainTextEdit* MemoAd = nullptr;
    QPushButton* ButtonModelo = nullptr;
    QPushButton* ButtonSaiAD = nullptr;
    QFrame* PanelImagemCartela = nullptr;
    QLabel* ImageCartela = nullptr;
    QLabel* ImageCartela2 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qv::SystemState& state_;
    PanelHost& host_;
};
