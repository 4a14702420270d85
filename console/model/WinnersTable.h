#pragma once
// The winners table as the winner check records in it: whether a card's chance already won a
// prize, the rows a check adds, and what a row of its file must hold. The table itself stays a
// plain table; whether a chance won a prize is answered here, by number, beside it (the table's own
// lookup only finds the row of a winner known already).

#include <QString>
#include <memory>
#include <vector>

#include "DrawState.h"
#include "Table.h"
#include "WinnerCheck.h"

namespace qv {

class WinnersTable {
public:
    // Over the winners table (fields "Numero", "Chance", "Tipo" among them), for as long as it lives.
    explicit WinnersTable(Table& ganha);

    // True when a row holds this card, chance and prize; moves nothing. The rows of a bulk insertion
    // count before it ends when they were posted through insert() with no other change between.
    bool holds(int numero, char chance, Prize prize);

    // Inserts a winners row unless one with the same Numero, Chance and Tipo is there (which then
    // becomes the current row). True when it inserted; sets state.NovaGanhadora then.
    bool RegistraGanhadora(DrawState& state, int numero, const QString& chance, const QString& tipo, int lote,
                           int lan, int regional);
    // The insertion half of RegistraGanhadora, for a winner known to be absent.
    void insert(DrawState& state, int numero, const QString& chance, const QString& tipo, int lote, int lan,
                int regional);

    // Records the winning chances of a check over `state`'s records: each chance gets its row unless
    // it has one. Above kManyWinners chances the new rows go into the table together, so that
    // neither the table nor its grid places them one by one, and whether a chance won its prize
    // already is asked by number (a known row's lookup would only move the current row; the last
    // one is still looked up, leaving the current row where the lookups leave it).
    static constexpr size_t kManyWinners = 64;
    void record(DrawState& state, const std::vector<WinningChance>& winners);

    // What a winners row must hold to be one the winner check could have recorded: a card of 1 to
    // 99,999, chance A or B, a prize the check knows, 1 to 50 balls drawn. A winners file with a row
    // that does not is no draw's own.
    static std::shared_ptr<RowRule> rowRule();

private:
    // The one answer to whether a row holds this card, chance and prize (texts as in the table):
    // by number, and for what no number stands for (a card beyond five digits, a text no prize
    // has), by the table's lookup.
    bool held(int numero, const QString& chance, const QString& tipo);
    bool held(int key);  // by winnerKey()
    // The lookup made again from the rows when they changed other than through insert().
    void sync();

    Table& table_;
    std::vector<bool> held_;  // by winnerKey()
    quint64 syncedAt_ = 0;
    bool synced_ = false;
};

}  // namespace qv
