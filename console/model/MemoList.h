#pragma once
// The winners list of the main window as a compact model: its lines made only when asked for.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <utility>
#include <vector>

#include "WinnerCheck.h"

namespace qv {

// The winners list of the latest check kept compact: the winning chances and the card and batch
// characters of every record; a line's text is made only when it is asked for, so that a list of
// hundreds of thousands of lines costs no more to show than a short one.
class MemoList {
public:
    // Takes the winners of a check over `state`'s records, leaving `winners` empty.
    void set(const DrawState& state, std::vector<WinningChance>&& winners);
    void clear();
    int lineCount() const { return lines_; }
    // Line i (0-based) of memoText.
    QString line(int i) const;
    QString text() const;
    // Lines first..last (clamped to the list), joined by line breaks.
    QString text(int first, int last) const;
    // The same in UTF-8, as another program takes it. Made on any thread (a list is not changed
    // once shared); `stop` is looked at every few thousand lines and, once set, ends the making
    // with an empty result.
    QByteArray utf8(int first, int last, const std::atomic<bool>* stop = nullptr) const;

private:
    std::pair<size_t, bool> locate(int i) const;

    struct Fields {
        char text[15];  // characters 101..115 of the record: card, Lote, Lan, Regional
    };
    std::vector<WinningChance> winners_;
    std::vector<Fields> records_;
    std::vector<int> firstLine_;  // per winner, when some winner has a batch line
    int lines_ = 0;
};

// The winners list of a check's outcome, whole: per winner the card line and, when Lote is above 0,
// the batch line.
QString memoText(const DrawState& state, const CheckOutcome& outcome);

}  // namespace qv
