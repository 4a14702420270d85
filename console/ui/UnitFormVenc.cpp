/*
 * Builds the winners window with its title and object name.
 */
#include "UnitFormVenc.h"

TFormVenc* FormVenc = nullptr;

TFormVenc::TFormVenc(QWidget* parent) : QWidget(parent) {
    setObjectName("FormVenc");
    setWindowTitle("Cartelas ganhadoras");
}

void TFormVenc::showBatchColumns() {}
