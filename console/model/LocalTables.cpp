#include "LocalTables.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace qv {

namespace {

const char* const kFileErrorCaption = "Erro de arquivo";

constexpr int kLastCard = 99999;

// Calls `f(recNo, card)` for every row of a validated-cards table whose card number is one of
// the base's (rows without one are the bad-row rules' business).
template <class F>
void forEachCard(const Table& t, F f) {
    const int numero = t.fieldIndex("Numero");
    if (!t.isOpen() || numero < 0) return;
    int n = 0;
    for (int r = 1, rows = t.recordCount(); r <= rows; ++r)
        if (t.integerAt(r, numero, &n) && n >= 1 && n <= kLastCard) f(r, n);
}

// Rows of a validated-cards file that cannot stand: a card number missing, outside the base or
// listed again (the first occurrence stays), or a value that is not a number. Their positions,
// ascending, and why (the first ten named).
struct BadRows {
    QVector<int> recNos;
    QStringList reasons;
};

BadRows findBadValidatedRows(const Table& t) {
    BadRows bad;
    QHash<int, QString> badValue;  // by row: the first value that did not fit its field
    for (const Table::BadValue& b : t.badValues())
        if (!badValue.contains(b.recNo)) badValue.insert(b.recNo, QString("%1 \"%2\"").arg(b.field, b.text));
    const int numero = t.fieldIndex("Numero");
    std::vector<char> seen(kLastCard + 1, 0);
    const int rows = t.recordCount();
    for (int r = 1; r <= rows; ++r) {
        int n = 0;
        const bool hasNumber = t.integerAt(r, numero, &n);
        const auto value = badValue.constFind(r);
        enum { Good, BadValue, NoNumber, OutOfRange, Repeated } kind = Good;
        if (value != badValue.constEnd())
            kind = BadValue;
        else if (!hasNumber)
            kind = NoNumber;
        else if (n < 1 || n > kLastCard)
            kind = OutOfRange;
        else if (seen[size_t(n)])
            kind = Repeated;
        else
            seen[size_t(n)] = 1;
        if (kind == Good) continue;
        bad.recNos.push_back(r);
        if (bad.reasons.size() >= 10) continue;  // the first ten are named
        switch (kind) {
            case BadValue:
                bad.reasons << (hasNumber
                                    ? QString("cartela %1 com %2, que não é um número").arg(n).arg(*value)
                                    : QString("uma linha com %1, que não é um número").arg(*value));
                break;
            case NoNumber:
                bad.reasons << "uma linha sem número de cartela";
                break;
            case OutOfRange:
                bad.reasons << QString("cartela %1 fora de 1 a 99999").arg(n);
                break;
            default:
                bad.reasons << QString("cartela %1 repetida").arg(n);
        }
    }
    if (bad.recNos.size() > bad.reasons.size())
        bad.reasons << QString("e mais %1").arg(bad.recNos.size() - bad.reasons.size());
    return bad;
}

// The settings table created empty with its one row of defaults.
void createDefaultSettings(Table& t) {
    LocalTables::definePre(t);
    t.createDataSet();
    t.insert();
    t.setValue("CorDezena", 255);      // red
    t.setValue("CorFundo", 16777215);  // white
    t.setValue("CFundo", "Nenhum");
    t.setValue("ChanceALeft", 13);
    t.setValue("ChanceATop", 16);
    t.setValue("ChanceBLeft", 102);
    t.setValue("ChanceBTop", 16);
    t.post();
}

}  // namespace

LocalTables::LocalTables(DialogService* dialogs) : dialogs_(dialogs), valiSynced_(kLastCard + 1, 0) {
    TableVali.setIndexFieldNames("Numero");
    // A bad batch number leaves its row out, not the whole file.
    TableVali.setBadValuesMarked(true);
    // The balls drawn stay in the order they were marked (a draw may run past midnight,
    // when ordering by the time of day would put the later balls first).
    TableOrd.setIndexFieldNames(QString());
    TableGanha.setIndexFieldNames("Pedras;Tipo;Numero");
    TableGanhaRel.setIndexFieldNames("Pedras;Tipo;Numero");
    TableGanhaRel.setReadOnly(true);  // the report only reads the winners: it never writes them back
    TableRod.setIndexFieldNames("PremioRod");
    TableSor.setIndexFieldNames("decres");
    TableDezRes.setIndexFieldNames("Ordem");
    TableCart.setIndexFieldNames("Numero");
    defineCart(TableCart);
}

