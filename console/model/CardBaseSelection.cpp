#include "CardBaseSelection.h"

#include <cstring>

#include "BaseCartelas.h"
#include "Loaders.h"
#include "PeriodOffsets.h"

namespace qv {

bool periodAccepted(int month, int year) {
    return month >= 1 && month <= 12 && year >= cardbase::kFirstYear && year <= cardbase::kLastYear;
}

int periodOffset(int month, int year) { return cardbase::rotationOffset(month, year); }

QString periodText(int month, int year) {
    return QStringLiteral("%1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
}

namespace {

// Card j takes stored record p + j for j up to 99,999 - p, then the records wrap from 1: the row
// loop of the rotation is exactly these two runs, done as block copies.
void rotate(int p) {
    const std::size_t row = sizeof(RegistroCartela);
    const int tail = kCardCount - p;  // stored records p+1..99,999 become cards 1..tail
    std::memcpy(&BaseCartelasAux[1], &BaseCartelas[p + 1], static_cast<std::size_t>(tail) * row);
    std::memcpy(&BaseCartelasAux[tail + 1], &BaseCartelas[1], static_cast<std::size_t>(p) * row);
    std::memcpy(&BaseCartelas[1], &BaseCartelasAux[1], static_cast<std::size_t>(kCardCount) * row);
}

}  // namespace

bool selecionaBase(int month, int year, DialogService& dialogs, QString* periodTextOut) {
    if (!periodAccepted(month, year)) {
        dialogs.information(QStringLiteral("A base não foi alterada."), QStringLiteral("Data inválida"));
        return false;
    }
    CarregaTodosBlocos();
    rotate(periodOffset(month, year));
    if (periodTextOut) *periodTextOut = periodText(month, year);
    return true;
}

}  // namespace qv
