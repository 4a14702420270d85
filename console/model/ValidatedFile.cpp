#include "ValidatedFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QStringList>
#include <optional>
#include <utility>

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

// The message naming the rows left out of the file at `path` (`left` rows stand).
QString badRowsText(const BadRows& bad, const QString& path, int left) {
    QString text = QString("O arquivo \"%1\" tinha linhas inválidas, deixadas de fora: %2.\n")
                       .arg(shownPath(path), bad.reasons.join("; "));
    text += left == 0   ? QString("Nenhuma outra cartela estava nele.")
            : left == 1 ? QString("A outra cartela dele continua validada.")
                        : QString("As outras %1 cartelas dele continuam validadas.").arg(left);
    return text;
}

// The fields a validated-cards table must have; empty when they are there.
QString fieldsProblem(const Table& t, const QString& path) {
    for (const char* f : {"Numero", "Lote", "Lan", "Regional"}) {
        const int i = t.fieldIndex(f);
        if (i < 0) return QString("O arquivo \"%1\" não tem o campo %2.").arg(shownPath(path), f);
        // A card number held as text would order "10" before "9" and let "042" and "42"
        // stand as two cards.
        if (t.fields()[i].type != FieldType::Integer)
            return QString("No arquivo \"%1\", o campo %2 não é de números inteiros.")
                .arg(shownPath(path), f);
    }
    return {};
}

// Reads `bytes` into `disk` as a validated-cards table (a bad batch number costs its row, not the
// file); empty when they are one, else why not.
QString openValidated(Table& disk, const QByteArray& bytes, const QString& path) {
    disk.setIndexFieldNames("Numero");
    disk.setBadValuesMarked(true);
    const FileResult opened = disk.openFrom(bytes);
    return opened ? fieldsProblem(disk, path) : cannotReadText(path, opened.cause);
}