LocalTables::~LocalTables() = default;

void LocalTables::defineVali(Table& t) {
    t.clearFields();
    t.addField("Numero", FieldType::Integer);
    t.addField("Lote", FieldType::Integer);
    t.addField("Lan", FieldType::Integer);
    t.addField("Regional", FieldType::Integer);
}

void LocalTables::defineOrd(Table& t) {
    t.clearFields();
    t.addField("Hora", FieldType::Text, 10);
    t.addField("Dezena", FieldType::Text, 2);
}

void LocalTables::defineGanha(Table& t) {
    t.clearFields();
    t.addField("Numero", FieldType::Integer);
    t.addField("Chance", FieldType::Text, 1);
    t.addField("Tipo", FieldType::Text, 14);
    t.addField("Pedras", FieldType::Integer);
    t.addField("Pedra", FieldType::Integer);
    t.addField("PedraDec", FieldType::Integer);
    t.addField("Lote", FieldType::Integer);
    t.addField("Lan", FieldType::Integer);
    t.addField("Regional", FieldType::Integer);
}

void LocalTables::defineRod(Table& t) {
    t.clearFields();
    t.addField("PremioRod", FieldType::Integer);
    t.addField("Numero", FieldType::Text, 8);
    t.addField("Lote", FieldType::Integer);
    t.addField("Lan", FieldType::Integer);
    t.addField("Regional", FieldType::Integer);
    for (int i = 1; i <= 5; ++i) t.addField(QString("S%1").arg(i), FieldType::Text, 1);
}

void LocalTables::definePre(Table& t) {
    t.clearFields();
    t.addField("CorDezena", FieldType::Integer);
    t.addField("CorFundo", FieldType::Integer);
    t.addField("CFundo", FieldType::Text, 70);
    t.addField("ChanceALeft", FieldType::Integer);
    t.addField("ChanceATop", FieldType::Integer);
    t.addField("ChanceBLeft", FieldType::Integer);
    t.addField("ChanceBTop", FieldType::Integer);
}

void LocalTables::defineSor(Table& t) {
    t.clearFields();
    t.addField("cartela", FieldType::Text, 6);
    t.addField("pedras", FieldType::Integer);
    t.addField("decres", FieldType::Integer);
}

void LocalTables::defineCart(Table& t) {
    t.clearFields();
    t.addField("Numero", FieldType::Integer);
    for (int i = 1; i <= 25; ++i) t.addField(QString("N%1").arg(i), FieldType::Text, 2);
    for (int i = 1; i <= 25; ++i) t.addField(QString("M%1").arg(i), FieldType::Text, 2);
}

void LocalTables::report(const FileResult& r) {
    if (!r.ok && dialogs_) dialogs_->warning(r.error, kFileErrorCaption);
}

QString LocalTables::validatedFieldsProblem(const Table& t) {
    for (const char* f : {"Numero", "Lote", "Lan", "Regional"}) {
        const int i = t.fieldIndex(f);
        if (i < 0) return QString("O arquivo \"%1\" não tem o campo %2.").arg(t.fileName(), f);
        // A card number held as text would order "10" before "9" and let "042" and "42"
        // stand as two cards.
        if (t.fields()[i].type != FieldType::Integer)
            return QString("No arquivo \"%1\", o campo %2 não é de números inteiros.").arg(t.fileName(), f);
    }
    return {};
}

