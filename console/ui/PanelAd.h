#pragma once
// The card acquisition panel: a fixed text, the card models and the way out.

#include <QFrame>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TMainForm;

class AcquisitionPanel : public QFrame {
    Q_OBJECT
public:
    explicit AcquisitionPanel(TMainForm* main, QWidget* parent);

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
    TMainForm* main_;
};
