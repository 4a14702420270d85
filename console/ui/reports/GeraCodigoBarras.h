#pragma once
// Interleaved 2 of 5 bar code of a card number, as printed on the card-print layouts.

#include <QImage>
#include <QString>
#include <optional>

// The element text of `text`: "0" a narrow element, "1" a wide one, bars and spaces
// alternating from a bar: start code "0000", the digit pairs interleaved (the first digit of
// a pair on the bars, the second on the spaces; a leading 0 when the count is odd), stop code
// "100". None when the text holds a character other than the digits 0-9.
std::optional<QString> barCodeElements(const QString& text);

// The bar code picture: 50 px tall, 1 px per narrow and 3 px per wide element, bars black and
// spaces white; no quiet zone, check digit or text. 9 px per digit (the leading 0 included)
// plus 9 px for start and stop: "12345" gives 63 × 50. None for a text with a non-digit.
std::optional<QImage> GeraCodigoBarras(const QString& text);
