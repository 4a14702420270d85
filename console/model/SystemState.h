#pragma once
// The state the whole system shares: the services, the local tables, the open draw, and the
// two things the windows show of it (the period selected and the last ball drawn). The main
// window owns it; panels and secondary windows receive it when they are made.

#include <QString>

#include "DrawRecords.h"
#include "DrawState.h"
#include "LocalTables.h"
#include "Services.h"

namespace qv {

struct SystemState {
    explicit SystemState(const Services& s) : services(s), tables(s.dialogs, *s.files) {}

    Services services;
    LocalTables tables;
    DrawState draw;
    QString period = QStringLiteral("Indefinida");  // "MM/AAAA" of the card base in use

    // The caption of the last ball drawn, "" when none: the latest row of the draw's history, as
    // the draw panel shows it.
    QString lastBall() const { return latestBalls(tables.TableOrd, 1).value(0); }
};

}  // namespace qv
