/*
 * Builds the validation panel hidden, 624 by 439 and boxed, with auto-fill so its grey palette
 * colour covers the whole frame.
 */
#include "PanelValidacao.h"

#include "UnitMenu.h"

ValidationPanel::ValidationPanel(TMainForm* main, QWidget* parent) : QFrame(parent), main_(main) {
    setObjectName("PanelValidacao");
    resize(624, 439);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    hide();
}

void ValidationPanel::showBatchColumns() {}
