#pragma once
// The named colours of the windows, and the small set-up helpers the panels share.

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QSize>
#include <QWidget>

#include "widgets/FontMap.h"

namespace qv {

inline const QColor kNavy(0, 0, 128);
inline const QColor kRed(255, 0, 0);
inline const QColor kTeal(0, 128, 128);
inline const QColor kYellow(255, 255, 0);
inline const QColor kFuchsia(255, 0, 255);
inline const QColor kOlive(128, 128, 0);
inline const QColor kSilver(192, 192, 192);
inline const QColor kSkyBlue(166, 202, 240);
inline const QColor kPurple(128, 0, 128);
inline const QColor kGreen(0, 128, 0);
inline const QColor kLight(227, 227, 227);       // the system's 3-D light colour
inline const QColor kMemoYellow(255, 250, 153);  // grids and the winners list

inline void setBackground(QWidget* w, const QColor& colour) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
}

inline void setTextColour(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    w->setPalette(pal);
}

inline QColor textColour(const QWidget* w) { return w->palette().color(QPalette::WindowText); }

// Names, sizes and colours a panel, hides it, and gives it a single border when asked.
inline void setupPanel(QFrame* panel, const char* name, QSize size, const QColor& colour, bool border) {
    panel->setObjectName(name);
    panel->resize(size);
    setBackground(panel, colour);
    if (border) panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel->hide();
}

// A plain text of the emission panels at (x, y), in their MS Sans Serif 13 px.
inline QLabel* addText(QWidget* parent, const QString& text, int x, int y, bool bold = false) {
    auto* l = new QLabel(text, parent);
    l->setFont(fontPx("MS Sans Serif", 13, bold));
    l->move(x, y);
    l->adjustSize();
    return l;
}

}  // namespace qv
