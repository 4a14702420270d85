#include "Validation.h"

#include <limits>

namespace qv {

namespace {

const int kSplitWindow = 20;  // the "-" is looked for among these first characters
const int kEntryLength = 25;  // characters past this one are never read

bool isBlank(QChar c) { return c.unicode() <= 0x20; }

bool addCard(Table& vali, int numero) {
    vali.insert();
    vali.setValue("Numero", numero);
    vali.setValue("Lote", 0);
    vali.setValue("Lan", 0);
    vali.setValue("Regional", 0);
    if (vali.post()) return true;
    vali.cancel();
    return false;
}

}  // namespace

QString trimBlanks(const QString& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text[from])) ++from;
    while (to > from && isBlank(text[to - 1])) --to;
    return text.mid(from, to - from);
}

int readWholeNumber(const QString& text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size()) return 0;
    qint64 value = 0;
    const qint64 limit = negative ? qint64(std::numeric_limits<qint32>::max()) + 1
                                  : qint64(std::numeric_limits<qint32>::max());
    for (; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return 0;
        value = value * 10 + (c - u'0');
        if (value > limit) return 0;
    }
    return int(negative ? -value : value);
}

std::optional<ValidationEntry> parseValidationEntry(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    // p is 1-based as the operator counts characters.
    qsizetype dash = text.left(kSplitWindow).indexOf(u'-');
    int p = dash < 0 ? kSplitWindow : int(dash) + 1;
    QString startText = trimBlanks(text.left(p - 1));
    if (startText.isEmpty()) return std::nullopt;
    int start = readWholeNumber(startText);
    QString endText = trimBlanks(text.mid(p, kEntryLength - p));
    int end = endText.isEmpty() ? 0 : readWholeNumber(endText);
    if (start <= 0) return std::nullopt;
    if (end < start) end = start;
    if (start > kLastCard) return std::nullopt;
    const bool range = end > start;
    // No card above the base may be validated: a range reaching past it stops at its last card.
    if (end > kLastCard) end = kLastCard;
    return ValidationEntry{start, end, range};
}

ValidationOutcome applyValidationEntry(Table& vali, DialogService& dialogs, const QString& text) {
    ValidationOutcome out;
    std::optional<ValidationEntry> entry = parseValidationEntry(text);
    if (!entry || !vali.isOpen()) return out;
    out.handled = true;

    if (entry->single()) {
        const int c = entry->start;
        if (!vali.findKey({c})) {
            if (addCard(vali, c)) {
                out.lastAdded = c;
                ++out.added;
            }
        } else if (dialogs.question("Cartela já validada. Exclui da validação?", "Exclusão de cartela",
                                    true)) {
            // The main window's activation may have closed and reopened the table while the
            // question was open: find the card again rather than trusting the old row.
            if (vali.isOpen() && vali.locate("Numero", c) && vali.deleteCurrent()) ++out.removed;
        }
    } else {
        // Walking the range upwards: once past the highest validated card every card is new,
        // so the lookups stop there and each insert lands at the end of the index.
        vali.last();
        int highest = vali.recordCount() > 0 ? vali.asInteger("Numero") : 0;
        for (int c = entry->start; c <= entry->end; ++c) {
            if (c <= highest && vali.findKey({c})) continue;
            if (addCard(vali, c)) {
                out.lastAdded = c;
                ++out.added;
            }
        }
    }
    if (vali.isOpen()) vali.last();
    return out;
}

}  // namespace qv
