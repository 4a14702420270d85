#pragma once
// Building the draw records from the validated cards and the card base, and the ball state
// changes of a draw: toggling a ball, the random pick, the history of the balls drawn.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

#include "DrawState.h"

namespace qv {

class Table;

// One row of the validated cards, as the draw opening reads it.
struct ValidatedCard {
    int numero = 0;
    int lote = 0;
    int lan = 0;
    int regional = 0;
};

// True when the card fits the record layout: number 1..99,999, Lote 0..9,999, Lan and
// Regional 0..999.
bool fitsDrawRecord(const ValidatedCard& card);

// Every row of the validated cards in the table's order (empty or non-numeric batch fields
// read as 0). The table's current row is left where it was.
std::vector<ValidatedCard> readValidatedCards(const Table& vali);

// The ten column masks of a card's 100 digits (two digits per number).
ColumnMasks columnMasksOf(const char* digits);

// Writes record `out`: the card's 100 digits, then number(5), Lote(4), Lan(3), Regional(3),
// all zero-padded. The card must fit the layout.
void writeDrawRecord(CartelaSorteio& out, const char* digits, const ValidatedCard& card);

// Replaces the draw records of `state` by one per card that fits the layout and whose row of
// the card base holds 100 digits, with their column masks. Returns the cards left out.
std::vector<ValidatedCard> buildDrawRecords(const std::vector<ValidatedCard>& cards, DrawState& state);

// The operator's message naming the cards left out of the draw (empty when none).
QString leftOutMessage(const std::vector<ValidatedCard>& leftOut);
inline const char* const kLeftOutCaption = "Cartelas fora do sorteio";

// Every ball back to not drawn.
void clearBalls(DrawState& state);

// Turns ball 1..50 over: drawn becomes not drawn and the other way. Returns true when the ball
// is drawn now. A ball outside 1..50 changes nothing and returns false.
bool toggleBall(DrawState& state, int ball);

// The k-th ball (ascending) not drawn yet, or 0 when there is none.
int kthUndrawnBall(const DrawState& state, int k);

// Set of the balls drawn: bit b is ball b.
std::uint64_t drawnMask(const DrawState& state);

// Ball captions "01".."50".
QString ballCaption(int ball);

// A time of day as the locale writes hours, minutes and seconds, without the zone; at most
// kHoraWidth characters (a locale whose form is longer gets 24-hour hh:mm:ss).
constexpr int kHoraWidth = 10;
QString historyTime(const QTime& time, const QLocale& locale = QLocale());

// History of the balls drawn (TableOrd: Hora, Dezena), kept in marking order.
// A marked ball gets a row at the end with the time of day (historyTime); an unmarked ball's
// row is removed.
void addHistoryRow(Table& ord, const QString& dezena, const QDateTime& now);
void removeHistoryRow(Table& ord, const QString& dezena);
// Dezena of the `n` latest rows, latest first.
QStringList latestBalls(const Table& ord, int n);
// Dezena of every row, in the table's order.
QStringList historyBalls(const Table& ord);

}  // namespace qv
