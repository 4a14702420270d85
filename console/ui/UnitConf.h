#pragma once
// The card check window.

#include <QWidget>

class TFormConf : public QWidget {
    Q_OBJECT
public:
    explicit TFormConf(QWidget* parent = nullptr);
    // Opens the window (the two "Confere cartela" buttons).
    void ButtonConfClick();
};
