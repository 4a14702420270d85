/*
 * Builds the text-export panel hidden as a 479 by 304 boxed frame painted grey.
 */
#include "PanelTexto.h"

#include "UnitMenu.h"

TextExportPanel::TextExportPanel(TMainForm* main, QWidget* parent) : QFrame(parent), main_(main) {
    setObjectName("PanelTexto");
    resize(479, 304);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    hide();
}
