#pragma once
// The one place where the font families named by the windows and layouts are mapped to
// families installed here (fonts-liberation, fonts-dejavu-core):
//   Arial → Liberation Sans, Arial Narrow → Liberation Sans Narrow,
//   Consolas / Courier New → Liberation Mono, Times New Roman → Liberation Serif,
//   Tahoma / MS Sans Serif → Liberation Sans (DejaVu Sans when Liberation is missing).
// Any other name is returned unchanged.
//
// Sizes: "pt" sizes are point sizes (1/72 inch); "px" sizes are pixels of a 96-dpi screen,
// as the layouts were drawn (Arial 13 px = 9.75 pt). For widgets a px font gets a pixel size;
// the report layer turns a pixel-sized font into points (px × 0.75) so that it prints at the
// same physical size on any device.

#include <QFont>
#include <QString>

namespace qv {

enum class FontUnit { Points, Pixels };

// Installed family for `family` (see the table above).
QString mappedFamily(const QString& family);

// A font of the mapped family. `size` is in points or pixels as `unit` says.
QFont mappedFont(const QString& family, qreal size, FontUnit unit, bool bold = false);

// Shorthands: fontPt("Arial", 12, true) is Arial 12 pt bold; fontPx("Arial", 13) is Arial 13 px.
inline QFont fontPt(const QString& family, qreal pt, bool bold = false) {
    return mappedFont(family, pt, FontUnit::Points, bold);
}
inline QFont fontPx(const QString& family, qreal px, bool bold = false) {
    return mappedFont(family, px, FontUnit::Pixels, bold);
}

// Point size of a font made by the functions above, whichever unit it was given in
// (a pixel size counts as 96-dpi pixels).
qreal pointSizeOf(const QFont& font);

}  // namespace qv
