/*
 * Turns the card-print table's current card number into a bar code picture and copies it into
 * whichever of the two layouts' picture elements exist. The table overload only checks that there
 * is a current row, then passes its Numero value on. The bar code is built once and the same image
 * is given to both layouts.
 */
#include "reports/CardBarCode.h"

#include <QImage>
#include <optional>

#include "Table.h"
#include "reports/CardPrint.h"
#include "reports/GeraCodigoBarras.h"
#include "reports/UnitRel4porFolha.h"
#include "reports/UnitRelCarA5.h"

void TableCartAfterScroll(const QVariant& numero, TForm4porFolha* form4porFolha, TFormCarA5* formCarA5) {
    try {
        if (numero.isNull() || !numero.isValid()) return;
        // The number is zero-padded to five digits first, so 42 is drawn as "00042".
        const std::optional<QImage> picture = GeraCodigoBarras(qv::cardprint::cardNumberText(numero));
        // A non-numeric value comes back as its own text, which holds a non-digit and gives no
        // picture.
        if (!picture) return;
        // Each layout and its picture element is checked on its own, so one missing layout does
        // not stop the other.
        if (form4porFolha && form4porFolha->ImBarra) form4porFolha->ImBarra->image = *picture;
        if (formCarA5 && formCarA5->ImB1) formCarA5->ImB1->image = *picture;
    } catch (...) {
        // The pictures keep what they had.
    }
}

void TableCartAfterScroll(const qv::Table& tableCart, TForm4porFolha* form4porFolha, TFormCarA5* formCarA5) {
    if (!tableCart.isOpen() || tableCart.recNo() == 0) return;  // no current row
    TableCartAfterScroll(tableCart.value(QStringLiteral("Numero")), form4porFolha, formCarA5);
}
