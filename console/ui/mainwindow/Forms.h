#pragma once
// Making and ending the eight windows of the system; each window's header declares its one
// global instance.

#include "Services.h"

namespace qv {
// Creates the eight windows, hidden, in their order (the main window's creation sequence
// runs first). Returns false when the card base of the current month could not be selected.
bool createWindows(const Services& services);
// Ends the program's windows: every table still open is written and closed first.
void destroyWindows();
}  // namespace qv