// Why cards of the file at `path` were added to those in memory and none was taken away.
QString folderMadeAgainText(const QString& path) {
    return QString(
               "A pasta de trabalho \"%1\" foi apagada e criada de novo enquanto o sistema estava aberto. "
               "As cartelas do arquivo \"%2\" que estava nela foram juntadas às cartelas validadas na "
               "memória, e nenhuma delas foi retirada.")
        .arg(QDir::toNativeSeparators(QFileInfo(shownPath(path)).path()), shownPath(path));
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

// What the file must still be: just before it is replaced, and the file it replaced.
struct ValidatedFile::Expected {
    enum { Missing, Bytes, Stamp } kind = Missing;
    QByteArray bytes;
    FileStamp stamp;

    bool holds(const QString& file, FileSystem& fs) const {
        switch (kind) {
            case Missing:
                return !stampOf(file, fs).exists;
            case Bytes:
                return fileHolds(file, bytes, fs);
            case Stamp: {
                // Renaming changes a file's status time, not what it holds.
                const FileStamp now = stampOf(file, fs);
                return now.exists && now.regular && now.dev == stamp.dev && now.ino == stamp.ino &&
                       now.size == stamp.size && now.mtimeNs == stamp.mtimeNs;
            }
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
    void notRegular(const QString& why, bool isNews) {
        if (reason.isEmpty()) reason = why;
        add(why, isNews, "Arquivo inacessível", 3);
    }
    void badRows(const QString& text, bool isNews) { add(text, isNews, "Arquivo com linhas inválidas", 2); }
    Outcome done(bool saved) const { return Outcome{saved, news, lines.join(u'\n'), caption, reason}; }
};

ValidatedFile::ValidatedFile(Table& table, DialogService* dialogs, Notices& notices, FileSystem& fs)
    : table_(table), dialogs_(dialogs), notices_(notices), fs_(fs), base_(kLastCard + 1) {}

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

ReplaceResult ValidatedFile::write(const Expected& expected, bool keepReplaced) {
    const QString path = table_.resolvedPath();
    QString problem;
    const QByteArray bytes = table_.fileBytes(&problem);
    if (!problem.isEmpty()) return ReplaceResult(FileResult{false, cannotWriteText(path, problem), problem});
    ReplaceCheck check;
    check.isExpected = [&](const QString& file) { return expected.holds(file, fs_); };
    check.keepReplaced = keepReplaced;
    // Another program's file that is no table, or has rows that cannot stand, is kept aside as it
    // is before it goes: the next round takes in what it holds.
    check.isAcceptedTable = [&](const QByteArray& other) {
        Table disk(table_.fileName(), fs_);
        return openValidated(disk, other, path).isEmpty() && findBadRows(disk).recNos.isEmpty();
    };
    ReplaceResult r = replaceWholeFile(path, bytes, check, fs_);
    if (!r) return r;
    table_.markSaved();
    // What other programs' files handed back earlier held was merged before this write: it is on
    // the path now, and they go. The one this write handed back stays until the next write.
    for (HandedBackFile& f : handedBack_) f.release();
    handedBack_.clear();
    if (r.handedBack.held()) handedBack_.push_back(std::move(r.handedBack));
    // The file holds the cards in memory now: whatever could not be written there is over. A file
    // that could not be read is over only once a readable one is seen: another program that breaks
    // the file after every write is one cause, told once.
    notices_.ended(writeSubject());
    // When the file replaced was another program's, the base stays what it was expected to be:
    // the next round merges that file over it.
    if (!r.replacedOther) readCards(table_, base_);
    baseBytes_ = bytes;
    baseKnown_ = true;
    unsaved_ = false;
    return r;
}

void ValidatedFile::folderMadeAgain() {
    base_.assign(kLastCard + 1, Card{});
    baseKnown_ = false;
    folderMadeAgain_ = true;
}

int ValidatedFile::addCardsOf(const QString& file) {
    const FileContent found = readWholeFile(file, fs_);
    if (found.status != FileContent::Read) return -1;
    Table other(table_.fileName(), fs_);
    if (!openValidated(other, found.bytes, file).isEmpty() || !findBadRows(other).recNos.isEmpty()) return -1;
    QString problem;
    const QByteArray bytes = table_.fileBytes(&problem);
    Table mine(table_.fileName(), fs_);
    if (!problem.isEmpty() || !openValidated(mine, bytes, table_.resolvedPath()).isEmpty()) return -1;
    readCards(other, diskCards_);
    readCards(mine, memCards_);
    // A batch number is added where the card has none: which of two given numbers is the later one
    // cannot be told without the version both came from.
    auto filled = [](const Card& m, const Card& o) {
        Card c = m;
        for (int k = 0; k < 3; ++k) {
            const bool has = (m.present & (1 << k)) && m.batch[k] != 0;
            if (!has && (o.present & (1 << k)) && o.batch[k] != 0) {
                c.present |= quint8(1 << k);
                c.batch[k] = o.batch[k];
            }
        }
        return c;
    };
    auto setBatch = [&](const Card& c) {
        for (int k = 0; k < 3; ++k)
            mine.setValue(kBatchFields[k], (c.present & (1 << k)) ? QVariant(c.batch[k]) : QVariant());
    };
    int changed = 0;
    std::vector<std::pair<int, Card>> given;  // row, card with the batch numbers added
    forEachCard(mine, [&](int row, int n) {
        const Card& o = diskCards_[size_t(n)];
        if (!o.listed) return;
        const Card c = filled(memCards_[size_t(n)], o);
        if (!c.sameBatch(memCards_[size_t(n)])) given.push_back({row, c});
    });
    for (const auto& [row, c] : given) {
        mine.setRecNo(row);
        mine.edit();
        setBatch(c);
        mine.post();
        ++changed;
    }
    mine.setIndexFieldNames(QString());
    for (int n = 1; n <= kLastCard; ++n) {
        if (!diskCards_[size_t(n)].listed || memCards_[size_t(n)].listed) continue;
        mine.insert();
        mine.setValue("Numero", n);
        setBatch(diskCards_[size_t(n)]);
        mine.post();
        ++changed;
    }
    if (changed > 0) {
        table_.takeRowsFrom(mine);
        unsaved_ = true;
    }
    return changed;
}

void ValidatedFile::start() {
    defineFields(table_);
    table_.createDataSet();
    base_.assign(kLastCard + 1, Card{});
    baseKnown_ = false;
    unsaved_ = false;
    // Nothing there: the table starts empty, and its file is written at the first synchronisation.
    if (!stampOf(table_.resolvedPath(), fs_).exists) return;
    tell(synchronise());
}

ValidatedFile::Outcome ValidatedFile::synchronise(Mode mode) {
    if (depth_ > 0) {
        // Asked for while one waits for the file: the one running brings the file and the cards
        // together; starting another inside it would write cards it is still merging.
        Outcome standing;
        standing.saved = !unsaved_ && !table_.isModified();
        return standing;
    }
    ++depth_;
    Outcome outcome = synchroniseNow(mode);
    --depth_;
    auto steps = std::move(afterSettling_);
    afterSettling_.clear();
    for (auto& [context, step] : steps)
        if (context) QMetaObject::invokeMethod(context.data(), std::move(step), Qt::QueuedConnection);
    return outcome;
}

bool ValidatedFile::boundNews() {
    const bool news = !boundTold_;
    boundTold_ = true;
    return news;
}

void ValidatedFile::readIsWell() {
    notices_.ended(readSubject());
    keptNameOwed_ = false;  // the unreadable file is gone from the path without the program's doing
}

void ValidatedFile::whenSettled(QObject* context, std::function<void()> step) {
    if (depth_ == 0)
        step();
    else
        afterSettling_.emplace_back(context, std::move(step));
}

ValidatedFile::Outcome ValidatedFile::synchroniseNow(Mode mode) {
    Report report;
    const QString path = table_.resolvedPath();
    // The bound is told again only once copies were removed and it was reached again.
    if (boundTold_ && keptAsideCount(path, fs_) < kMaxKeptAside) boundTold_ = false;
    bool clearing = mode == Mode::Clear;
    // The file the last replacement gave back when it was another program's, written meanwhile:
    // merged in the next round, the file at the path holding what was written last. Where it was
    // kept aside (no table, or rows that cannot stand), the name it was kept under.
    std::optional<FileContent> returned;
    QString returnedKeptAs;
    auto cardsLine = [&](const char* one, const char* many, const QString& none) {
        const int n = table_.recordCount();
        return n == 0 ? none : n == 1 ? QString::fromUtf8(one) : QString::fromUtf8(many).arg(n);
    };
    auto onlyInMemory = [&] {
        return cardsLine("A cartela validada continua validada, mas só na memória.",
                         "As %1 cartelas validadas continuam validadas, mas só na memória.",
                         "A tabela de cartelas validadas fica vazia.");
    };
    // One round more than the writes: once they are spent, what the file or the last exchange
    // holds is still taken into memory, never written.
    for (int attempt = 1; attempt <= kAttempts + 1; ++attempt) {
        const bool spent = attempt > kAttempts;
        Expected expected;
        bool needWrite = false;
        bool replacesUnreadable = false;
        QString unreadable;  // why the file is no table of validated cards
        bool unreadableNews = false;
        FileContent now;
        const bool fromReturn = returned.has_value();
        if (!fromReturn && !clearing && baseKnown_ && fileHolds(path, baseBytes_, fs_)) {
            // Rule 1, seen without reading the file into memory. What was written is still there: a
            // file made unreadable again later is news again.
            readIsWell();
            if (spent) break;
            if (!unsaved_ && !table_.isModified()) return report.done(true);
            expected.kind = Expected::Bytes;
            expected.bytes = baseBytes_;
            needWrite = true;
        } else {
            Table disk(table_.fileName(), fs_);
            std::optional<QString> opened;  // the file read into `disk`: why it is no table, if not
            if (fromReturn) {
                now = std::move(*returned);
                returned.reset();
            } else {
                // Another program may have truncated the file and be writing it again: what is no
                // table yet is read again as it changes, before anything is set aside.
                now = readSettled(
                    path,
                    [&](const FileContent& c) {
                        opened = c.status == FileContent::Read
                                     ? std::optional(openValidated(disk, c.bytes, path))
                                     : std::nullopt;
                        return opened && opened->isEmpty();
                    },
                    fs_);
            }
            if (spent && now.status != FileContent::Read) break;
            const bool madeAgain = !fromReturn && std::exchange(folderMadeAgain_, false);
            switch (now.status) {
                case FileContent::NotRegular: {
                    // Rule 5: neither read nor written over, whatever it points to.
                    unsaved_ = true;
                    const QString why = QString("O arquivo \"%1\" não pode ser lido nem gravado: %2.")
                                            .arg(shownPath(path), now.cause);
                    report.notRegular(why, notices_.tell(readSubject(), why));
                    report.lines
                        << "Ele fica como está; para que as cartelas validadas sejam guardadas, apague-o "
                           "ou ponha um arquivo comum no lugar dele.";
                    if (table_.recordCount() > 0) report.lines << onlyInMemory();
                    return report.done(false);
                }
                case FileContent::Missing:
                    // Rule 2.
                    readIsWell();
                    needWrite = true;
                    break;
                case FileContent::Unreadable:
                    unreadable = cannotReadText(path, now.cause);
                    break;
                case FileContent::Read: {
                    // The rows are read apart from the grids: a file of a million bad rows is
                    // repaired before any grid sees a row of it.
                    unreadable = opened ? *opened : openValidated(disk, now.bytes, path);
                    if (!unreadable.isEmpty()) break;
                    // Rule 3.
                    readIsWell();
                    if (madeAgain && !clearing)
                        report.add(folderMadeAgainText(path), true, "Pasta de trabalho criada de novo", 1);
                    const BadRows bad = findBadRows(disk);
                    // A copy of the original is kept before the file is replaced, or the file is not
                    // replaced: another program's file given back by an exchange was kept whole.
                    QString keptAs = fromReturn ? returnedKeptAs : QString();
                    QString copyProblem;
                    bool bound = false;
                    if (!bad.recNos.isEmpty()) {
                        if (spent && !fromReturn) break;
                        if (!fromReturn) {
                            if ((bound = keptAsideCount(path, fs_) >= kMaxKeptAside))
                                copyProblem = keptAsideBoundText(path);
                            else if (keptAs = keepAside(path, now.bytes, fs_, &copyProblem); keptAs.isEmpty())
                                copyProblem = QString(
                                                  "Não foi possível guardar uma cópia do arquivo original: "
                                                  "%1. Ele fica como está.")
                                                  .arg(copyProblem);
                        }
                        disk.deleteRows(bad.recNos);
                        QString text = badRowsText(bad, path, disk.recordCount());
                        if (!keptAs.isEmpty())
                            text += QString("\nO arquivo original foi guardado como \"%1\".")
                                        .arg(shownPath(keptAs));
                        if (copyProblem.isEmpty()) {
                            report.badRows(text, true);
                        } else {
                            if (report.reason.isEmpty()) report.reason = copyProblem;
                            report.badRows(text,
                                           bound ? boundNews() : notices_.tell(writeSubject(), copyProblem));
                        }
                    }
                    readCards(disk, diskCards_);
                    if (clearing) base_ = diskCards_;
                    readCards(table_, memCards_);
                    needWrite = merge(disk) || !bad.recNos.isEmpty();
                    table_.takeRowsFrom(disk);
                    expected.kind = Expected::Bytes;
                    if (fromReturn) {
                        // The file at the path is what was written last, and so is the base now;
                        // the merge result goes over it.
                        base_.swap(memCards_);
                        expected.bytes = baseBytes_;
                        needWrite = true;
                    } else {
                        base_.swap(diskCards_);
                        baseBytes_ = now.bytes;
                        // Without its copy the file is not replaced, even by a later round that
                        // finds it unchanged: it is read again next time.
                        baseKnown_ = copyProblem.isEmpty();
                        expected.bytes = now.bytes;
                    }
                    if (!copyProblem.isEmpty()) {
                        unsaved_ = true;
                        report.lines << copyProblem << onlyInMemory();
                        return report.done(false);
                    }
                    break;
                }
            }
        }
        if (spent) {
            // Taken into memory; the next synchronisation writes it.
            if (unreadable.isEmpty()) unsaved_ = true;
            break;
        }
        clearing = false;
        if (!unreadable.isEmpty()) {
            const bool isNews = notices_.tell(readSubject(), unreadable);
            unreadableNews = isNews;
            if (fromReturn) {
                // Another program's unreadable file, replaced meanwhile by the cards in memory and
                // kept aside before it went: nothing more to write.
                readCards(table_, base_);
                report.unreadable(unreadable, isNews);
                report.lines << QString(
                    "Outro programa o gravou durante a gravação das cartelas validadas, que "
                    "ficaram no lugar dele.");
                report.lines << QString("Ele foi guardado como \"%1\".").arg(shownPath(returnedKeptAs));
                return report.done(true);
            }
            // Rule 4: the file replaced is kept aside, as long as copies aside do not pile up.
            if (keptAsideCount(path, fs_) >= kMaxKeptAside) {
                // One cause while the copies stay, whatever breaks the file meanwhile.
                unsaved_ = true;
                keptNameOwed_ = true;
                report.unreadable(unreadable, boundNews());
                report.lines << keptAsideBoundText(path) << onlyInMemory();
                return report.done(false);
            }
            // The base stays the last file seen: an unreadable file says nothing of which cards
            // another program removed. Only a file never read starts from no card.
            if (now.status == FileContent::Read) {
                expected.kind = Expected::Bytes;
                expected.bytes = now.bytes;
            } else {
                expected.kind = Expected::Stamp;
                expected.stamp = stampOf(path, fs_);
            }
            baseKnown_ = false;
            replacesUnreadable = true;
            needWrite = true;
        }
        if (!needWrite) {
            unsaved_ = false;  // the merge left the file as it is: it holds the cards in memory
            return report.done(true);
        }
        const ReplaceResult written = write(expected, replacesUnreadable);
        if (written) {
            if (replacesUnreadable) {
                // Told as left without a copy before: where it was kept is news.
                const bool tellKept = unreadableNews || keptNameOwed_;
                keptNameOwed_ = false;
                report.unreadable(unreadable, tellKept);
                if (tellKept) {
                    report.lines << QString("Ele foi guardado como \"%1\".").arg(shownPath(written.keptAs));
                    report.lines << cardsLine(
                        "A cartela validada continua validada e foi gravada no lugar dele.",
                        "As %1 cartelas validadas continuam validadas e foram gravadas no "
                        "lugar dele.",
                        "Nenhuma cartela está validada; uma tabela vazia foi gravada no "
                        "lugar dele.");
                }
            }
            if (written.replacedOther) {
                // Another program wrote the file after the last check: what it wrote is merged in
                // and written again.
                returned = written.replaced;
                returnedKeptAs = replacesUnreadable ? QString() : written.keptAs;
                continue;
            }
            return report.done(true);
        }
        if (written.changedBefore) continue;
        unsaved_ = true;
        const bool isNews = notices_.tell(writeSubject(), written.cause);
        if (replacesUnreadable) {
            report.unreadable(unreadable, unreadableNews || isNews);
            // A cause told already (a folder that cannot be written, said at start-up) is not
            // told again.
            const QString because = isNews ? QStringLiteral(": ") + written.cause : QString();
            const QString line =
                cardsLine("A cartela validada continua validada, mas não pôde ser gravada no lugar dele%1.",
                          "As %1 cartelas validadas continuam validadas, mas não puderam ser gravadas no "
                          "lugar dele%2.",
                          "Uma tabela vazia não pôde ser gravada no lugar dele%1.");
            report.lines << line.arg(because)
                         << QString("Ele fica como está, e nenhuma cópia dele foi guardada.");
            keptNameOwed_ = true;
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
            .arg(shownPath(path))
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
