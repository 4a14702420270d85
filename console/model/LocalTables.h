#pragma once
// Every local table of the system with its file, fields, index and life cycle: the
// preparations of the main window's creation and the sequences of the draw, the winner
// check, the draw report and leaving.

#include <vector>

#include "Notices.h"
#include "Services.h"
#include "Table.h"
#include "ValidatedFile.h"
#include "WinnersTable.h"

namespace qv {

class LocalTables {
public:
    LocalTables(DialogService* dialogs, FileSystem& files);
    ~LocalTables();

    Table TableVali{"Validadas.cds"};       // validated cards, kept across runs
    Table TableOrd{"c:ordem.cds"};          // balls drawn in the open draw
    Table TableGanha{"ganhadoras.cds"};     // winners of the open draw (winners window)
    Table TableGanhaRel{"ganhadoras.cds"};  // the draw report's own view of the winners file
    WinnersTable winners{TableGanha};       // what the winner check records in TableGanha
    Table TableRod{"RodaSorte.cds"};        // lucky-spin results of this run
    Table TablePre{"premios.cds"};          // card-emission settings, kept across runs
    Table TableSor{"sorteadas.cds"};        // vestigial: written empty, never read
    Table TableDezRes{"c:DezRes.cds"};      // vestigial: written empty, never read
    Table TableCart{"cartelas.cds"};        // card-print table: never opened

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
    // cannot be written first, that is told once while the cause lasts).
    void drawOpening();
    // Draw restart: TableOrd anew; every winners row deleted (the table stays open).
    void drawRestart();
    // TableOrd closed (written when changed) and created empty again.
    void recreateOrd();
    // Winner check from the fifth ball on.
    void winnerCheckRecreateSor();
    // Draw end.
    void drawEnd();
    // Draw report: the winners table closed (its file written) and reopened; the report's table
    // opened on the same file. Returns false when the report's table could not be read; a file
    // with more rows than a draw can write is refused (and told) before it is read. The winners in
    // memory never go with a file that cannot be read: that file is kept aside and they are written
    // in its place.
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
    // When another program changed the winners file (step 1 of the draw report, and the end of the
    // program): a table of winners is taken as the file to read back; anything else is kept aside and
    // the winners in memory written in its place (told, naming the copy). False when that could not
    // be done (told too): the file stays as it is, the winners in memory, unless `ending`.
    bool takeWinnersFileBack(bool ending = false);
    // The winners file is there and is not the one the winners table last read or wrote.
    bool winnersFileChangedElsewhere() const;
    // After the validated cards are read at start-up: the versions of their file that the sweep of
    // prepareWorkingFolder() found are added to them, and the operator told once of all it found.
    void takeInLeftovers();
    void report(const FileResult& r);
    // Tells a failure to write `t`'s file once while its cause lasts.
    void reportWrite(const Table& t, const FileResult& r);

    DialogService* dialogs_;
    FileSystem& files_;
    Notices notices_;
    ValidatedFile validated_;
    // What the start-up sweep kept aside and left where it was, until told.
    QStringList leftoversKept_, leftoversLeft_;
};

}  // namespace qv
