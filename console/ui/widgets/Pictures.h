#pragma once
// The pictures stored with the program, drawn by our own code.

#include <QPixmap>

namespace qv {
QPixmap emblemPicture();       // the system's emblem, 400 x 400
QPixmap cardModelA4Picture();  // four cards per A4 sheet, 610 x 193
QPixmap cardModelA5Picture();  // two A5 cards per A4 sheet, 391 x 521
QPixmap cardPreviewPicture();  // one card, for the emission panel's preview, 280 x 400
}  // namespace qv
