#include "WinnerCheck.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "DrawRecords.h"

namespace qv {

namespace {

// Whole number of a fixed-width digit field; anything else reads as 0.
int fieldValue(const char* p, int width) {
    int v = 0;
    for (int i = 0; i < width; ++i) {
        unsigned d = unsigned(p[i]) - '0';
        if (d > 9) return 0;
        v = v * 10 + int(d);
    }
    return v;
}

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

void collectWinners(const DrawState& state, const PrizeBoxes& boxes, CheckOutcome& out) {
    out.columnFlag.fill(false);
    out.countFlag.fill(false);
    out.winners.clear();
    const std::uint64_t drawn = drawnMask(state);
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
        if (nA == 5) out.winners.push_back({record, 'A', Prize::Cheia});
        if (nB == 5) out.winners.push_back({record, 'B', Prize::Cheia});
    }
    for (int c = 1; c <= 5; ++c)
        out.columnFlag[size_t(c)] = (columnsSeen & ((1u << (c - 1)) | (1u << (c + 4)))) != 0;
}

namespace {

bool hasBatchLine(const char* fields) { return fieldValue(fields + 5, 4) > 0; }

// Appended piece by piece, no text made in between: a copy of the whole list makes every line.
void appendCardLine(QString& text, const char* fields, char chance, Prize prize) {
    text += QLatin1String("Cartela ");
    text += QLatin1String(fields, 5);
    text += QLatin1Char(chance);
    text += QLatin1String("  ");
    text += QLatin1String(kSuffix[int(prize)]);
}

void appendBatchLine(QString& text, const char* fields) {
    text += QStringLiteral("    Lote:");
    text += QString::number(fieldValue(fields + 5, 4));
    text += QStringLiteral(" Lan:");
    text += QString::number(fieldValue(fields + 9, 3));
    text += QStringLiteral(" Reg:");
    text += QString::number(fieldValue(fields + 12, 3));
}

// One winner's entry after those already in `text`: its card line and, for a card of a batch, the
// batch line.
void appendEntry(QString& text, const char* fields, const WinningChance& w) {
    if (!text.isEmpty()) text += u'\n';
    appendCardLine(text, fields, w.chance, w.prize);
    if (hasBatchLine(fields)) {
        text += u'\n';
        appendBatchLine(text, fields);
    }
}

}  // namespace

QString memoText(const DrawState& state, const CheckOutcome& outcome) {
    QString text;
    text.reserve(qsizetype(outcome.winners.size()) * 48);
    for (const WinningChance& w : outcome.winners)
        appendEntry(text, state.CartelasSorteio[size_t(w.record - 1)].text + 100, w);
    return text;
}

void MemoList::set(const DrawState& state, std::vector<WinningChance>&& winners) {
    // The caller gets the earlier list's room back, so that the next check fills it without growing.
    winners_.swap(winners);
    winners.clear();
    const size_t n = state.CartelasSorteio.size();
    records_.resize(n);
    bool batches = false;
    for (size_t k = 0; k < n; ++k) {
        std::memcpy(records_[k].text, state.CartelasSorteio[k].text + 100, sizeof(Fields::text));
        batches = batches || hasBatchLine(records_[k].text);
    }
    firstLine_.clear();
    lines_ = int(winners_.size());
    if (!batches) return;
    firstLine_.reserve(winners_.size());
    lines_ = 0;
    for (const WinningChance& w : winners_) {
        firstLine_.push_back(lines_);
        lines_ += hasBatchLine(records_[size_t(w.record - 1)].text) ? 2 : 1;
    }
}

void MemoList::clear() {
    winners_.clear();
    records_.clear();
    firstLine_.clear();
    lines_ = 0;
}

// The winner and the kind of line i (a batch line follows its card line).
std::pair<size_t, bool> MemoList::locate(int i) const {
    if (firstLine_.empty()) return {size_t(i), false};
    const size_t w =
        size_t(std::upper_bound(firstLine_.begin(), firstLine_.end(), i) - firstLine_.begin()) - 1;
    return {w, firstLine_[w] != i};
}

QString MemoList::line(int i) const { return text(i, i); }

QString MemoList::text() const { return text(0, lines_ - 1); }

QString MemoList::text(int first, int last) const {
    QString text;
    first = std::max(first, 0);
    last = std::min(last, lines_ - 1);
    if (first > last) return text;
    text.reserve(qsizetype(last - first + 1) * 28);
    auto [w, batch] = locate(first);
    for (int i = first; i <= last; ++i) {
        if (i > first) text += u'\n';
        const WinningChance& win = winners_[w];
        const char* fields = records_[size_t(win.record - 1)].text;
        if (batch) {
            appendBatchLine(text, fields);
            batch = false;
            ++w;
        } else {
            appendCardLine(text, fields, win.chance, win.prize);
            batch = !firstLine_.empty() && hasBatchLine(fields);
            if (!batch) ++w;
        }
    }
    return text;
}

PrizeBoxes boxesAfterCheck(const PrizeBoxes& boxes, const CheckOutcome& o) {
    PrizeBoxes after = boxes;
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
