/*
 * Turns validated cards into fixed-width draw records with per-column ball masks, and keeps the
 * drawn-ball state and its history table. buildDrawRecords looks up each card's stored digits in
 * BaseCartelas by card number, then writeDrawRecord lays out the text and columnMasksOf computes
 * ten masks. Cards outside the field ranges, or whose row is not 100 characters long, are returned
 * for leftOutMessage. Masks and drawnMask share one layout, bit b for ball b. Both lookup tables
 * are function-local statics, built once on first use.
 */
#include "DrawRecords.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "BaseCartelas.h"
#include "Table.h"

namespace qv {

namespace {

int integerAt(const Table& t, int recNo, int field) {
    // A missing field (negative index) or a non-integer value reads as 0, and a Numero of 0 then
    // fails fitsDrawRecord, so that card is left out.
    if (field < 0) return 0;
    bool ok = false;
    int v = t.valueAt(recNo, field).toInt(&ok);
    return ok ? v : 0;
}

// "0000".."9999": the four-digit texts, so that a record's numbers are copied, not divided.
struct FourDigits {
    char text[10000][4];
    FourDigits() {
        for (int x = 0; x < 10000; ++x) {
            text[x][0] = char('0' + x / 1000);
            text[x][1] = char('0' + x / 100 % 10);
            text[x][2] = char('0' + x / 10 % 10);
            text[x][3] = char('0' + x % 10);
        }
    }
};
const FourDigits& fourDigits() {
    static const FourDigits t;
    return t;
}

// Bit of the ball of every two-byte pair (first character in the low byte): bit b for a number
// b from 1 to 50, bit 63 (never drawn) for any other pair.
struct PairBits {
    std::uint64_t bit[65536];
    PairBits() {
        for (int u = 0; u < 65536; ++u) {
            // Unsigned subtraction makes a character below '0' wrap to a large value, so the
            // single test against 9 rejects both sides. Example: "15" is u = 0x3531, which gives a
            // = 1, b = 5 and bit 15; "00" or "51" gives bit 63.
            const unsigned a = unsigned(u & 0xFF) - '0', b = unsigned(u >> 8) - '0';
            const int v = (a <= 9 && b <= 9) ? int(a * 10 + b) : -1;
            bit[u] = std::uint64_t(1) << (v >= 1 && v <= kBalls ? v : 63);
        }
    }
};
const PairBits& pairBits() {
    static const PairBits t;
    return t;
}

}  // namespace

bool fitsDrawRecord(const ValidatedCard& c) {
    return c.numero >= 1 && c.numero <= kCardCount && c.lote >= 0 && c.lote <= 9999 && c.lan >= 0 &&
           c.lan <= 999 && c.regional >= 0 && c.regional <= 999;
}

std::vector<ValidatedCard> readValidatedCards(const Table& vali) {
    std::vector<ValidatedCard> cards;
    const int n = vali.recordCount();
    cards.reserve(size_t(n));
    const int fNumero = vali.fieldIndex("Numero"), fLote = vali.fieldIndex("Lote"),
              fLan = vali.fieldIndex("Lan"), fRegional = vali.fieldIndex("Regional");
    for (int r = 1; r <= n; ++r) {
        cards.push_back({integerAt(vali, r, fNumero), integerAt(vali, r, fLote), integerAt(vali, r, fLan),
                         integerAt(vali, r, fRegional)});
    }
    return cards;
}

ColumnMasks columnMasksOf(const char* digits) {
    const std::uint64_t* bit = pairBits().bit;
    ColumnMasks m;
    for (int c = 0; c < 10; ++c) {
        // A column's first four pairs in one load, its fifth in another.
        const char* p = digits + 10 * c;
        std::uint64_t four;
        std::memcpy(&four, p, 8);
        // The little-endian conversion puts the first character in the lowest byte on any host,
        // matching PairBits. The ten bytes read per column are 10c..10c+9, all inside the 100
        // digits.
        four = qFromLittleEndian(four);
        std::uint16_t fifth;
        std::memcpy(&fifth, p + 8, 2);
        m[size_t(c)] = bit[four & 0xFFFF] | bit[(four >> 16) & 0xFFFF] | bit[(four >> 32) & 0xFFFF] |
                       bit[four >> 48] | bit[qFromLittleEndian(fifth)];
    }
    return m;
}

void writeDrawRecord(CartelaSorteio& out, const char* digits, const ValidatedCard& c) {
    const FourDigits& t = fourDigits();
    std::memcpy(out.text, digits, 100);
    // The layout is digits 0..99, then the number as five digits at 100..104 (99,999 gives '9'
    // then "9999"), Lote at 105..108, and the last three of four digits for Lan at 109..111 and
    // Regional at 112..114. The fitsDrawRecord ranges keep every table index within 0..9999.
    out.text[100] = char('0' + c.numero / 10000);
    std::memcpy(out.text + 101, t.text[c.numero % 10000], 4);
    std::memcpy(out.text + 105, t.text[c.lote], 4);
    std::memcpy(out.text + 109, t.text[c.lan] + 1, 3);
    std::memcpy(out.text + 112, t.text[c.regional] + 1, 3);
}

std::vector<ValidatedCard> buildDrawRecords(const std::vector<ValidatedCard>& cards, DrawState& state) {
    std::vector<ValidatedCard> leftOut;
    // Both vectors are sized for every card first. Kept cards are packed at the front in input
    // order, and the vectors are shrunk to k afterwards.
    state.CartelasSorteio.resize(cards.size());
    state.masks.resize(cards.size());
    size_t k = 0;
    for (const ValidatedCard& c : cards) {
        // Short-circuit evaluation indexes BaseCartelas only after fitsDrawRecord has bounded the
        // number to 1..kCardCount.
        if (!fitsDrawRecord(c) || BaseCartelas[c.numero].len != 100) {
            leftOut.push_back(c);
            continue;
        }
        writeDrawRecord(state.CartelasSorteio[k], BaseCartelas[c.numero].text, c);
        state.masks[k] = columnMasksOf(BaseCartelas[c.numero].text);
        ++k;
    }
    state.CartelasSorteio.resize(k);
    state.masks.resize(k);
    state.QtdeCartelas = int(k);
    return leftOut;
}

QString leftOutMessage(const std::vector<ValidatedCard>& leftOut) {
    if (leftOut.empty()) return {};
    constexpr size_t kNamed = 20;
    // A card within the layout is left out only because the card base holds no period yet.
    const auto outsideLayout = std::count_if(leftOut.begin(), leftOut.end(),
                                             [](const ValidatedCard& c) { return !fitsDrawRecord(c); });
    // This is true when at least one left-out card was within the layout, and so was dropped only
    // for its row length.
    const bool noBase = size_t(outsideLayout) < leftOut.size();
    QStringList names;
    for (size_t i = 0; i < leftOut.size() && i < kNamed; ++i) {
        const ValidatedCard& c = leftOut[i];
        names << QString("%1 (Lote %2, Lan %3, Regional %4)")
                     .arg(c.numero)
                     .arg(c.lote)
                     .arg(c.lan)
                     .arg(c.regional);
    }
    QString text = leftOut.size() == 1
                       ? QString("A cartela validada abaixo não entra no sorteio")
                       : QString("As %1 cartelas validadas abaixo não entram no sorteio").arg(leftOut.size());
    QStringList reasons;
    if (outsideLayout > 0)
        reasons
            << "o número da cartela deve estar entre 1 e 99999, o Lote entre 0 e 9999 e o Lan e o Regional "
               "entre 0 e 999";
    if (noBase) reasons << "a base de dados de cartelas não foi carregada (confira a data do computador)";
    text += ": " + reasons.join("; ") + ".\n\n";
    text += names.join("\n");
    if (leftOut.size() > kNamed) text += QString("\n... e mais %1.").arg(leftOut.size() - kNamed);
    return text;
}

void clearBalls(DrawState& state) {
    state.PedraSorteada.fill(false);
    state.QtdeSorteadas = 0;
}

bool toggleBall(DrawState& state, int ball) {
    if (ball < 1 || ball > kBalls) return false;
    bool& flag = state.PedraSorteada[size_t(ball)];
    flag = !flag;
    // The count follows the flag, so it stays equal to the number of set flags as long as it
    // started equal, as clearBalls ensures.
    state.QtdeSorteadas += flag ? 1 : -1;
    return flag;
}

int kthUndrawnBall(const DrawState& state, int k) {
    if (k < 1) return 0;
    for (int b = 1; b <= kBalls; ++b) {
        // k counts down only on undrawn balls. Example: with balls 1 and 2 drawn, k = 1 returns 3.
        // The function returns 0 when fewer than k balls are undrawn.
        if (!state.PedraSorteada[size_t(b)] && --k == 0) return b;
    }
    return 0;
}

std::uint64_t drawnMask(const DrawState& state) {
    std::uint64_t m = 0;
    for (int b = 1; b <= kBalls; ++b) m |= std::uint64_t(state.PedraSorteada[size_t(b)]) << b;
    return m;
}

// Adding 100 gives a fixed two-digit tail: 7 becomes "107", then "07".
QString ballCaption(int ball) { return QString::number(ball + 100).right(2); }

QString historyTime(const QTime& time, const QLocale& locale) {
    // The locale's long time form less its zone ("t"), quoted literals kept as they are.
    const QString form = locale.timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    for (QChar c : form) {
        // The quote is toggled before the test, so the quote characters themselves are kept and
        // only an unquoted 't' is dropped.
        if (c == '\'') quoted = !quoted;
        if (quoted || c != 't') kept += c;
    }
    kept.remove("()");  // a zone written in brackets leaves them empty
    kept = kept.simplified();
    QString text = kept.isEmpty() ? QString() : locale.toString(time, kept).trimmed();
    // An empty result, or one wider than kHoraWidth, falls back to "HH:mm:ss".
    if (text.isEmpty() || text.size() > kHoraWidth) text = time.toString("HH:mm:ss");
    return text;
}

void addHistoryRow(Table& ord, const QString& dezena, const QDateTime& now) {
    ord.insert();
    ord.setValue("Dezena", dezena);
    ord.setValue("Hora", historyTime(now.time()));
    ord.post();
}

void removeHistoryRow(Table& ord, const QString& dezena) {
    // The table changes only when locate finds a matching row.
    if (ord.locate("Dezena", dezena)) ord.deleteCurrent();
}

QStringList latestBalls(const Table& ord, int n) {
    QStringList out;
    const int f = ord.fieldIndex("Dezena");
    // This walks from the last record backwards, giving at most n values in reverse table order.
    for (int r = ord.recordCount(); r >= 1 && out.size() < n; --r) out << ord.valueAt(r, f).toString();
    return out;
}

QStringList historyBalls(const Table& ord) {
    QStringList out;
    const int f = ord.fieldIndex("Dezena");
    for (int r = 1; r <= ord.recordCount(); ++r) out << ord.valueAt(r, f).toString();
    return out;
}

}  // namespace qv
