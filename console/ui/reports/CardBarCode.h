#pragma once
// The card table's after-scroll handler, which puts the card number's bar code into both
// card-print layouts.

#include <QVariant>

class TForm4porFolha;
class TFormCarA5;

namespace qv {
class Table;
}

// After-scroll of the card-print table `TableCart`: for a row with a card number, draws its
// bar code (five-digit text) into `ImBarra` of the four-per-sheet layout and `ImB1` of the A5
// layout. A null number does nothing; a number that gives no bar code, or any failure, leaves
// both pictures as they were. Either layout may be null.
void TableCartAfterScroll(const qv::Table& tableCart, TForm4porFolha* form4porFolha, TFormCarA5* formCarA5);
// The same from the current row's `Numero` value.
void TableCartAfterScroll(const QVariant& numero, TForm4porFolha* form4porFolha, TFormCarA5* formCarA5);
