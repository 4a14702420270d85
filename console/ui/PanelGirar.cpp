/*
 * Builds the spin panel hidden, 674 by 557, with a plain box border and its own grey palette
 * filling the background.
 */
#include "PanelGirar.h"

#include "UnitMenu.h"

SpinPanel::SpinPanel(TMainForm* main, QWidget* parent) : QFrame(parent), main_(main) {
    setObjectName("PanelGirar");
    resize(674, 557);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    hide();
}

void SpinPanel::showBatchColumns() {}
