/*
 * Maps font family names to installed families, choosing the first candidate the font database
 * knows, and builds fonts in points or pixels from them. Results are cached, and pointSizeOf turns
 * a font of either unit back into points.
 */
#include "widgets/FontMap.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace qv {

namespace {

QStringList candidatesFor(const QString& family) {
    // Case and surrounding spaces are ignored: " ARIAL " matches.
    const QString key = family.trimmed().toLower();
    if (key == "arial") return {"Liberation Sans", "Arimo", "DejaVu Sans"};
    if (key == "arial narrow") return {"Liberation Sans Narrow", "Nimbus Sans Narrow", "Liberation Sans"};
    if (key == "consolas" || key == "courier new" || key == "courier")
        return {"Liberation Mono", "DejaVu Sans Mono"};
    if (key == "times new roman") return {"Liberation Serif", "DejaVu Serif"};
    if (key == "tahoma" || key == "ms sans serif" || key == "microsoft sans serif")
        return {"Liberation Sans", "DejaVu Sans"};
    return {};
}

}  // namespace

QString mappedFamily(const QString& family) {
    // Keyed by the name exactly as given, so "Arial" and "arial" are separate entries; unmapped
    // names are cached too.
    static QHash<QString, QString> cache;
    auto it = cache.constFind(family);
    if (it != cache.constEnd()) return *it;
    const QStringList candidates = candidatesFor(family);
    QString chosen = family;
    if (!candidates.isEmpty()) {
        chosen = candidates.first();  // fontconfig still finds a fallback when none is installed
        for (const QString& c : candidates) {
            if (QFontDatabase::hasFamily(c)) {
                chosen = c;
                break;
            }
        }
    }
    cache.insert(family, chosen);
    return chosen;
}

QFont mappedFont(const QString& family, qreal size, FontUnit unit, bool bold) {
    QFont f(mappedFamily(family));
    if (unit == FontUnit::Pixels)
        f.setPixelSize(qMax(1, qRound(size)));
    else
        f.setPointSizeF(size);
    f.setBold(bold);
    return f;
}

qreal pointSizeOf(const QFont& font) {
    if (font.pointSizeF() > 0) return font.pointSizeF();
    // At 96 dpi: 13 px is 13 × 72 / 96 = 9.75 pt.
    if (font.pixelSize() > 0) return font.pixelSize() * 72.0 / 96.0;
    // A font with neither size set counts as 10 pt.
    return 10.0;
}

}  // namespace qv
