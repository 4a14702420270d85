#include "Espera.h"

namespace qv {

void Espera(Clock& clock, int ms) {
    // The monotonic 64-bit count never wraps, so the end of the wait is a plain sum.
    const qint64 target = clock.monotonicMs() + ms;
    while (clock.monotonicMs() < target) clock.dispatchPendingEvents();
}

}  // namespace qv
