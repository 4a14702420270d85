#pragma once
// "Validadas.cds", the validated cards kept from one run to the next, and the one policy that keeps
// it and the cards in memory (TableVali) in step. Every path synchronises through here: start-up,
// every activation of the main window, every validation entry, clearing, leaving and the end of the
// program. Another program may edit the file at any time (batch numbers arrive that way): no card
// is ever lost to it, and no edit of it is overwritten unseen.
//
// B, the base, is the file as last seen on disk (read or written); M the cards in memory; D the
// file now. Each synchronisation reads D and acts by this table:
//
//   D, the file now               | the cards in memory become     | the file is written  | the base becomes
//   ------------------------------+--------------------------------+----------------------+------------------
//   1 the same bytes as B         | M                              | when M changed since | what was written
//                                 |                                | B or is unsaved      |
//   2 nothing there               | M                              | yes                  | what was written
//   3 a table, other bytes        | the merge below of B, M and D  | when the merge is    | D, then what was
//                                 | (D's bad rows left out)        | not D as it is; with | written
//                                 |                                | bad rows, only once  |
//                                 |                                | D is copied aside    |
//   4 unreadable: no table, a     | M                              | yes, once D is       | what was written;
//     field missing or not of     |                                | copied aside; never  | if nothing was: D
//     numbers, past the size cap  |                                | if the copy failed   | with no card
//   5 no regular file: a link, a  | M                              | never: D is left     | B
//     folder, a FIFO, a device    |                                | untouched            |
//
// The merge, card by card (+ listed, - not listed):
//
//   B M D | the card
//   - + - | kept with M's batch numbers (the operator's addition)
//   - - + | kept with D's (another program's addition)
//   - + + | kept with D's
//   + + + | kept: D's batch numbers when D changed them since B, else M's
//   + - + | removed: the operator's removal wins over batch numbers given meanwhile
//   + + - | removed (another program's removal)
//   + - - | removed
//
// - D that is no table while the file changed within the last second (another program truncated
//   it and is writing it again) is read again at each change until it is a table or has settled;
//   only then does row 4 apply.
// - Copies aside (row 3's original, row 4's file, another program's file that an exchange gave
//   back and that is no table or has bad rows) are made before the file is replaced, or it is not
//   replaced; kMaxKeptAside bounds them all: past it, the file is left as it is, M unsaved, and the
//   operator is told once, until copies are removed.
// - Clearing takes D as the base before merging: every card on the file at that moment goes with
//   those in memory.
// - Just before the file is replaced it is checked again. When it changed meanwhile, D as read
//   becomes the base and the synchronisation runs again on the new D; where names are swapped, the
//   file the swap replaced is compared too, and when another program wrote it, it is merged in the
//   next round as D over the base of what was written; that file stays on disk (under the new
//   file's name) until a write has put its merge on the path. At most kAttempts writes; then what the
//   file or the last swap holds is merged into M without writing, the operator is told, and M
//   stays unsaved, to be written by the next synchronisation.
// - A write that fails leaves the cards in memory unsaved: the next synchronisation writes them. The
//   base moves all the same (row 3: to D), so what another program does next is seen as its change.
// - With "D with no card" as the base (row 4), the next table found there is merged as an addition
//   of every card on both sides: nothing is lost for a file that was never read.
// - A working folder removed and made again holds no successor of B: a file found there is merged
//   the same way, over no card (a union), and the operator is told once.
// - Messages: at most one box per synchronisation. A cause is told once while it lasts (a write, or
//   a readable file, ends it); rows left out are told every time their file is repaired, once while
//   their copy cannot be kept. A write cause told already (the folder at start-up) is not repeated.
//   An unreadable file told as left without a copy is told again, with its copy's name, once a
//   write keeps it aside.
// - A synchronisation may wait for the file to settle, the windows answering meanwhile: one asked
//   for then does not start inside it; what is handed to whenSettled() runs once it is over.

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

#include "FileSystem.h"
#include "Notices.h"
#include "Services.h"
#include "Table.h"

