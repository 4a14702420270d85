/*
 * Builds the emission panel hidden: a 742 by 540 frame with a plain box border and its background
 * filled in grey.
 */
#include "PanelEmite.h"

#include "UnitMenu.h"

EmissionPanel::EmissionPanel(TMainForm* main, QWidget* parent) : QFrame(parent), main_(main) {
    setObjectName("PanelEmite");
    resize(742, 540);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    hide();
}

void EmissionPanel::loadColoursFromSettings() {}
