#include "LocalTables.h"

#include <QSet>

namespace qv {

namespace {

const char* const kFileErrorCaption = "Erro de arquivo";

// A validated-cards file must name each card once, within the card numbers of the base.
// Rows of a validated-cards file that cannot stand: a card number missing, outside the base,
// or listed again (the first occurrence stays). Returns their positions, last first, and why.
struct BadRows {
    QVector<int> recNos;  // descending, so deleting one keeps the others' positions
    QStringList reasons;
};

BadRows findBadValidatedRows(Table& t) {
    BadRows bad;
    QSet<int> seen;
    for (t.first(); !t.eof(); t.next()) {
        QString reason;
        if (t.isNull("Numero")) {
            reason = "uma linha sem número de cartela";
        } else {
            const int n = t.asInteger("Numero");
            if (n < 1 || n > 99999)
                reason = QString("cartela %1 fora de 1 a 99999").arg(n);
            else if (seen.contains(n))
                reason = QString("cartela %1 repetida").arg(n);
            seen.insert(n);
        }
        if (reason.isEmpty()) continue;
        bad.recNos.prepend(t.recNo());
        if (bad.reasons.size() < 10) bad.reasons << reason;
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

LocalTables::LocalTables(DialogService* dialogs) : dialogs_(dialogs) {
    TableVali.setIndexFieldNames("Numero");
    // The balls drawn stay in the order they were marked (a draw may run past midnight,
    // when ordering by the time of day would put the later balls first).
    TableOrd.setIndexFieldNames(QString());
    TableGanha.setIndexFieldNames("Pedras;Tipo;Numero");
    TableGanhaRel.setIndexFieldNames("Pedras;Tipo;Numero");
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

void LocalTables::openOrRecover(Table& t, void (*define)(Table&)) {
    FileResult r = t.open();
    QString problem = r.ok ? QString() : r.error;
    if (r.ok && &t == &TableVali) {
        for (const char* f : {"Numero", "Lote", "Lan", "Regional"}) {
            const int i = t.fieldIndex(f);
            if (i < 0) {
                problem = QString("O arquivo \"%1\" não tem o campo %2.").arg(t.fileName(), f);
                break;
            }
            // A card number held as text would order "10" before "9" and let "042" and "42"
            // stand as two cards.
            if (t.fields()[i].type != FieldType::Integer) {
                problem =
                    QString("No arquivo \"%1\", o campo %2 não é de números inteiros.").arg(t.fileName(), f);
                break;
            }
        }
        if (!problem.isEmpty()) {
            // Leave the file as it is on disk: closing an unchanged table writes nothing.
            t.close();
        } else {
            dropBadValidatedRows(t);
        }
    }
    if (problem.isEmpty()) {
        t.first();
        return;
    }
    QString keptAs = setAsideBrokenFile(t.fileName());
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
}

void LocalTables::dropBadValidatedRows(Table& t) {
    const BadRows bad = findBadValidatedRows(t);
    if (bad.recNos.isEmpty()) return;
    // The original stays on disk under another name; the good cards go on validated.
    const QString keptAs = setAsideBrokenFile(t.fileName());
    for (int recNo : bad.recNos) {
        t.setRecNo(recNo);
        t.deleteCurrent();
    }
    const FileResult saved = t.save();
    if (!dialogs_) return;
    QString text =
        QString(
            "O arquivo \"%1\" tinha linhas inválidas, deixadas de fora: %2.\nAs demais %3 cartelas "
            "continuam validadas.")
            .arg(t.fileName(), bad.reasons.join("; "))
            .arg(t.recordCount());
    if (!keptAs.isEmpty()) text += QString("\nO arquivo original foi guardado como \"%1\".").arg(keptAs);
    if (!saved) text += "\n" + saved.error;
    dialogs_->warning(text, "Arquivo com linhas inválidas");
}

void LocalTables::prepareDezRes() {
    deleteTableFile(TableDezRes.fileName());
    TableDezRes.clearFields();
    TableDezRes.addField("Ordem", FieldType::Integer);
    TableDezRes.addField("Numero", FieldType::Integer);
    TableDezRes.createDataSet();
    report(TableDezRes.close());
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
        report(TablePre.close());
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
    report(TableRod.close());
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
    FileResult saved = TableVali.save();
    if (!saved) {
        report(saved);
        return countInMemory();
    }
    TableVali.close();
    // The file may have been edited meanwhile: a card listed twice is left out by openOrRecover
    // like at start-up, rather than the unique index refusing the whole file.
    TableVali.deleteIndex("c:Validadas");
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
    report(TableOrd.close());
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
    report(TablePre.close());
    // A failed write loses what only memory holds: changes, or every card when the file is gone.
    const bool cardsAtStake = TableVali.isModified() || TableVali.recordCount() > 0;
    const FileResult vali = TableVali.close();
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
            TableVali.open();  // takes the unsaved rows again, still marked changed
            return false;
        }
    } else {
        report(vali);
    }
    report(TableSor.close());
    return true;
}

void LocalTables::closeAll() {
    for (Table* t : {&TableVali, &TableOrd, &TableGanha, &TableGanhaRel, &TableRod, &TablePre, &TableSor,
                     &TableDezRes}) {
        if (t->isOpen()) report(t->close());
    }
}

bool LocalTables::saveValidated() {
    FileResult r = TableVali.save();
    report(r);
    return r.ok;
}

}  // namespace qv
