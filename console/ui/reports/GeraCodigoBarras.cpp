/*
 * Draws an Interleaved 2 of 5 bar code in two steps: barCodeElements turns the digits into a
 * string of narrow and wide elements, and GeraCodigoBarras measures that string and paints it
 * column by column. Any non-digit stops both with no result.
 */
#include "reports/GeraCodigoBarras.h"

#include <QPainter>

namespace {

// Bar patterns of the digits 0-9, "1" wide and "0" narrow.
const char* const kPatterns[10] = {"00110", "10001", "01001", "11000", "00101",
                                   "10100", "01100", "00011", "10010", "01010"};

// Picture height in pixels; every bar is drawn as a full-height column.
constexpr int kHeight = 50;

}  // namespace

std::optional<QString> barCodeElements(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        // Each digit adds a five-character pattern with exactly two wide elements, so every digit
        // costs 9 px.
        digits += QLatin1String(kPatterns[c.unicode() - '0']);
    }
    // Pairs need an even count, so "12345" becomes patterns for 0,1,2,3,4,5 (30 characters).
    if (text.size() % 2 != 0) digits.prepend(QLatin1String(kPatterns[0]));

    QString elements = QStringLiteral("0000");
    // Each ten characters hold two digit patterns; they are merged position by position. For "12":
    // "10001" and "01001" give "1001000011".
    for (int block = 0; block + 10 <= digits.size(); block += 10) {
        for (int k = 0; k < 5; ++k) {
            elements += digits[block + k];      // first digit: bar
            elements += digits[block + 5 + k];  // second digit: space
        }
    }
    elements += QStringLiteral("100");
    return elements;
}

std::optional<QImage> GeraCodigoBarras(const QString& text) {
    const std::optional<QString> elements = barCodeElements(text);
    if (!elements) return std::nullopt;

    int width = 0;
    // For "12345": start 4 px, six digits at 9 px each, stop 5 px, 63 px in all.
    for (const QChar e : *elements) width += e == QLatin1Char('1') ? 3 : 1;

    QImage picture(width, kHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    int x = 0;
    // Elements alternate bar and space by position, and x moves forward by 1 or 3 columns per
    // element.
    for (int i = 0; i < elements->size(); ++i) {
        // Element 1 (counting from 1) is a bar: odd positions black, even white.
        painter.setPen(i % 2 == 0 ? Qt::black : Qt::white);
        const int columns = (*elements)[i] == QLatin1Char('1') ? 3 : 1;
        // Each element is drawn as one or three 1-px vertical lines over a white background.
        for (int c = 0; c < columns; ++c, ++x) painter.drawLine(x, 0, x, kHeight - 1);
    }
    painter.end();
    return picture;
}
