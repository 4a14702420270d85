#include "ValidatedFile.h"

#include <QDir>
#include <QHash>
#include <QStringList>

namespace qv {

namespace {

const char* const kBatchFields[3] = {"Lote", "Lan", "Regional"};

// Calls `f(recNo, card)` for every row of a validated-cards table whose card number is one of
// the base's (rows without one are the bad-row rules' business).
template <class F>
void forEachCard(const Table& t, F f) {
    const int numero = t.fieldIndex("Numero");
    if (!t.isOpen() || numero < 0) return;
    int n = 0;
    for (int r = 1, rows = t.recordCount(); r <= rows; ++r)
        if (t.integerAt(r, numero, &n) && n >= 1 && n <= ValidatedFile::kLastCard) f(r, n);
}

// Rows of a validated-cards file that cannot stand: a card number missing, outside the base or
// listed again (the first occurrence stays), or a value that is not a number. Their positions,
// ascending, and why (the first ten named).
struct BadRows {
    QVector<int> recNos;
    QStringList reasons;
};

BadRows findBadRows(const Table& t) {
    BadRows bad;
    QHash<int, QString> badValue;  // by row: the first value that did not fit its field
    for (const Table::BadValue& b : t.badValues())
        if (!badValue.contains(b.recNo)) badValue.insert(b.recNo, QString("%1 \"%2\"").arg(b.field, b.text));
    const int numero = t.fieldIndex("Numero");
    std::vector<char> seen(ValidatedFile::kLastCard + 1, 0);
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
        else if (n < 1 || n > ValidatedFile::kLastCard)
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

// Deletes the rows that cannot stand, in one pass, a copy of the original file kept aside first
// (the file itself is then replaced whole by the repaired rows, so it is at every moment either
// the original or the repaired file). Returns the message naming them; empty when every row stands.
QString dropBadRows(Table& t) {
    const BadRows bad = findBadRows(t);
    if (bad.recNos.isEmpty()) return {};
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
        text += QString("\nNão foi possível guardar uma cópia do arquivo original: %1.").arg(copyProblem);
    return text;
}

// The fields a validated-cards table must have; empty when they are there.
QString fieldsProblem(const Table& t) {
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

QString cardsText(int n) {
    return n == 1 ? QStringLiteral("A cartela validada continua validada")
                  : QStringLiteral("As %1 cartelas validadas continuam validadas").arg(n);
}

// What the operator learns when the program ends with cards that could not be written.
QString lostText(int n) {
    return n == 1 ? QStringLiteral(
                        "A cartela validada na memória não foi gravada e se perde com o fim do programa.")
                  : QStringLiteral(
                        "As %1 cartelas validadas na memória não foram gravadas e se perdem com o fim do "
                        "programa.")
                        .arg(n);
}

}  // namespace

// What the file must still be just before it is replaced.
struct ValidatedFile::Expected {
    enum { Missing, Bytes, Stamp } kind = Missing;
    QByteArray bytes;
    FileStamp stamp;

    bool holds(const QString& path) const {
        switch (kind) {
            case Missing:
                return !stampOf(path).exists;
            case Bytes:
                return fileHolds(path, bytes);
            case Stamp:
                return stampOf(path) == stamp;
        }
        return false;
    }
};

// The one message of a synchronisation, put together as it goes.
struct ValidatedFile::Report {
    QStringList lines;
    QString caption;
    int captionRank = 0;
    bool news = false;
    QString reason;

    void add(const QString& text, bool isNews, const char* captionText, int rank) {
        lines << text;
        news = news || isNews;
        if (rank > captionRank) {
            captionRank = rank;
            caption = captionText;
        }
    }
    void problem(const QString& why, bool isNews) {
        if (reason.isEmpty()) reason = why;
        add(why, isNews, "Erro de arquivo", 1);
    }
    void unreadable(const QString& why, bool isNews) {
        if (reason.isEmpty()) reason = why;
        add(why, isNews, "Arquivo ilegível", 3);
    }
    void badRows(const QString& text) { add(text, true, "Arquivo com linhas inválidas", 2); }
    Outcome done(bool saved) const { return Outcome{saved, news, lines.join(u'\n'), caption, reason}; }
};

ValidatedFile::ValidatedFile(Table& table, DialogService* dialogs, Notices& notices)
    : table_(table), dialogs_(dialogs), notices_(notices), base_(kLastCard + 1) {}

void ValidatedFile::defineFields(Table& t) {
    t.clearFields();
    t.addField("Numero", FieldType::Integer);
    for (const char* f : kBatchFields) t.addField(f, FieldType::Integer);
}

QString ValidatedFile::readSubject() { return QStringLiteral("Validadas.cds/read"); }
QString ValidatedFile::writeSubject() { return QStringLiteral("Validadas.cds/write"); }

bool ValidatedFile::Card::sameBatch(const Card& o) const {
    if (present != o.present) return false;
    for (int k = 0; k < 3; ++k)
        if ((present & (1 << k)) && batch[k] != o.batch[k]) return false;
    return true;
}

void ValidatedFile::readCards(const Table& t, Cards& cards) {
    cards.assign(kLastCard + 1, Card{});  // in place: the same memory at every synchronisation
    int fields[3];
    for (int k = 0; k < 3; ++k) fields[k] = t.fieldIndex(kBatchFields[k]);
    forEachCard(t, [&](int row, int n) {
        Card& c = cards[size_t(n)];
        c.listed = true;
        for (int k = 0; k < 3; ++k)
            if (t.integerAt(row, fields[k], &c.batch[k])) c.present |= quint8(1 << k);
    });
}

bool ValidatedFile::merge(Table& disk) const {
    const Cards& onDisk = diskCards_;
    const Cards& mem = memCards_;
    auto setBatch = [&](const Card& c) {
        for (int k = 0; k < 3; ++k)
            disk.setValue(kBatchFields[k], (c.present & (1 << k)) ? QVariant(c.batch[k]) : QVariant());
    };
    QVector<int> gone;
    std::vector<std::pair<int, int>> batchBack;  // row, card: the operator's batch numbers stand
    forEachCard(disk, [&](int row, int n) {
        const Card& b = base_[size_t(n)];
        const Card& m = mem[size_t(n)];
        if (b.listed && !m.listed)
            gone << row;
        else if (b.listed && m.listed && onDisk[size_t(n)].sameBatch(b) && !m.sameBatch(b))
            batchBack.push_back({row, n});
    });
    for (const auto& [row, n] : batchBack) {
        disk.setRecNo(row);
        disk.edit();
        setBatch(mem[size_t(n)]);
        disk.post();
    }
    disk.deleteRows(gone);
    // Additions appended, then put in order once when the rows are taken.
    disk.setIndexFieldNames(QString());
    bool added = false;
    for (int n = 1; n <= kLastCard; ++n) {
        if (!mem[size_t(n)].listed || base_[size_t(n)].listed || onDisk[size_t(n)].listed) continue;
        disk.insert();
        disk.setValue("Numero", n);
        setBatch(mem[size_t(n)]);
        disk.post();
        added = true;
    }
    return added || !gone.isEmpty() || !batchBack.empty();
}

FileResult ValidatedFile::write(const Expected& expected, bool* changedMeanwhile) {
    const QString path = table_.resolvedPath();
    QString problem;
    const QByteArray bytes = table_.fileBytes(&problem);
    if (!problem.isEmpty()) return FileResult{false, cannotWriteText(path, problem), problem};
    const FileResult r = writeWholeFile(path, bytes, [&] {
        *changedMeanwhile = !expected.holds(path);
        return !*changedMeanwhile;
    });
    if (!r) return r;
    table_.markSaved();
    // The file holds the cards in memory now: whatever could not be read or written there is over.
    notices_.ended(readSubject());
    notices_.ended(writeSubject());
    readCards(table_, base_);
    baseBytes_ = bytes;
    baseKnown_ = true;
    unsaved_ = false;
    return r;
}

void ValidatedFile::start() {
    defineFields(table_);
    table_.createDataSet();
    base_.assign(kLastCard + 1, Card{});
    baseKnown_ = false;
    unsaved_ = false;
    // Nothing there: the table starts empty, and its file is written at the first synchronisation.
    if (!stampOf(table_.resolvedPath()).exists) return;
    tell(synchronise());
}

ValidatedFile::Outcome ValidatedFile::synchronise(Mode mode) {
    Report report;
    const QString path = table_.resolvedPath();
    bool clearing = mode == Mode::Clear;
    bool setAside = false;  // an unreadable file was copied aside in this synchronisation
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        Expected expected;
        bool needWrite = false;
        QString unreadable;  // why the file is no table of validated cards
        FileContent now;
        if (!clearing && baseKnown_ && fileHolds(path, baseBytes_)) {
            // Rule 1, seen without reading the file into memory.
            if (!unsaved_ && !table_.isModified()) return report.done(true);
            expected.kind = Expected::Bytes;
            expected.bytes = baseBytes_;
            needWrite = true;
        } else {
            now = readWholeFile(path);
            switch (now.status) {
                case FileContent::NotRegular: {
                    // Rule 5: neither read nor written over, whatever it points to.
                    unsaved_ = true;
                    const QString why = QString("O arquivo \"%1\" não pode ser lido nem gravado: %2.")
                                            .arg(QDir::toNativeSeparators(path), now.cause);
                    report.unreadable(why, notices_.tell(readSubject(), why));
                    report.lines
                        << "Ele fica como está; para que as cartelas validadas sejam guardadas, apague-o "
                           "ou ponha um arquivo comum no lugar dele.";
                    const int n = table_.recordCount();
                    if (n > 0) report.lines << cardsText(n) + ", mas só na memória.";
                    return report.done(false);
                }
                case FileContent::Missing:
                    // Rule 2.
                    notices_.ended(readSubject());
                    needWrite = true;
                    break;
                case FileContent::Unreadable:
                    unreadable = now.error;
                    break;
                case FileContent::Read: {
                    // The rows are read apart from the grids: a file of a million bad rows is
                    // repaired before any grid sees a row of it.
                    Table disk(table_.fileName());
                    disk.setIndexFieldNames("Numero");
                    disk.setBadValuesMarked(true);  // a bad batch number costs its row, not the file
                    const FileResult opened = disk.openFrom(now.bytes);
                    unreadable = opened ? fieldsProblem(disk) : opened.error;
                    if (!unreadable.isEmpty()) break;
                    // Rule 3.
                    notices_.ended(readSubject());
                    const QString dropped = dropBadRows(disk);
                    if (!dropped.isEmpty()) report.badRows(dropped);
                    readCards(disk, diskCards_);
                    if (clearing) base_ = diskCards_;
                    readCards(table_, memCards_);
                    needWrite = merge(disk) || !dropped.isEmpty();
                    table_.takeRowsFrom(disk);
                    base_.swap(diskCards_);
                    baseBytes_ = now.bytes;
                    baseKnown_ = true;
                    expected.kind = Expected::Bytes;
                    expected.bytes = now.bytes;
                    break;
                }
            }
        }
        clearing = false;
        if (!unreadable.isEmpty()) {
            // Rule 4: never written over before a copy is kept.
            const bool isNews = notices_.tell(readSubject(), unreadable);
            const bool alreadyAside = asideStamp_.exists && stampOf(path) == asideStamp_;
            if (!alreadyAside) {
                QString why;
                const QString keptAs = copyAside(path, &why);
                if (keptAs.isEmpty()) {
                    unsaved_ = true;
                    report.unreadable(unreadable, isNews);
                    report.lines << QString(
                                        "Não foi possível guardar uma cópia dele (%1), e ele fica como está.")
                                        .arg(why);
                    const int n = table_.recordCount();
                    report.lines << (n > 0 ? cardsText(n) + ", mas só na memória."
                                           : QString("A tabela de cartelas validadas fica vazia."));
                    return report.done(false);
                }
                asideStamp_ = stampOf(path);
                report.unreadable(unreadable, isNews);
                report.lines << QString("O arquivo foi guardado como \"%1\".").arg(keptAs);
                setAside = true;
            }
            base_.assign(kLastCard + 1, Card{});
            baseBytes_ = now.bytes;
            baseKnown_ = now.status == FileContent::Read;
            expected.kind = Expected::Stamp;
            expected.stamp = asideStamp_;
            needWrite = true;
        }
        if (!needWrite) {
            unsaved_ = false;  // the merge left the file as it is: it holds the cards in memory
            return report.done(true);
        }
        bool changedMeanwhile = false;
        const FileResult written = write(expected, &changedMeanwhile);
        if (written) {
            if (setAside) {
                const int n = table_.recordCount();
                report.lines << (n > 0 ? cardsText(n) + " e foram gravadas no lugar dele."
                                       : QString("Nenhuma cartela está validada; uma tabela vazia foi "
                                                 "gravada no lugar dele."));
            }
            return report.done(true);
        }
        if (changedMeanwhile) continue;
        unsaved_ = true;
        const bool isNews = notices_.tell(writeSubject(), written.cause);
        if (setAside) {
            const int n = table_.recordCount();
            report.problem(
                n > 0 ? cardsText(n) + ", mas não puderam ser gravadas no lugar dele: " + written.cause + "."
                      : "Uma tabela vazia não pôde ser gravada no lugar dele: " + written.cause + ".",
                isNews);
        } else {
            report.problem(written.error, isNews);
            report.lines << (mode == Mode::Last
                                 ? lostText(table_.recordCount())
                                 : QString("As cartelas validadas continuam na memória e serão "
                                           "gravadas assim que for possível."));
        }
        return report.done(false);
    }
    // Another program keeps writing the file: its changes are in memory, to be written next time.
    unsaved_ = true;
    const QString why =
        QString("O arquivo \"%1\" foi alterado por outro programa a cada tentativa de gravá-lo (%2 vezes).")
            .arg(QDir::toNativeSeparators(path))
            .arg(kAttempts);
    report.problem(why, notices_.tell(writeSubject(), why));
    report.lines << (mode == Mode::Last
                         ? lostText(table_.recordCount())
                         : QString("As cartelas validadas, com as alterações dele, continuam na "
                                   "memória e serão gravadas na próxima vez."));
    return report.done(false);
}

void ValidatedFile::tell(const Outcome& outcome) {
    if (outcome.news && dialogs_) dialogs_->information(outcome.text, outcome.caption);
}

}  // namespace qv
