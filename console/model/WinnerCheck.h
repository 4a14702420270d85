#pragma once
// The winner check over the draw records: which chances meet the prizes in play and the prizes
// switched off afterwards. It hands its outcome on: WinnersTable records the winners' rows, MemoList
// makes the winners list's text.

#include <QString>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "DrawState.h"

namespace qv {

// Prizes, in the order the check records them within one chance.
enum class Prize : std::uint8_t {
    Coluna1 = 1,
    Coluna2,
    Coluna3,
    Coluna4,
    Coluna5,
    Colunas2,
    Colunas3,
    Colunas4,
    Cheia
};

// The ticks of the prize boxes ("Cartela cheia" is always in play and has no entry).
struct PrizeBoxes {
    std::array<bool, 6> coluna{};   // 1..5: "Coluna 1".."Coluna 5"
    bool qualquer = false;          // "Qualquer coluna"
    std::array<bool, 5> colunas{};  // 2..4: "2 colunas".."4 colunas"
    bool operator==(const PrizeBoxes&) const = default;
};

// One chance meeting one prize: record k (1-based), chance 'A' or 'B'.
struct WinningChance {
    int record = 0;
    char chance = 'A';
    Prize prize = Prize::Cheia;
};

struct CheckOutcome {
    std::array<bool, 6> columnFlag{};    // 1..5: column c complete on some chance
    std::array<bool, 5> countFlag{};     // 2..4: count prize in play and met
    std::vector<WinningChance> winners;  // in the order of the entries and the insertions
};

// Values read from a draw record; a batch text that is not a whole number reads as 0.
struct RecordValues {
    QString cardText;  // characters 101..105 as they stand
    int numero = 0;
    int lote = 0;
    int lan = 0;
    int regional = 0;
};
RecordValues recordValues(const CartelaSorteio& record);

// The prize's Tipo ("Coluna 3", "2 colunas", "Cheia") and memo suffix ("A  coluna 3").
QString tipoText(Prize prize);
QString memoSuffix(char chance, Prize prize);
// The prize as the winners list names it after the chance ("coluna 3", "2 colunas", "Cheia").
const char* memoPrize(Prize prize);

// Whole number of a fixed-width field of digits; anything else reads as 0.
int fieldValue(const char* p, int width);

// Steps 4 and 5 of the check over records 1..QtdeCartelas: the eight flags and every chance
// meeting a prize in play. Uses the masks built with the records, or works them out from the
// records when they are missing.
void collectWinners(const DrawState& state, const PrizeBoxes& boxes, CheckOutcome& out);

// The boxes after the prizes that were met are switched off.
PrizeBoxes boxesAfterCheck(const PrizeBoxes& boxes, const CheckOutcome& outcome);

// The card number of a draw record (characters 101..105; 0 when they are not digits).
int recordNumero(const CartelaSorteio& record);

}  // namespace qv
