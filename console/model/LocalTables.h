#pragma once
// Every local table of the system with its file, fields, index and life cycle: the
// preparations of the main window's creation and the sequences of the draw, the winner
// check, the draw report and leaving.

#include <vector>

#include "Services.h"
#include "Table.h"

namespace qv {

class LocalTables {
public:
    explicit LocalTables(DialogService* dialogs);
    ~LocalTables();

    Table TableVali{"Validadas.cds"};       // validated cards, kept across runs
    Table TableOrd{"c:ordem.cds"};          // balls drawn in the open draw
    Table TableGanha{"ganhadoras.cds"};     // winners of the open draw (winners window)
    Table TableGanhaRel{"ganhadoras.cds"};  // the draw report's own view of the winners file
    Table TableRod{"RodaSorte.cds"};        // lucky-spin results of this run
    Table TablePre{"premios.cds"};          // card-emission settings, kept across runs
    Table TableSor{"sorteadas.cds"};        // vestigial: written empty, never read
    Table TableDezRes{"c:DezRes.cds"};      // vestigial: written empty, never read
    Table TableCart{"cartelas.cds"};        // card-print table: never opened

    // Creation steps of the main window, in their order.
    void prepareDezRes();  // step 1
    void preparePre();     // step 5
    void prepareSor();     // step 6
    void prepareVali();    // step 7
    void prepareRod();     // step 8

    // Activation of the main window: close TableVali (writing it when changed), count the rows
    // with Lote above 0 through a filtered reopen, then reopen it whole on its first row.
    int activationBatchCount();

    // Draw opening: TableOrd and the winners table created anew, the winners file deleted.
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
    // opened on the same file. Returns false when the report's table could not be read.
    bool reportOpen();
    void reportClose();

    // Leaving the system: TablePre, TableVali and TableSor closed in this order. When validated
    // cards could not be written, the operator chooses (No by default) to stay: then the two
    // tables are open again with the unsaved cards and the result is false.
    bool leaving();
    // End of the program: every table still open is closed (written when changed or missing).
    void closeAll();

    // Writes "Validadas.cds" now (after every entry that changed the validated cards). When another
    // program changed the file since it was last read or written, the file is read again first and
    // the operator's additions and removals are applied to what it holds.
    bool saveValidated();
    // Cancels every validation and writes the empty file: the operator asked for all of them to go,
    // so cards another program wrote meanwhile go too (no merge).
    bool clearValidated();

    static void defineVali(Table& t);
    static void defineOrd(Table& t);
    static void defineGanha(Table& t);
    static void defineRod(Table& t);
    static void definePre(Table& t);
    static void defineSor(Table& t);
    static void defineCart(Table& t);

private:
    // Opens `t` from its file; a file that cannot be read is set aside, the operator is told,
    // and the table starts empty from `define`.
    void openOrRecover(Table& t, void (*define)(Table&));
    void report(const FileResult& r);
    // Deletes the rows of the validated cards that cannot stand, in one pass, a copy of the original
    // file kept aside first. Returns the message naming them (empty when every row stands).
    static QString dropBadValidatedRows(Table& t);
    // The fields a validated-cards table must have; empty when they are there.
    static QString validatedFieldsProblem(const Table& t);
    // Writes TableVali when changed or missing, merging first (unless told not to) what another
    // program wrote.
    FileResult writeValidated(bool mergeFirst = true);
    void mergeValidatedFromDisk();
    // Remembers which cards the file holds now (after a read or a write of TableVali).
    void noteValidatedSynced();
    // Reports a failure to write TableVali, unless it repeats the one reported last (activations
    // follow every message box) or the operator was told at start-up that nothing is kept.
    void reportValidated(const FileResult& r, bool repeatedIsNews);

    DialogService* dialogs_;
    std::vector<char> valiSynced_;  // by card number: in the file as last read or written
    bool folderUnwritable_ = false;
    QString lastValiError_;
};

}  // namespace qv