void LocalTables::openOrRecover(Table& t, void (*define)(Table&)) {
    // The validated cards are read apart from the grids that show them: a file of a million bad
    // rows is repaired before any grid sees a row of it.
    const bool vali = &t == &TableVali;
    Table fresh(t.fileName());
    Table* read = &t;
    if (vali && t.needsRead()) {
        fresh.setIndexFieldNames(t.indexFieldNames());
        fresh.setBadValuesMarked(true);
        read = &fresh;
    }
    FileResult r = read->open();
    QString problem = r.ok ? QString() : r.error;
    if (r.ok && vali) {
        problem = validatedFieldsProblem(*read);
        if (!problem.isEmpty()) {
            // Leave the file as it is on disk: closing an unchanged table writes nothing.
            read->close();
        } else {
            QString dropped = dropBadValidatedRows(*read);
            if (read != &t) t.takeRowsFrom(fresh);
            if (!dropped.isEmpty()) {
                // The file is replaced whole by the repaired rows (the original was copied aside).
                const FileResult saved = t.save();
                if (!saved) dropped += "\n" + saved.error;
                if (dialogs_) dialogs_->warning(dropped, "Arquivo com linhas inválidas");
            }
        }
    }
    if (problem.isEmpty()) {
        t.first();
        if (vali) noteValidatedSynced();
        return;
    }
    QString keptAs = copyAside(t.resolvedPath());
    if (!keptAs.isEmpty()) QFile::remove(t.resolvedPath());
    if (dialogs_) {
        QString text = problem;
        if (!keptAs.isEmpty())
            text += QString("\nO arquivo foi guardado como \"%1\" e a tabela começa vazia.").arg(keptAs);
        else
            text += "\nA tabela começa vazia.";
        dialogs_->warning(text, "Arquivo ilegível");
    }
    define(t);
    t.createDataSet();
    if (vali) noteValidatedSynced();
}

QString LocalTables::dropBadValidatedRows(Table& t) {
    const BadRows bad = findBadValidatedRows(t);
    if (bad.recNos.isEmpty()) return {};
    // A copy of the original first; the file itself is then replaced whole by the repaired rows,
    // so it is at every moment either the original or the repaired file.
    QString copyProblem;
    const QString keptAs = copyAside(t.resolvedPath(), &copyProblem);
    t.deleteRows(bad.recNos);
    QString text =
        QString(
            "O arquivo \"%1\" tinha linhas inválidas, deixadas de fora: %2.\nAs demais %3 cartelas "
            "continuam validadas.")
            .arg(t.fileName(), bad.reasons.join("; "))
            .arg(t.recordCount());
    if (!keptAs.isEmpty())
        text += QString("\nO arquivo original foi guardado como \"%1\".").arg(keptAs);
    else
        text += QString("\nNão foi possível guardar uma cópia do arquivo original: %1").arg(copyProblem);
    return text;
}

void LocalTables::noteValidatedSynced() {
    std::fill(valiSynced_.begin(), valiSynced_.end(), 0);
    forEachCard(TableVali, [this](int, int n) { valiSynced_[size_t(n)] = 1; });
}

void LocalTables::mergeValidatedFromDisk() {
    if (!TableVali.isOpen() || !TableVali.isModified() || !TableVali.changedOnDisk()) return;
    // What the operator did since the file was last read or written: cards added and removed.
    std::vector<char> inMemory(kLastCard + 1, 0);
    QVector<int> added;
    forEachCard(TableVali, [&](int, int n) {
        inMemory[size_t(n)] = 1;
        if (!valiSynced_[size_t(n)]) added << n;
    });

    Table disk(TableVali.fileName());
    disk.setIndexFieldNames("Numero");
    disk.setBadValuesMarked(true);
    const FileResult r = disk.open();
    const QString problem = r.ok ? validatedFieldsProblem(disk) : r.error;
    if (!problem.isEmpty()) {
        // The cards in memory are written in its place; the broken file is kept for a person.
        QString copyProblem;
        const QString keptAs = copyAside(TableVali.resolvedPath(), &copyProblem);
        if (dialogs_) {
            QString text = problem;
            if (!keptAs.isEmpty())
                text += QString("\nO arquivo foi guardado como \"%1\".").arg(keptAs);
            else
                text += QString("\nNão foi possível guardar uma cópia dele: %1").arg(copyProblem);
            text += QString("\nAs %1 cartelas validadas continuam validadas e são gravadas no lugar dele.")
                        .arg(TableVali.recordCount());
            dialogs_->warning(text, "Arquivo ilegível");
        }
        return;
    }
    const QString dropped = dropBadValidatedRows(disk);
    if (!dropped.isEmpty() && dialogs_) dialogs_->warning(dropped, "Arquivo com linhas inválidas");

    // Removals first (one pass), then additions appended and sorted once.
    QVector<int> gone;
    std::vector<char> onDisk(kLastCard + 1, 0);
    forEachCard(disk, [&](int row, int n) {
        if (valiSynced_[size_t(n)] && !inMemory[size_t(n)])
            gone << row;
        else
            onDisk[size_t(n)] = 1;
    });
    disk.deleteRows(gone);
    disk.setIndexFieldNames(QString());
    for (int n : added) {
        if (onDisk[size_t(n)]) continue;  // the other program's row, with its batch numbers, stays
        disk.insert();
        disk.setValue("Numero", n);
        disk.setValue("Lote", 0);
        disk.setValue("Lan", 0);
        disk.setValue("Regional", 0);
        disk.post();
    }
    TableVali.takeRowsFrom(disk);
}