namespace qv {

class ValidatedFile {
public:
    static constexpr int kAttempts = 3;
    static constexpr int kLastCard = 99999;

    ValidatedFile(Table& table, DialogService* dialogs, Notices& notices, FileSystem& fs);

    // Numero, Lote, Lan and Regional, all integers.
    static void defineFields(Table& t);

    // What a synchronisation did, for the operator.
    struct Outcome {
        bool saved = true;  // the file holds the cards in memory
        bool news = false;  // the text holds something not told before
        QString text;       // the whole message (empty when all went well)
        QString caption;
        QString reason;  // its first sentence: why the cards are not on file, when they are not
    };

    enum class Mode {
        Merge,
        Clear,  // the operator cancelled every card: those on the file now go too
        Last,   // the program ends: nothing is written after this one
    };

    // Start-up: the table created empty, then filled from the file when there is one (told when
    // anything went wrong). A missing file is written at the first synchronisation.
    void start();
    Outcome synchronise(Mode mode = Mode::Merge);
    // The working folder was made again: what the file holds at the next synchronisation is merged
    // over no card, so that nothing is removed for lacking from it, and the operator is told so.
    void folderMadeAgain();
    // Another version of the file, found beside it at start-up (a write that did not end left it):
    // its cards are added to those in memory, and its batch numbers where a card has none, so that
    // nothing is removed or given other batch numbers for it; the next synchronisation writes them.
    // Returns how many cards it added or gave batch numbers to; -1 when it is no table of validated
    // cards as it is (not read, or with rows that cannot stand), and nothing is taken from it.
    int addCardsOf(const QString& file);
    // True while a synchronisation runs (it may be waiting for the file to settle, the windows
    // answering meanwhile). A synchronisation asked for then does not start: it returns at once
    // with the cards as they stand, and nothing told.
    bool synchronising() const { return depth_ > 0; }
    // Runs `step` once no synchronisation runs: at once when none does, else queued on `context`'s
    // thread once it is over (dropped when `context` is gone by then).
    void whenSettled(QObject* context, std::function<void()> step);
    // Shows the outcome's message when it holds news.
    void tell(const Outcome& outcome);

    // Subjects of the notices about this file.
    static QString readSubject();
    static QString writeSubject();

private:
    struct Card {
        bool listed = false;
        quint8 present = 0;  // bit k: batch number k is not empty
        qint32 batch[3] = {0, 0, 0};
        bool sameBatch(const Card& o) const;
    };
    using Cards = std::vector<Card>;  // by card number
    struct Expected;
    struct Report;

    Outcome synchroniseNow(Mode mode);
    // True the first time the bound of copies aside stops a write, until copies are removed.
    bool boundNews();
    // The file was found readable (or gone): what was told of an unreadable one is over.
    void readIsWell();
    static void readCards(const Table& t, Cards& cards);
    // Applies the merge table to `disk`, D as read and repaired (diskCards_), with the cards in
    // memory (memCards_); true when it changed a row.
    bool merge(Table& disk) const;
    // Writes the cards in memory in place of the file, as long as the file is still as `expected`;
    // the file replaced is kept aside when `keepReplaced`, and handed back when it was not expected.
    ReplaceResult write(const Expected& expected, bool keepReplaced);

    Table& table_;
    DialogService* dialogs_;
    Notices& notices_;
    FileSystem& fs_;
    int depth_ = 0;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> afterSettling_;
    // Other programs' files that swaps handed back, kept on disk until a write puts them on the path.
    std::vector<HandedBackFile> handedBack_;
    bool keptNameOwed_ = false;  // an unreadable file was told as left without a copy
    bool boundTold_ = false;     // the bound of copies aside was told, and stands
    Cards base_;
    Cards diskCards_, memCards_;  // kept from one synchronisation to the next: no memory taken anew
    QByteArray baseBytes_;
    bool baseKnown_ = false;
    bool unsaved_ = false;          // a write was needed and did not happen
    bool folderMadeAgain_ = false;  // the next file read is merged as a union, and told
};

}  // namespace qv
