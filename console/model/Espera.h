#pragma once
// The wait that paces the lucky-spin animation: it keeps the windows live while it waits.

#include "Services.h"

namespace qv {

// Waits `ms` milliseconds on the clock's monotonic count, dispatching pending window events
// meanwhile (any handler may run inside). A wait whose end is already reached returns at once
// without dispatching. Neither sleeps nor uses a timer.
void Espera(Clock& clock, int ms);

}  // namespace qv