FileResult LocalTables::writeValidated(bool mergeFirst) {
    if (mergeFirst) mergeValidatedFromDisk();
    FileResult r = TableVali.save();
    if (r) noteValidatedSynced();
    return r;
}

void LocalTables::reportValidated(const FileResult& r, bool repeatedIsNews) {
    if (r.ok) {
        lastValiError_.clear();
        return;
    }
    const bool repeated = r.error == lastValiError_;
    lastValiError_ = r.error;
    if (folderUnwritable_ || (repeated && !repeatedIsNews)) return;
    report(r);
}

void LocalTables::prepareDezRes() {
    deleteTableFile(TableDezRes.fileName());
    TableDezRes.clearFields();
    TableDezRes.addField("Ordem", FieldType::Integer);
    TableDezRes.addField("Numero", FieldType::Integer);
    TableDezRes.createDataSet();
    // Nothing reads this file: its failure matters only as the first sign of a folder that cannot
    // be written, said once here instead of once per file.
    if (!TableDezRes.close()) {
        const QString cause = folderWriteProblem(QDir::currentPath());
        if (!cause.isEmpty()) {
            folderUnwritable_ = true;
            if (dialogs_)
                dialogs_->warning(QString("Não é possível gravar na pasta de trabalho \"%1\": %2.\nO sistema "
                                          "funciona, mas as cartelas validadas não serão guardadas.")
                                      .arg(QDir::toNativeSeparators(QDir::currentPath()), cause),
                                  "Pasta sem gravação");
        }
    }
    if (!TableDezRes.open()) TableDezRes.createDataSet();
}

void LocalTables::preparePre() {
    // A settings file that cannot be read, or lacks CFundo, is replaced by the defaults.
    if (tableFileExists(TablePre.fileName())) {
        if (!TablePre.open()) {
            deleteTableFile(TablePre.fileName());
        } else {
            TablePre.close();
        }
    }
    if (tableFileExists(TablePre.fileName())) {
        bool ok = false;
        if (TablePre.open()) {
            TablePre.first();
            ok = TablePre.fieldIndex("CFundo") >= 0 && TablePre.recordCount() > 0;
            TablePre.close();
        }
        if (!ok) deleteTableFile(TablePre.fileName());
    }
    if (!tableFileExists(TablePre.fileName())) {
        createDefaultSettings(TablePre);
        const FileResult written = TablePre.close();
        if (!folderUnwritable_) report(written);
    }
    if (!TablePre.open()) {
        // Could not even read back what was just written (a full disk): keep the defaults in memory.
        createDefaultSettings(TablePre);
    }
    TablePre.first();
}

void LocalTables::prepareSor() {
    deleteTableFile("sorteadas.cds");
    defineSor(TableSor);
    TableSor.createDataSet();
}

void LocalTables::prepareVali() {
    if (!tableFileExists(TableVali.fileName())) {
        defineVali(TableVali);
        TableVali.createDataSet();
    } else {
        openOrRecover(TableVali, &LocalTables::defineVali);
    }
    TableVali.addUniqueIndex("c:Validadas", "Numero");
}

void LocalTables::prepareRod() {
    deleteTableFile(TableRod.fileName());
    defineRod(TableRod);
    TableRod.createDataSet();
    TableRod.close();  // no later run reads it: a failure costs nothing
    if (!TableRod.open()) {
        defineRod(TableRod);
        TableRod.createDataSet();
    }
}

