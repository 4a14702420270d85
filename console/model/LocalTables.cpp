#include "LocalTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <algorithm>

#include "FileRows.h"
#include "TableFile.h"

namespace qv {

namespace {

const char* const kFileErrorCaption = "Erro de arquivo";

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

// `one` for a single winning card, else `many` with the count.
QString winnersText(int rows, const char* one, const char* many) {
    return rows == 1 ? QString::fromUtf8(one) : QString::fromUtf8(many).arg(rows);
}

QString notWrittenByTheProgramText(const QString& path) {
    return QStringLiteral(
               "O arquivo \"%1\" não é o que o sistema gravou por último: outro programa o alterou.")
        .arg(shownPath(path));
}

}  // namespace

LocalTables::LocalTables(DialogService* dialogs, FileSystem& files)
    : files_(files), dialogs_(dialogs), validated_(TableVali, dialogs, notices_, files) {
    TableVali.setIndexFieldNames("Numero");
    // The balls drawn stay in the order they were marked (a draw may run past midnight,
    // when ordering by the time of day would put the later balls first).
    TableOrd.setIndexFieldNames(QString());
    TableGanha.setIndexFieldNames("Pedras;Tipo;Numero");
    // A ball may record a hundred thousand winners: none waits for the rows before it to move.
    TableGanha.reserveRows(kMostWinnerRows);
    // The draw's winners are the rows the winner check recorded: writeWinners writes them, remembering
    // what it wrote, and nothing reads the file back into them.
    TableGanha.setReadOnly(true);
    TableGanhaRel.setIndexFieldNames("Pedras;Tipo;Numero");
    // The winners file of a draw can pass the common cap: read whatever size a draw gives it.
    TableGanhaRel.setFileSizeCap(std::max(kMaxTableFileBytes, winnersFileCap()));
    TableGanhaRel.setReadOnly(true);  // the report only reads the winners: it never writes them back
    // A winners file with a row no winner check could record is no draw's own.
    TableGanhaRel.setRowRule(WinnersTable::rowRule());
    TableRod.setIndexFieldNames("PremioRod");
    TableSor.setIndexFieldNames("decres");
    TableDezRes.setIndexFieldNames("Ordem");
    TableCart.setIndexFieldNames("Numero");
    defineCart(TableCart);
}

LocalTables::~LocalTables() = default;

void LocalTables::defineVali(Table& t) { ValidatedFile::defineFields(t); }

void LocalTables::defineOrd(Table& t) {
    t.clearFields();
    t.addField("Hora", FieldType::Text, 10);
    t.addField("Dezena", FieldType::Text, 2);
}

QVector<FieldDef> LocalTables::ganhaFields() {
    return {{"Numero", FieldType::Integer}, {"Chance", FieldType::Text, 1}, {"Tipo", FieldType::Text, 14},
            {"Pedras", FieldType::Integer}, {"Pedra", FieldType::Integer},  {"PedraDec", FieldType::Integer},
            {"Lote", FieldType::Integer},   {"Lan", FieldType::Integer},    {"Regional", FieldType::Integer}};
}

void LocalTables::defineGanha(Table& t) {
    t.clearFields();
    for (const FieldDef& f : ganhaFields()) t.addField(f.name, f.type, f.size);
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
    if (!r.ok && dialogs_) dialogs_->information(r.error, kFileErrorCaption);
}

void LocalTables::reportWrite(const Table& t, const FileResult& r) {
    const QString subject = t.fileName().toLower() + "/write";
    if (r.ok)
        notices_.ended(subject);
    else if (notices_.tell(subject, r.cause))
        report(r);
}

void LocalTables::prepareWorkingFolder() {
    leftoversKept_.clear();
    leftoversLeft_.clear();
    removeLeftoverNewFiles(QDir::currentPath(), files_, &leftoversKept_, &leftoversLeft_);
}

void LocalTables::takeInLeftovers() {
    if (leftoversKept_.isEmpty() && leftoversLeft_.isEmpty()) return;
    const QString vali = QFileInfo(TableVali.resolvedPath()).fileName();
    auto isVali = [&](const QString& name, const QString& suffix) {
        return QFileInfo(name).fileName().startsWith(vali + suffix, Qt::CaseInsensitive);
    };
    // A version of the validated cards that is a table is another program's edit, or cards typed
    // before a stop: what only it holds joins the cards.
    int added = 0, versions = 0;
    QVector<std::pair<QString, FileStamp>> merged;  // left where they were: gone once written
    for (const QString& kept : leftoversKept_) {
        if (!isVali(kept, ".ilegivel-")) continue;
        const int n = validated_.addCardsOf(kept);
        added += std::max(0, n);
        versions += n > 0;
    }
    for (const QString& left : leftoversLeft_) {
        if (!isVali(left, ".novo-")) continue;
        const FileStamp stamp = stampOf(left, files_);
        const int n = validated_.addCardsOf(left);
        if (n < 0) continue;
        added += n;
        versions += n > 0;
        merged.push_back({left, stamp});
    }
    QStringList lines;
    if (!leftoversKept_.isEmpty()) {
        QStringList shown;
        for (const QString& kept : leftoversKept_) shown << shownPath(kept);
        lines << (shown.size() == 1
                      ? QString(
                            "Havia na pasta de trabalho uma versão de arquivo de tabela diferente da que "
                            "está em uso, deixada por uma gravação que não terminou ou que outro programa "
                            "ainda fazia. Nada foi apagado: ela foi guardada como \"%1\".")
                      : QString("Havia na pasta de trabalho %1 versões de arquivos de tabela diferentes das "
                                "que estão em uso, deixadas por gravações que não terminaram ou que outro "
                                "programa ainda fazia. Nada foi apagado: elas foram guardadas como \"%2\".")
                            .arg(shown.size()))
                     .arg(shown.join("\", \""));
    }
    bool saved = true;
    if (added > 0) {
        const ValidatedFile::Outcome out = validated_.synchronise();
        validated_.tell(out);
        saved = out.saved;
    }
    for (const QString& left : leftoversLeft_) {
        const QString owner = leftoverOwner(left);
        // Past the bound of copies, the cause; else a move the folder refused.
        const QString why = keptAsideCount(owner, files_) >= kMaxKeptAside
                                ? QString(" (%1)").arg(keptAsideBoundCause(owner))
                                : QString();
        const auto m =
            std::find_if(merged.begin(), merged.end(), [&](const auto& e) { return e.first == left; });
        // Everything it holds is on file now: kept, it would only be added again at every start.
        if (m != merged.end() && saved && stampOf(left, files_) == m->second &&
            files_.unlink(QFile::encodeName(left)) == 0) {
            lines << QString(
                         "A versão \"%1\" não pôde ser guardada à parte%2; tudo o que ela tinha está agora "
                         "no arquivo \"%3\", e ela foi apagada.")
                         .arg(shownPath(left), why, shownPath(TableVali.resolvedPath()));
        } else {
            lines << QString("A versão \"%1\" não pôde ser guardada à parte%2 e fica na pasta como está.")
                         .arg(shownPath(left), why);
        }
    }
    if (added > 0)
        lines << QString(
                     "As cartelas e os números de lote que só estavam %1 foram juntados às "
                     "cartelas validadas, e nenhuma cartela foi retirada.")
                     .arg(versions == 1 ? "nessa versão" : "nessas versões");
    leftoversKept_.clear();
    leftoversLeft_.clear();
    if (dialogs_) dialogs_->information(lines.join(u'\n'), kFileErrorCaption);
}

void LocalTables::prepareDezRes() {
    deleteTableFile(TableDezRes.fileName(), files_);
    TableDezRes.clearFields();
    TableDezRes.addField("Ordem", FieldType::Integer);
    TableDezRes.addField("Numero", FieldType::Integer);
    TableDezRes.createDataSet();
    // Nothing reads this file: its failure matters only as the first sign of a folder that cannot
    // be written, said once here instead of once per file.
    if (!TableDezRes.close()) {
        const QString cause = folderWriteProblem(QDir::currentPath(), files_);
        if (!cause.isEmpty()) {
            // Told for the files it is about: the same cause is not told again for them.
            notices_.tell(ValidatedFile::writeSubject(), cause);
            notices_.tell(TablePre.fileName().toLower() + "/write", cause);
            if (dialogs_)
                dialogs_->information(
                    QString("Não é possível gravar na pasta de trabalho \"%1\": %2.\nO sistema "
                            "funciona, mas as cartelas validadas não serão guardadas.")
                        .arg(QDir::toNativeSeparators(QDir::currentPath()), cause),
                    "Pasta sem gravação");
        }
    }
    if (!TableDezRes.open()) TableDezRes.createDataSet();
}

void LocalTables::preparePre() {
    // A settings file that cannot be read, or lacks CFundo, is replaced by the defaults.
    if (tableFileExists(TablePre.fileName(), files_)) {
        if (!TablePre.open()) {
            deleteTableFile(TablePre.fileName(), files_);
        } else {
            TablePre.close();
        }
    }
    if (tableFileExists(TablePre.fileName(), files_)) {
        bool ok = false;
        if (TablePre.open()) {
            TablePre.first();
            ok = TablePre.fieldIndex("CFundo") >= 0 && TablePre.recordCount() > 0;
            TablePre.close();
        }
        if (!ok) deleteTableFile(TablePre.fileName(), files_);
    }
    if (!tableFileExists(TablePre.fileName(), files_)) {
        createDefaultSettings(TablePre);
        reportWrite(TablePre, TablePre.close());
    }
    if (!TablePre.open()) {
        // Could not even read back what was just written (a full disk): keep the defaults in memory.
        createDefaultSettings(TablePre);
    }
    TablePre.first();
}

void LocalTables::prepareSor() {
    deleteTableFile("sorteadas.cds", files_);
    defineSor(TableSor);
    TableSor.createDataSet();
}

void LocalTables::prepareVali() {
    validated_.start();
    TableVali.addUniqueIndex("c:Validadas", "Numero");
    takeInLeftovers();
}

void LocalTables::prepareRod() {
    deleteTableFile(TableRod.fileName(), files_);
    defineRod(TableRod);
    TableRod.createDataSet();
    TableRod.close();  // no later run reads it: a failure costs nothing
    if (!TableRod.open()) {
        defineRod(TableRod);
        TableRod.createDataSet();
    }
}

int LocalTables::activationBatchCount() {
    if (!TableVali.isOpen()) return 0;
    validated_.tell(validated_.synchronise());
    const int lote = TableVali.fieldIndex("Lote");
    int count = 0, value = 0;
    for (int r = 1, rows = TableVali.recordCount(); r <= rows; ++r)
        count += TableVali.integerAt(r, lote, &value) && value > 0;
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
    const bool written = writeWinners(WinnersAt::DrawOpening);
    TableGanha.closeWithoutWriting();
    // Another program's file that could not be kept aside stays as it is.
    const QString path = TableGanha.resolvedPath();
    if (written || !stampOf(path, files_).regular || winnersWritten_.holds(path, files_))
        deleteTableFile("Ganhadoras.cds", files_);
    winnersWritten_.forget();
    defineGanha(TableGanha);
    TableGanha.createDataSet();
}

void LocalTables::drawRestart() {
    recreateOrd();
    if (TableGanha.isOpen()) TableGanha.deleteAll();
}

void LocalTables::winnerCheckRecreateSor() {
    TableSor.close();
    deleteTableFile("c:sorteadas.cds", files_);
    defineSor(TableSor);
    TableSor.createDataSet();
}

void LocalTables::drawEnd() {
    TableSor.close();
    deleteTableFile("sorteadas.cds", files_);
}

qint64 LocalTables::winnersFileCap() { return largestDataPacket(ganhaFields(), kMostWinnerRows); }

FileResult LocalTables::winnersFileFits() const {
    const QString path = TableGanhaRel.resolvedPath();
    const FileStamp stamp = stampOf(path, files_);
    if (!stamp.regular) return {};  // what is missing or not a file is told by the table that reads it
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    auto refuse = [&](const QString& cause) { return FileResult{false, cannotReadText(path, cause), cause}; };
    // Told before the file is read: its rows would take the memory of more winners than exist.
    if (const qint64 cap = winnersFileCap(); stamp.size > cap)
        return refuse(QStringLiteral("passa de %1 MB, mais do que um sorteio pode gravar").arg(cap >> 20));
    // A row of the widest values takes a few hundred bytes: far more without markup is no winners file.
    constexpr qint64 kLongestStretch = 64 * 1024;
    const std::shared_ptr<RowRule> rule = WinnersTable::rowRule();
    const FileLook look = lookThroughTableFile(path, kMostWinnerRows, kLongestStretch, files_, rule.get());
    if (!look.problem.isEmpty()) return refuse(look.problem);
    if (look.rows > kMostWinnerRows)
        return refuse(
            QStringLiteral("tem mais de %1 linhas, mais do que um sorteio pode gravar (%2 cartelas, "
                           "cada uma nas duas chances e nos 9 prêmios)")
                .arg(brazil.toString(kMostWinnerRows), brazil.toString(ValidatedFile::kLastCard)));
    return {};
}

bool LocalTables::writeWinners(WinnersAt at) {
    if (!TableGanha.isOpen()) return true;
    const QString path = TableGanha.resolvedPath();
    const FileStamp before = stampOf(path, files_);
    // Whatever another program put there, a valid table of winners included, is no draw's own.
    const bool other = before.exists && !winnersWritten_.holds(path, files_);
    if (before.exists && !other && !TableGanha.isModified()) return true;
    const bool keepAside = other && before.regular;  // a folder, a FIFO or a link is refused by the write
    // Never read: what it holds makes no difference, and a look through it would cost as much as the
    // file is big.
    QString what = keepAside ? notWrittenByTheProgramText(path) : QString();

    const int rows = TableGanha.recordCount();
    QString problem;
    const QByteArray bytes = TableGanha.fileBytes(&problem);
    ReplaceResult written(FileResult{false, cannotWriteText(path, problem), problem});
    if (problem.isEmpty()) {
        ReplaceCheck check;
        // Whatever is there when it is replaced goes aside, not away.
        check.keepReplaced = keepAside;
        // The program's own file that another program replaced while this one was written goes
        // aside as well (its rename changed only the status time of the program's own).
        check.isExpected = [&](const QString& file) {
            return file == path || keepAside || winnersWritten_.heldAsMoved(file, files_);
        };
        check.isAcceptedTable = [](const QByteArray&) { return false; };
        written = replaceWholeFile(path, bytes, check, files_);
    }
    if (!written) {
        if (!keepAside && at != WinnersAt::Report) {
            reportWrite(TableGanha, written);  // once while its cause lasts
            return false;
        }
        QString text = what.isEmpty() ? written.error : what + u'\n' + written.error;
        const QString inMemory = winnersText(rows, "A cartela premiada do sorteio continua na memória.",
                                             "As %1 cartelas premiadas do sorteio continuam na memória.");
        if (at == WinnersAt::Report)
            text += QStringLiteral("\nO relatório não foi mostrado. ") + inMemory;
        else if (at == WinnersAt::Ending)
            // Once the program ends, memory holds them no longer.
            text += u'\n' + winnersText(rows, "A cartela premiada do sorteio não foi gravada.",
                                        "As %1 cartelas premiadas do sorteio não foram gravadas.");
        else if (at == WinnersAt::Elsewhere)
            text += u'\n' + inMemory;
        if (dialogs_) dialogs_->information(text, kFileErrorCaption);
        return false;
    }
    winnersWritten_.wrote(written.written, bytes);
    TableGanha.markSaved();
    notices_.ended(TableGanha.fileName().toLower() + "/write");
    if (written.keptAs.isEmpty()) return true;

    // Told once: the file there now is the program's own.
    if (what.isEmpty()) what = notWrittenByTheProgramText(path);
    const QString kept = shownPath(written.keptAs);
    QString line;
    if (at == WinnersAt::DrawOpening)
        line = QStringLiteral("Ele foi guardado como \"%1\".").arg(kept);
    else if (rows == 0)
        line = QStringLiteral(
                   "Ele foi guardado como \"%1\"; o sorteio ainda não tem cartela premiada, e "
                   "uma tabela vazia foi gravada no lugar dele.")
                   .arg(kept);
    else
        line = QStringLiteral("Ele foi guardado como \"%1\", e %2 no lugar dele.")
                   .arg(kept, winnersText(rows,
                                          "a cartela premiada do sorteio, que continua na memória, foi "
                                          "gravada",
                                          "as %1 cartelas premiadas do sorteio, que continuam na memória, "
                                          "foram gravadas"));
    if (dialogs_) dialogs_->information(what + u'\n' + line, "Arquivo alterado");
    return true;
}

bool LocalTables::reportOpen() {
    if (TableGanha.isOpen()) {
        if (!writeWinners(WinnersAt::Report)) return false;
        // Closed and opened again on its own rows, the draw's: the file is never read back into them.
        if (FileResult r = TableGanha.reopenOnHeldRows(); !r) {
            report(r);
            return false;
        }
        // The report lists the same rows, shared rather than copied.
        if (FileResult r = TableGanhaRel.openOnRowsOf(TableGanha); !r) {
            report(r);
            return false;
        }
        return true;
    }
    // No draw in this run: the report reads the file, refusing one that is not a draw's before it is read.
    if (FileResult fits = winnersFileFits(); !fits) {
        report(fits);
        return false;
    }
    if (FileResult r = TableGanhaRel.open(); !r) {
        report(r);
        return false;
    }
    return true;
}

void LocalTables::reportClose() { TableGanhaRel.close(); }

bool LocalTables::leaving() {
    reportWrite(TablePre, TablePre.close());
    // A failed write loses what only memory holds: changes, or every card when the file is gone.
    const bool cardsAtStake = TableVali.isModified() || TableVali.recordCount() > 0;
    const ValidatedFile::Outcome vali =
        TableVali.isOpen() ? validated_.synchronise() : ValidatedFile::Outcome{};
    if (!vali.saved && cardsAtStake) {
        // Ending now would lose validated cards that only live in memory.
        const bool leave =
            dialogs_ &&
            dialogs_->question(vali.reason +
                                   "\nAs cartelas validadas que não foram gravadas serão perdidas se o "
                                   "sistema for encerrado agora. Quer sair assim mesmo?",
                               "Sair do sistema", false);
        if (!leave) {
            TablePre.open();
            TablePre.first();
            return false;  // TableVali stays open with the unsaved rows, still marked changed
        }
    } else {
        validated_.tell(vali);
    }
    TableVali.closeWithoutWriting();  // synchronised above
    TableSor.close();                 // never read
    return true;
}

void LocalTables::closeAll() {
    if (TableVali.isOpen()) {
        // Only cards in memory are worth a word now: an empty table that could not be written costs nothing.
        const bool cardsAtStake = TableVali.isModified() || TableVali.recordCount() > 0;
        const ValidatedFile::Outcome vali = validated_.synchronise(ValidatedFile::Mode::Last);
        if (vali.saved || cardsAtStake) validated_.tell(vali);
        TableVali.closeWithoutWriting();
    }
    // The winners and the settings are told when they cannot be written; the files no later run
    // reads are closed quietly. A winners file another program changed since it was written is kept
    // aside rather than written over unseen; when it cannot be kept, it stays as it is.
    writeWinners(WinnersAt::Ending);
    TableGanha.closeWithoutWriting();
    if (TablePre.isOpen()) reportWrite(TablePre, TablePre.close());
    for (Table* t : {&TableOrd, &TableGanhaRel, &TableRod, &TableSor, &TableDezRes}) {
        if (t->isOpen()) t->close();
    }
}

bool LocalTables::rejoinWorkingFolder() {
    if (!qv::rejoinWorkingFolder(files_)) return false;
    // The file there, if any, is no successor of the last one the program saw.
    if (TableVali.isOpen()) {
        validated_.folderMadeAgain();
        validated_.tell(validated_.synchronise());
    }
    // Each written when missing, as leaving would write it: a program killed later leaves them all.
    writeWinners(WinnersAt::Elsewhere);
    if (TablePre.isOpen()) reportWrite(TablePre, TablePre.save());
    for (Table* t : {&TableOrd, &TableRod, &TableSor, &TableDezRes})
        if (t->isOpen()) t->save();
    return true;
}

bool LocalTables::saveValidated() {
    const ValidatedFile::Outcome r = validated_.synchronise();
    validated_.tell(r);
    return r.saved;
}

bool LocalTables::clearValidated() {
    TableVali.deleteAll();
    const ValidatedFile::Outcome r = validated_.synchronise(ValidatedFile::Mode::Clear);
    validated_.tell(r);
    return r.saved;
}

}  // namespace qv
