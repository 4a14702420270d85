/*
 * Runs the winner check over the draw records. It reads fixed-width digit fields from each
 * record's text and tests which of a record's ten column masks (bits 0..4 for chance A, 5..9 for
 * chance B) the drawn numbers fully cover. From that it builds winning chances and per-prize
 * flags, which boxesAfterCheck uses to untick the prizes that were met. The text tables are
 * indexed by the Prize value.
 */
#include "WinnerCheck.h"

#include <algorithm>
#include <bit>

#include "DrawRecords.h"

namespace qv {

int fieldValue(const char* p, int width) {
    int v = 0;
    for (int i = 0; i < width; ++i) {
        // The unsigned subtraction makes any character below '0' wrap to a large value, so the
        // single d > 9 test rejects every non-digit; a space makes the whole field read 0.
        unsigned d = unsigned(p[i]) - '0';
        if (d > 9) return 0;
        v = v * 10 + int(d);
    }
    return v;
}

namespace {

// Index 0 is unused because Coluna1 is 1; entries follow the enum through Cheia at 9.
const char* const kTipo[] = {"",         "Coluna 1",  "Coluna 2",  "Coluna 3",  "Coluna 4",
                             "Coluna 5", "2 colunas", "3 colunas", "4 colunas", "Cheia"};
const char* const kSuffix[] = {"",         "coluna 1",  "coluna 2",  "coluna 3",  "coluna 4",
                               "coluna 5", "2 colunas", "3 colunas", "4 colunas", "Cheia"};

}  // namespace

RecordValues recordValues(const CartelaSorteio& r) {
    RecordValues v;
    v.cardText = QString::fromLatin1(r.text + 100, 5);
    v.numero = fieldValue(r.text + 100, 5);
    v.lote = fieldValue(r.text + 105, 4);
    v.lan = fieldValue(r.text + 109, 3);
    v.regional = fieldValue(r.text + 112, 3);
    return v;
}

QString tipoText(Prize p) { return QString::fromLatin1(kTipo[int(p)]); }

QString memoSuffix(char chance, Prize p) {
    return QChar::fromLatin1(chance) + QStringLiteral("  ") + QString::fromLatin1(kSuffix[int(p)]);
}

const char* memoPrize(Prize p) { return kSuffix[int(p)]; }

void collectWinners(const DrawState& state, const PrizeBoxes& boxes, CheckOutcome& out) {
    out.columnFlag.fill(false);
    out.countFlag.fill(false);
    out.winners.clear();
    const std::uint64_t drawn = drawnMask(state);
    // Precomputed masks are used only when there is one for every checked record; otherwise each
    // record's masks are worked out into a local copy.
    const int n = std::min<int>(state.QtdeCartelas, int(state.CartelasSorteio.size()));
    const bool haveMasks = state.masks.size() >= size_t(n);

    // Columns whose prize is in play, as bits 0..4 (chance A) and 5..9 (chance B).
    unsigned inPlay = 0;
    for (int c = 1; c <= 5; ++c)
        if (boxes.coluna[size_t(c)] || boxes.qualquer) inPlay |= (1u << (c - 1)) | (1u << (c + 4));
    const bool anyCount = boxes.colunas[2] || boxes.colunas[3] || boxes.colunas[4];

    unsigned columnsSeen = 0;
    for (int k = 0; k < n; ++k) {
        ColumnMasks local;
        const ColumnMasks* m = &local;
        if (haveMasks)
            m = &state.masks[size_t(k)];
        else
            local = columnMasksOf(state.CartelasSorteio[size_t(k)].text);
        unsigned complete = 0;
        for (int i = 0; i < 10; ++i) complete |= unsigned(((*m)[size_t(i)] & drawn) == (*m)[size_t(i)]) << i;
        if (complete == 0) continue;
        columnsSeen |= complete;

        const int record = k + 1;
        // Column prizes: by column number, chance A before chance B.
        if (complete & inPlay) {
            for (int c = 1; c <= 5; ++c) {
                if (complete & inPlay & (1u << (c - 1))) out.winners.push_back({record, 'A', Prize(c)});
                if (complete & inPlay & (1u << (c + 4))) out.winners.push_back({record, 'B', Prize(c)});
            }
        }
        // A count prize needs an exact count, so a chance with three complete columns meets "3
        // colunas" but not "2 colunas".
        const int nA = std::popcount(complete & 0x1Fu), nB = std::popcount(complete >> 5);
        if (anyCount) {
            for (int count = 2; count <= 4; ++count) {
                if (!boxes.colunas[size_t(count)]) continue;
                const Prize p = Prize(int(Prize::Colunas2) + count - 2);
                if (nA == count) {
                    out.countFlag[size_t(count)] = true;
                    out.winners.push_back({record, 'A', p});
                }
                if (nB == count) {
                    out.countFlag[size_t(count)] = true;
                    out.winners.push_back({record, 'B', p});
                }
            }
        }
        // The full card is checked on every run, since it has no box.
        if (nA == 5) out.winners.push_back({record, 'A', Prize::Cheia});
        if (nB == 5) out.winners.push_back({record, 'B', Prize::Cheia});
    }
    // columnFlag marks a column complete on either chance even when its prize was not in play.
    for (int c = 1; c <= 5; ++c)
        out.columnFlag[size_t(c)] = (columnsSeen & ((1u << (c - 1)) | (1u << (c + 4)))) != 0;
}

PrizeBoxes boxesAfterCheck(const PrizeBoxes& boxes, const CheckOutcome& o) {
    PrizeBoxes after = boxes;
    // With "Qualquer coluna" ticked, a met column unticks only that box and leaves the individual
    // column boxes as they were.
    if (!boxes.qualquer) {
        for (int c = 1; c <= 5; ++c)
            if (o.columnFlag[size_t(c)]) after.coluna[size_t(c)] = false;
    } else {
        for (int c = 1; c <= 5; ++c)
            if (o.columnFlag[size_t(c)]) after.qualquer = false;
    }
    for (int count = 2; count <= 4; ++count)
        if (o.countFlag[size_t(count)]) after.colunas[size_t(count)] = false;
    return after;
}

int recordNumero(const CartelaSorteio& record) { return fieldValue(record.text + 100, 5); }

}  // namespace qv
