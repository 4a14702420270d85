#pragma once
// Every local table of the system with its file, fields, index and life cycle: the
// preparations of the main window's creation and the sequences of the draw, the winner
// check, the draw report and leaving.

#include <vector>

#include "FileDigest.h"
#include "Notices.h"
#include "Services.h"
#include "Table.h"
#include "ValidatedFile.h"
#include "WinnersTable.h"

namespace qv {

class LocalTables {
    FileSystem& files_;  // every table's file is read and written through it: made before them

public:
    LocalTables(DialogService* dialogs, FileSystem& files);
    ~LocalTables();

    Table TableVali{"Validadas.cds", files_};       // validated cards, kept across runs
    Table TableOrd{"c:ordem.cds", files_};          // balls drawn in the open draw
    Table TableGanha{"ganhadoras.cds", files_};     // winners of the open draw (winners window)
    Table TableGanhaRel{"ganhadoras.cds", files_};  // the draw report's own view of the winners file
    WinnersTable winners{TableGanha};               // what the winner check records in TableGanha
    Table TableRod{"RodaSorte.cds", files_};        // lucky-spin results of this run
    Table TablePre{"premios.cds", files_};          // card-emission settings, kept across runs
    Table TableSor{"sorteadas.cds", files_};        // vestigial: written empty, never read
    Table TableDezRes{"c:DezRes.cds", files_};      // vestigial: written empty, never read
    Table TableCart{"cartelas.cds", files_};        // card-print table: never opened

    // Start-up, before any table is written: what writes that did not end left beside the table
    // files is removed when the file holds it already, else kept aside (what a program that locks
    // still writes stays). The validated cards of such a version are added at prepareVali().
    void prepareWorkingFolder();

    // Creation steps of the main window, in their order.
    void prepareDezRes();  // step 1
    void preparePre();     // step 5
    void prepareSor();     // step 6
    void prepareVali();    // step 7
    void prepareRod();     // step 8

    // Activation of the main window: the validated cards synchronised with their file (which picks
    // up the batch numbers another program wrote there); returns how many cards have a Lote above 0,
    // the first row current.
    int activationBatchCount();

    // Draw opening: TableOrd and the winners table created anew, the winners file deleted (when it
    // cannot be written first, that is told once while the cause lasts; a file there that is not the
    // one the program wrote is kept aside first, and stays when it cannot be).
    void drawOpening();
    // Draw restart: TableOrd anew; every winners row deleted (the table stays open).
    void drawRestart();
    // TableOrd closed (written when changed) and created empty again.
    void recreateOrd();
    // Winner check from the fifth ball on.
    void winnerCheckRecreateSor();
    // Draw end.
    void drawEnd();
    // Draw report: the draw's winners written to their file, the winners table closed and opened
    // again on its rows, and the report's table opened on the same rows. The winners are what the
    // draw recorded: the file is never read back into them. A file at the name that is not the one
    // the program last wrote there (another program's, whatever it holds) is kept aside, told once
    // naming the copy, and the draw's winners written in its place. Returns false, the operator told
    // why, when they could not be written (a folder, a FIFO or a link at the name, no copy aside
    // possible, a full disk): the report is not shown and the winners stay in memory. Without an
    // open winners table the report's table reads the file, refusing (and telling) one with more
    // rows than a draw can write before it is read.
    bool reportOpen();
    void reportClose();

    // Leaving the system: TablePre, TableVali and TableSor closed in this order, the validated cards
    // synchronised with their file first. When validated cards could not be written, the operator
    // chooses (No by default) to stay: then the two tables are open again with the unsaved cards
    // and the result is false.
    bool leaving();
    // End of the program: the validated cards synchronised, every table still open closed (written
    // when changed or missing); a winners or settings file that cannot be written is told.
    void closeAll();

    // The working folder removed and made again at its path: the program moves into it, the
    // validated cards are synchronised there (a file found there is merged as a union and told) and
    // every other open table is written there. The windows take this step at a validation entry,
    // an activation of the main window, clearing and leaving, before the tables are synchronised;
    // nothing else moves the program to another folder. True when the folder was made again.
    bool rejoinWorkingFolder();

    // Synchronises the validated cards with their file (after every entry that changed them);
    // true when the file holds them.
    bool saveValidated();
    // Cancels every validation, those another program wrote to the file until now included, and
    // synchronises: the file is written empty.
    bool clearValidated();
    // True while the validated cards are being synchronised (maybe waiting for their file to
    // settle, the windows answering meanwhile); `step` then runs once that is over, else at once.
    bool synchronising() const { return validated_.synchronising(); }
    void whenSettled(QObject* context, std::function<void()> step) {
        validated_.whenSettled(context, std::move(step));
    }

    static void defineVali(Table& t);
    static void defineOrd(Table& t);
    static void defineGanha(Table& t);
    // The most winners rows a draw records: every card, both chances, every prize.
    static constexpr qint64 kMostWinnerRows = qint64(ValidatedFile::kLastCard) * 2 * 9;
    static QVector<FieldDef> ganhaFields();
    static void defineRod(Table& t);
    static void definePre(Table& t);
    static void defineSor(Table& t);
    static void defineCart(Table& t);

private:
    // The largest winners file a draw can write (kMostWinnerRows rows of the widest values).
    static qint64 winnersFileCap();
    // Refuses a winners file past that size, with more rows than kMostWinnerRows, or that shows it is
    // no table of winners in a look through it, before it is read.
    FileResult winnersFileFits() const;
    // Where the draw's winners are written, for what the operator is told when they cannot be.
    enum class WinnersAt { Report, Ending, DrawOpening, Elsewhere };
    // Writes the draw's winners to their file when they changed since they were last written, or
    // the file is missing or is not what the program last wrote there; such a file is kept aside
    // first (told, naming the copy). False when they could not be written (told, unless the cause
    // was told already): the file stays as it is.
    bool writeWinners(WinnersAt at);
    // After the validated cards are read at start-up: the versions of their file that the sweep of
    // prepareWorkingFolder() found are added to them, and the operator told once of all it found.
    void takeInLeftovers();
    void report(const FileResult& r);
    // Tells a failure to write `t`'s file once while its cause lasts.
    void reportWrite(const Table& t, const FileResult& r);

    DialogService* dialogs_;
    Notices notices_;
    ValidatedFile validated_;
    WrittenFile winnersWritten_;  // what the program last wrote as the winners file
    // What the start-up sweep kept aside and left where it was, until told.
    QStringList leftoversKept_, leftoversLeft_;
};

}  // namespace qv
