#pragma once
// The card check window: both chances of a typed card number with the drawn numbers in red.

#include <QWidget>

namespace qv {
struct SystemState;
}

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TFormConf : public QWidget {
    Q_OBJECT
public:
    explicit TFormConf(qv::SystemState& state, QWidget* parent = nullptr);

    QFrame* PanelConf = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* EditConf = nullptr;
    QLabel* LabelVal = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label8 = nullptr;
    QPushButton* BitBtn1 = nullptr;

    // Opens the window (the two "Confere cartela" buttons): cells emptied, shown, brought to
    // the front, focus in EditConf.
    void ButtonConfClick();
    // Each activation: the window is cleared.
    void FormActivate();
    // Every key press in EditConf; Enter checks the typed card. Never consumes the key.
    void EditConfKeyPress(QChar key);
    // "Imprime": previews the card check sheet.
    void BitBtn1Click();

    // Cell i of 1..50 (C1..C25 for chance A, D1..D25 for chance B).
    QLabel* cell(int i) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void checkCard();

    QLabel* cells_[50] = {};
    qv::SystemState& state_;
};

// The one instance, made with the other windows.
extern TFormConf* FormConf;
