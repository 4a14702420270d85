/*
 * Builds the draw panel hidden, 954 by 638 and filled light blue, with a child label for the base
 * period that reads "Indefinida" as built.
 */
#include "PanelSorteio.h"

#include <QLabel>

#include "UnitMenu.h"

DrawPanel::DrawPanel(TMainForm* main, QWidget* parent) : QFrame(parent), main_(main) {
    setObjectName("PanelSorteio");
    resize(954, 638);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(166, 202, 240));
    setPalette(pal);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    LabelBaseSorteio = new QLabel("Indefinida", this);
    LabelBaseSorteio->setObjectName("LabelBaseSorteio");
    hide();
}