int LocalTables::activationBatchCount() {
    auto countInMemory = [this] {
        int n = 0;
        for (TableVali.first(); !TableVali.eof(); TableVali.next()) n += TableVali.asInteger("Lote") > 0;
        TableVali.first();
        return n;
    };
    if (!TableVali.isOpen()) return 0;
    // Never close the table on top of rows that could not be written: they would be lost.
    FileResult saved = writeValidated();
    reportValidated(saved, false);
    if (!saved) return countInMemory();
    TableVali.close();
    // The file may have been edited meanwhile: a card listed twice is left out by openOrRecover
    // like at start-up, rather than the unique index refusing the whole file.
    TableVali.deleteIndex("c:Validadas");
    if (TableVali.needsRead()) {
        // Read and repaired apart from the grids first; the reopenings below then take its rows.
        openOrRecover(TableVali, &LocalTables::defineVali);
        TableVali.close();
    }
    TableVali.setFilter([](const Table& t, int row) {
        int f = t.fieldIndex("Lote");
        return f >= 0 && t.valueAt(row, f).toInt() > 0;
    });
    int count = 0;
    if (TableVali.open()) {
        count = TableVali.recordCount();
        TableVali.close();
    }
    TableVali.clearFilter();
    openOrRecover(TableVali, &LocalTables::defineVali);
    TableVali.addUniqueIndex("c:Validadas", "Numero");
    TableVali.first();
    return count;
}

void LocalTables::recreateOrd() {
    TableOrd.close();  // never read: a failure costs nothing
    defineOrd(TableOrd);
    TableOrd.setIndexFieldNames(QString());
    TableOrd.createDataSet();
}

void LocalTables::drawOpening() {
    recreateOrd();
    report(TableGanha.close());
    deleteTableFile("Ganhadoras.cds");
    defineGanha(TableGanha);
    TableGanha.createDataSet();
}

void LocalTables::drawRestart() {
    recreateOrd();
    if (TableGanha.isOpen()) TableGanha.deleteAll();
}

void LocalTables::winnerCheckRecreateSor() {
    TableSor.close();
    deleteTableFile("c:sorteadas.cds");
    defineSor(TableSor);
    TableSor.createDataSet();
}

void LocalTables::drawEnd() {
    TableSor.close();
    deleteTableFile("sorteadas.cds");
}

bool LocalTables::reportOpen() {
    if (TableGanha.isOpen()) {
        FileResult saved = TableGanha.save();
        if (!saved) {
            report(saved);
            return false;
        }
        TableGanha.close();
        FileResult r = TableGanha.open();
        if (!r) {
            report(r);
            defineGanha(TableGanha);
            TableGanha.createDataSet();
            return false;
        }
    }
    FileResult r = TableGanhaRel.open();
    if (!r) {
        report(r);
        return false;
    }
    return true;
}

void LocalTables::reportClose() { TableGanhaRel.close(); }

bool LocalTables::leaving() {
    const FileResult pre = TablePre.close();
    if (!folderUnwritable_) report(pre);
    // A failed write loses what only memory holds: changes, or every card when the file is gone.
    const bool cardsAtStake = TableVali.isModified() || TableVali.recordCount() > 0;
    const FileResult vali = TableVali.isOpen() ? writeValidated() : FileResult{};
    if (!vali.ok && cardsAtStake) {
        // Ending now would lose validated cards that only live in memory.
        const bool leave =
            dialogs_ &&
            dialogs_->question(vali.error +
                                   "\nAs cartelas validadas que não foram gravadas serão perdidas se o "
                                   "sistema for encerrado agora. Quer sair assim mesmo?",
                               "Sair do sistema", false);
        if (!leave) {
            TablePre.open();
            TablePre.first();
            return false;  // TableVali stays open with the unsaved rows, still marked changed
        }
    } else if (!folderUnwritable_) {
        report(vali);
    }
    TableVali.close();
    TableSor.close();  // never read
    return true;
}

void LocalTables::closeAll() {
    // The validated cards are the only file a later run needs; the others are written quietly
    // (no message after the main window has gone).
    if (TableVali.isOpen()) {
        const FileResult vali = writeValidated();
        reportValidated(vali, false);
        TableVali.close();
    }
    for (Table* t : {&TableOrd, &TableGanha, &TableGanhaRel, &TableRod, &TablePre, &TableSor, &TableDezRes}) {
        if (t->isOpen()) t->close();
    }
}

bool LocalTables::saveValidated() {
    FileResult r = writeValidated();
    reportValidated(r, true);
    return r.ok;
}

bool LocalTables::clearValidated() {
    TableVali.deleteAll();
    FileResult r = writeValidated(false);
    reportValidated(r, true);
    return r.ok;
}

}  // namespace qv
