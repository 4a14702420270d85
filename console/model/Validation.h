#pragma once
// Card validation: reading a typed entry (one card or a range) and applying it to the
// validated-cards table.

#include <QString>
#include <optional>

#include "Services.h"
#include "Table.h"

namespace qv {

// Highest card number of the card base; nothing above it is ever validated.
inline constexpr int kLastCard = 99999;

// A card range read from an entry: Start <= End, both within 1..kLastCard.
struct ValidationEntry {
    int start = 0;
    int end = 0;
    // Typed with an end above the start. Kept apart from start == end: a range cut short at the
    // last card may end on its start, and it still skips a validated card instead of asking.
    bool range = false;
    bool single() const { return !range; }
};

// Removes spaces and control characters (anything up to U+0020) from both ends.
QString trimBlanks(const QString& text);

// A decimal whole number (optional sign) in the signed 32-bit range; anything else is 0.
int readWholeNumber(const QString& text);

// Reads an entry of the validation field: the first "-" among the first 20 characters splits
// it (none: position 20), the start is what comes before, the end characters p+1..25.
// Returns nothing when the entry is to be ignored (empty start, start 0, start above the base).
// An end below the start means the single start card; an end above the base stops at kLastCard.
std::optional<ValidationEntry> parseValidationEntry(const QString& text);

struct ValidationOutcome {
    bool handled = false;  // the entry was read: labels follow and the field is emptied
    int lastAdded = 0;     // last card this entry added, 0 when none
    int added = 0;
    int removed = 0;
    bool changed() const { return added > 0 || removed > 0; }
};

// Applies a typed entry to the validated-cards table (index on Numero): new cards are added
// with Lote, Lan and Regional 0; inside a range, cards already validated are skipped; a single
// card already validated is offered for removal. Leaves the table on its last row.
ValidationOutcome applyValidationEntry(Table& vali, DialogService& dialogs, const QString& text);

}  // namespace qv
