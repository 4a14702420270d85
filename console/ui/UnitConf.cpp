/*
 * Builds the card check window, and shows it in front with the focus when asked.
 */
#include "UnitConf.h"

TFormConf* FormConf = nullptr;

TFormConf::TFormConf(QWidget* parent) : QWidget(parent) {
    setObjectName("FormConf");
    setWindowTitle("Confere cartela");
}

void TFormConf::ButtonConfClick() {
    show();
    raise();
    activateWindow();
}
