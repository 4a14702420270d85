/*
 * Builds the background panel hidden, sized 440 by 590; auto-fill makes the grey palette colour
 * actually paint its background.
 */
#include "PanelFundo.h"

#include "UnitMenu.h"

BackgroundPanel::BackgroundPanel(TMainForm* main, QWidget* parent) : QFrame(parent), main_(main) {
    setObjectName("PanelFundo");
    resize(440, 590);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    hide();
}

void BackgroundPanel::ActivationLoadBackground() {}
