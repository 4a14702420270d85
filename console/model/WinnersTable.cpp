#include "WinnersTable.h"

#include <QStringList>
#include <QVariant>

#include "TableFile.h"

namespace qv {

namespace {

const QStringList& keyFields() {
    static const QStringList fields{QStringLiteral("Numero"), QStringLiteral("Chance"),
                                    QStringLiteral("Tipo")};
    return fields;
}

constexpr int kPrizes = int(Prize::Cheia);
constexpr int kMostNumero = 99999;  // five digits
constexpr int kKeys = (kMostNumero + 1) * 2 * kPrizes;

// One number per card, chance ('A' or 'B') and prize; -1 for what no number stands for.
int winnerKey(int numero, char chance, int prize) {
    if (numero < 0 || numero > kMostNumero || (chance != 'A' && chance != 'B') ||
        prize < int(Prize::Coluna1) || prize > int(Prize::Cheia))
        return -1;
    return (numero * 2 + (chance - 'A')) * kPrizes + prize - 1;
}

// The chance whose Chance is `text` exactly ('A' or 'B'), or 0.
char chanceOf(const QString& text) {
    if (text == QLatin1String("A")) return 'A';
    if (text == QLatin1String("B")) return 'B';
    return 0;
}

// The prize whose Tipo is `text` exactly, or 0.
int prizeOf(const QString& text) {
    for (int p = int(Prize::Coluna1); p <= int(Prize::Cheia); ++p)
        if (text == tipoText(Prize(p))) return p;
    return 0;
}

}  // namespace

WinnersTable::WinnersTable(Table& ganha) : table_(ganha) {
    // Whether a chance already won a prize is asked for every chance a check finds.
    table_.setLookupFields(keyFields().join(u';'));
}

// Rows read through the open table as shown: the winners table has no filter.
void WinnersTable::sync() {
    if (synced_ && syncedAt_ == table_.changeCount()) return;
    held_.assign(size_t(kKeys), false);
    const int fNumero = table_.fieldIndex("Numero"), fChance = table_.fieldIndex("Chance"),
              fTipo = table_.fieldIndex("Tipo");
    if (fNumero >= 0 && fChance >= 0 && fTipo >= 0) {
        const int rows = table_.recordCount();
        for (int r = 1; r <= rows; ++r) {
            int numero;
            if (!table_.integerAt(r, fNumero, &numero)) continue;
            const int key = winnerKey(numero, chanceOf(table_.valueAt(r, fChance).toString()),
                                      prizeOf(table_.valueAt(r, fTipo).toString()));
            if (key >= 0) held_[size_t(key)] = true;
        }
    }
    syncedAt_ = table_.changeCount();
    synced_ = true;
}

bool WinnersTable::holds(int numero, char chance, Prize prize) {
    if (!table_.isOpen()) return false;
    const int key = winnerKey(numero, chance, int(prize));
    return key >= 0 ? held(key) : held(numero, QString(QChar::fromLatin1(chance)), tipoText(prize));
}

bool WinnersTable::held(int key) {
    sync();
    return held_[size_t(key)];
}

bool WinnersTable::held(int numero, const QString& chance, const QString& tipo) {
    const int key = winnerKey(numero, chanceOf(chance), prizeOf(tipo));
    return key >= 0 ? held(key) : table_.contains(keyFields(), QVariantList{numero, chance, tipo});
}

bool WinnersTable::RegistraGanhadora(DrawState& state, int numero, const QString& chance, const QString& tipo,
                                     int lote, int lan, int regional) {
    if (held(numero, chance, tipo)) {
        // Known already: its row becomes the current one (the table's lookup finds it).
        table_.locate(keyFields(), QVariantList{numero, chance, tipo});
        return false;
    }
    insert(state, numero, chance, tipo, lote, lan, regional);
    return true;
}

void WinnersTable::insert(DrawState& state, int numero, const QString& chance, const QString& tipo, int lote,
                          int lan, int regional) {
    state.NovaGanhadora = true;
    table_.insert();  // posts a row left in insertion first, so the lookup below reads it
    if (!table_.isOpen()) return;
    sync();
    table_.setValue("Numero", numero);
    table_.setValue("Chance", chance);
    table_.setValue("Pedras", state.QtdeSorteadas);
    table_.setValue("Tipo", tipo);
    table_.setValue("Lote", lote);
    table_.setValue("Lan", lan);
    table_.setValue("Regional", regional);
    if (!table_.post().ok) return;
    const int key = winnerKey(numero, chanceOf(chance), prizeOf(tipo));
    if (key >= 0)
        held_[size_t(key)] = true;
    else
        synced_ = false;  // texts cut to their fields may make a key all the same: read the rows again
    syncedAt_ = table_.changeCount();
}

void WinnersTable::record(DrawState& state, const std::vector<WinningChance>& winners) {
    const size_t count = winners.size();
    const bool many = count > kManyWinners;
    // A winning chance's row, looked up first (`straight` false) or inserted straight away.
    auto row = [&](const WinningChance& w, bool straight) {
        const RecordValues v = recordValues(state.CartelasSorteio[size_t(w.record - 1)]);
        const QString chance(QChar::fromLatin1(w.chance));
        if (straight)
            insert(state, v.numero, chance, tipoText(w.prize), v.lote, v.lan, v.regional);
        else
            RegistraGanhadora(state, v.numero, chance, tipoText(w.prize), v.lote, v.lan, v.regional);
    };
    if (many) table_.beginBulkInsert();
    bool lookUpLast = false;
    for (size_t i = 0; i < count; ++i) {
        const WinningChance& w = winners[i];
        if (!many)
            row(w, false);
        else if (!holds(recordNumero(state.CartelasSorteio[size_t(w.record - 1)]), w.chance, w.prize))
            row(w, true);
        else
            lookUpLast = i + 1 == count;
    }
    if (many) {
        // Placing the rows posted changes nothing the lookup does not know already.
        const bool known = synced_ && syncedAt_ == table_.changeCount();
        table_.endBulkInsert();
        if (known) syncedAt_ = table_.changeCount();
        if (lookUpLast) row(winners.back(), false);
    }
}

namespace {

// The rule of WinnersTable::rowRule(), with the texts of the prizes known by their ids in the file's
// pool once asked.
class WinnersRowRule : public RowRule {
public:
    void start(const QVector<FieldDef>& fields) override {
        auto find = [&](const char* name) {
            for (qsizetype i = 0; i < fields.size(); ++i)
                if (fields[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return int(i);
            return -1;
        };
        numero_ = find("Numero");
        chance_ = find("Chance");
        tipo_ = find("Tipo");
        pedras_ = find("Pedras");
        known_.clear();
    }

    QString problem(const TableStore& store, const Cell* cells) override {
        auto integer = [&](int f, int* v) {
            if (f < 0 || cells[f].kind != Cell::Int) return false;
            *v = cells[f].v;
            return true;
        };
        auto text = [&](int f) {
            return f >= 0 && cells[f].kind == Cell::Text ? store.texts[cells[f].v] : QString();
        };
        auto shown = [](const QString& t) { return t.left(40); };
        int n = 0;
        if (!integer(numero_, &n)) return QStringLiteral("não tem número de cartela");
        if (n < 1 || n > kMostNumero)
            return QStringLiteral("tem a cartela %1, fora de 1 a %2").arg(n).arg(kMostNumero);
        if (chanceOf(text(chance_)) == 0)
            return chance_ < 0 || cells[chance_].kind != Cell::Text
                       ? QStringLiteral("não tem chance (A ou B)")
                       : QStringLiteral("tem a chance \"%1\", que não é A nem B").arg(shown(text(chance_)));
        if (!knownPrize(store, tipo_ < 0 ? Cell{} : cells[tipo_]))
            return tipo_ < 0 || cells[tipo_].kind != Cell::Text
                       ? QStringLiteral("não tem prêmio (Tipo)")
                       : QStringLiteral("tem o prêmio \"%1\", que o sistema não conhece")
                             .arg(shown(text(tipo_)));
        if (!integer(pedras_, &n)) return QStringLiteral("não tem o número de pedras sorteadas");
        if (n < 1 || n > kBalls)
            return QStringLiteral("tem %1 pedras sorteadas, fora de 1 a %2").arg(n).arg(kBalls);
        return {};
    }

private:
    // Most rows share a few texts: each is compared with the prizes once.
    bool knownPrize(const TableStore& store, const Cell& c) {
        if (c.kind != Cell::Text) return false;
        const size_t id = size_t(c.v);
        if (known_.size() <= id) known_.resize(id + 1, -1);
        if (known_[id] < 0) known_[id] = prizeOf(store.texts[c.v]) != 0;
        return known_[id] == 1;
    }

    int numero_ = -1, chance_ = -1, tipo_ = -1, pedras_ = -1;
    std::vector<signed char> known_;  // by text id: -1 not asked yet
};

}  // namespace

std::shared_ptr<RowRule> WinnersTable::rowRule() { return std::make_shared<WinnersRowRule>(); }

}  // namespace qv
