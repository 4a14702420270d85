// The card table's after-scroll bound to the table itself.
#include "CardPrint.h"
#include "Table.h"

void TableCartAfterScroll(const qv::Table& tableCart, TForm4porFolha* form4porFolha, TFormCarA5* formCarA5) {
    if (!tableCart.isOpen() || tableCart.recNo() == 0) return;  // no current row
    TableCartAfterScroll(tableCart.value(QStringLiteral("Numero")), form4porFolha, formCarA5);
}
