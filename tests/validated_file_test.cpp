// The synchronisation of the validated cards with their file, row by row of its rules table
// (ValidatedFile.h): each state of the file, each case of the merge, clearing, an edit arriving
// just before the replacement, and a write that fails.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTimer>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "FileSizeLimit.h"
#include "TestDoubles.h"
#include "TestFiles.h"
#include "ValidatedFile.h"
#include "ValidatedPacket.h"

namespace {

using Rows = std::vector<std::array<int, 4>>;  // Numero, Lote, Lan, Regional
using Cards = QMap<int, QString>;              // card -> "Lote/Lan/Regional"

QByteArray packet(const Rows& rows) { return qvtest::validatedPacket(rows); }

using qvtest::readAll;

// Another program writing the file in place.
void otherProgramWrites(const QByteArray& bytes) {
    QFile f("Validadas.cds");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

Cards cardsOf(qv::Table& t) {
    Cards cards;
    for (t.first(); !t.eof(); t.next())
        cards.insert(t.asInteger("Numero"),
                     QString("%1/%2/%3").arg(t.asString("Lote"), t.asString("Lan"), t.asString("Regional")));
    return cards;
}

// What the file holds now; empty when it is no table.
Cards cardsOnDisk() {
    qv::Table t("Validadas.cds", qv::realFileSystem());
    if (!t.open().ok) return {};
    return cardsOf(t);
}

QStringList asideFiles() {
    return QDir::current().entryList({"Validadas.cds.ilegivel-*"}, QDir::Files, QDir::Name);
}

void remove(qv::Table& t, int numero) {
    ASSERT_TRUE(t.locate("Numero", numero));
    ASSERT_TRUE(t.deleteCurrent().ok);
}

// The validated cards and their file in a fresh working folder, started on `initial` when given.
struct Fixture {
    explicit Fixture(const Rows* initial = nullptr) {
        // A file broken by the test just now is taken as it is, without waiting for it to settle.
        fs.instantPause = true;
        vali.setIndexFieldNames("Numero");
        if (initial) otherProgramWrites(packet(*initial));
        file.start();
        vali.addUniqueIndex("c:Validadas", "Numero");
    }
    int boxes() const { return dialogs.count(qvtest::DialogCall::Information); }

    qvtest::WorkFolder folder;
    qv::Table vali{"Validadas.cds", qv::realFileSystem()};
    qvtest::FakeDialogs dialogs;
    qv::Notices notices;
    qvtest::FakeFileSystem fs;
    qv::ValidatedFile file{vali, &dialogs, notices, fs};
};

// Plays another program at the worst moment: just before the file is replaced.
struct BeforeReplace {
    BeforeReplace(Fixture& f, std::function<void()> act) : fs(f.fs) {
        fs.afterSync = [act](const QString&) { act(); };
    }
    ~BeforeReplace() { fs.afterSync = {}; }
    qvtest::FakeFileSystem& fs;
};

}  // namespace

TEST(ValidatedFile, EachStateOfTheFileActsByItsRow) {
    const Rows initial = {{1, 0, 0, 0}, {2, 3, 0, 0}};
    struct Case {
        const char* row;
        bool operatorAdds7;
        std::function<void()> fileBecomes;
        bool saved;
        Cards memory;
        Cards disk;  // what the file holds afterwards (empty: no table)
        bool written;
        int notices;
    };
    const Cards start = {{1, "0/0/0"}, {2, "3/0/0"}};
    const Cards with7 = {{1, "0/0/0"}, {2, "3/0/0"}, {7, "0/0/0"}};
    const Case cases[] = {
        {"1: the same bytes, nothing changed in memory", false, [] {}, true, start, start, false, 0},
        {"1: the same bytes, a card added in memory", true, [] {}, true, with7, with7, true, 0},
        {"2: nothing there", true, [] { QFile::remove("Validadas.cds"); }, true, with7, with7, true, 0},
        {"3: a table with other bytes",
         true,
         [] {
             otherProgramWrites(packet({{1, 0, 0, 0}, {2, 3, 0, 0}, {9, 4, 1, 1}}));
         },
         true,
         {{1, "0/0/0"}, {2, "3/0/0"}, {7, "0/0/0"}, {9, "4/1/1"}},
         {{1, "0/0/0"}, {2, "3/0/0"}, {7, "0/0/0"}, {9, "4/1/1"}},
         true,
         0},
        {"3: a table that merges to itself is not written",
         false,
         [] {
             otherProgramWrites(packet({{1, 0, 0, 0}, {2, 5, 0, 0}}));
         },
         true,
         {{1, "0/0/0"}, {2, "5/0/0"}},
         {{1, "0/0/0"}, {2, "5/0/0"}},
         false,
         0},
        {"4: unreadable", true, [] { otherProgramWrites("<DATAPACKET quebrado"); }, true, with7, with7, true,
         1},
        {"5: no regular file",
         true,
         [] {
             QFile::remove("Validadas.cds");
             ASSERT_EQ(::mkfifo("Validadas.cds", 0600), 0);
         },
         false,
         with7,
         {},
         false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Fixture f(&initial);
        ASSERT_EQ(cardsOf(f.vali), start);
        if (c.operatorAdds7) qvtest::validateCard(f.vali, 7);
        c.fileBecomes();
        struct stat before {};
        ::lstat("Validadas.cds", &before);

        const qv::ValidatedFile::Outcome out = f.file.synchronise();
        f.file.tell(out);
        EXPECT_EQ(out.saved, c.saved);
        EXPECT_EQ(cardsOf(f.vali), c.memory);
        EXPECT_EQ(cardsOnDisk(), c.disk);
        struct stat after {};
        const bool present = ::lstat("Validadas.cds", &after) == 0;
        EXPECT_EQ(present && after.st_ino != before.st_ino, c.written) << "replaced by a new file";
        EXPECT_EQ(f.boxes(), c.notices);
        if (c.notices && f.dialogs.last()) {
            EXPECT_TRUE(f.dialogs.last()->text.contains("Validadas.cds"));
        }
        // What was told is not told again while it lasts.
        f.file.tell(f.file.synchronise());
        EXPECT_EQ(f.boxes(), c.notices);
    }
}

TEST(ValidatedFile, TheUnreadableFileIsKeptAsideAsItIsReplacedAndALastingCauseIsToldOnce) {
    const Rows initial = {{1, 0, 0, 0}};
    Fixture f(&initial);
    otherProgramWrites("<DATAPACKET quebrado");
    f.file.tell(f.file.synchronise());
    const QStringList aside = asideFiles();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(aside.first()), "<DATAPACKET quebrado");
    ASSERT_EQ(f.boxes(), 1);
    EXPECT_EQ(f.dialogs.last()->caption, QString::fromUtf8("Arquivo ilegível"));
    EXPECT_TRUE(f.dialogs.last()->text.contains(aside.first()));
    EXPECT_TRUE(
        f.dialogs.last()->text.contains("A cartela validada continua validada e foi gravada no lugar dele"))
        << f.dialogs.last()->text.toStdString();
    // Broken again right after the write: the same cause, lasting. Kept aside again, not told again.
    otherProgramWrites("<DATAPACKET quebrado");
    f.file.tell(f.file.synchronise());
    EXPECT_EQ(f.boxes(), 1);
    EXPECT_EQ(asideFiles().size(), 2);
    EXPECT_EQ(cardsOnDisk(), (Cards{{1, "0/0/0"}}));
}

TEST(ValidatedFile, TheMergeKeepsOrRemovesEachCardByItsRow) {
    // B, the base, as read at the start.
    const Rows base = {{40, 1, 0, 0}, {41, 1, 0, 0}, {42, 2, 0, 0},
                       {50, 1, 0, 0}, {60, 1, 0, 0}, {70, 1, 0, 0}};
    Fixture f(&base);
    // M: the operator adds 10 and 30, gives 41 back its zeros (removed and validated again),
    // removes 50 and 70.
    qvtest::validateCard(f.vali, 10);
    qvtest::validateCard(f.vali, 30);
    remove(f.vali, 41);
    qvtest::validateCard(f.vali, 41);
    remove(f.vali, 50);
    remove(f.vali, 70);
    // D: the other program adds 20 and 30, changes the batch numbers of 40 and 50, removes 60 and 70.
    otherProgramWrites(
        packet({{20, 5, 1, 1}, {30, 6, 0, 0}, {40, 7, 0, 0}, {41, 1, 0, 0}, {42, 2, 0, 0}, {50, 8, 0, 0}}));
    ASSERT_TRUE(f.file.synchronise().saved);

    const Cards expected = {
        {10, "0/0/0"},  // - + - the operator's addition
        {20, "5/1/1"},  // - - + the other program's addition
        {30, "6/0/0"},  // - + + both: its batch numbers
        {40, "7/0/0"},  // + + + the batch numbers the other program changed
        {41, "0/0/0"},  // + + + the operator's, the other program having left them as they were
        {42, "2/0/0"},  // + + + nobody changed it
                        // + - + 50: the operator's removal wins
                        // + + - 60: the other program's removal
                        // + - - 70: removed by both
    };
    EXPECT_EQ(cardsOf(f.vali), expected);
    EXPECT_EQ(cardsOnDisk(), expected);
    EXPECT_EQ(f.boxes(), 0);
}

TEST(ValidatedFile, ClearingCancelsTheCardsOnTheFileThenButNotAnEditThatFollows) {
    const Rows initial = {{1, 0, 0, 0}, {2, 0, 0, 0}};
    Fixture f(&initial);
    otherProgramWrites(packet({{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 4, 0, 0}}));  // before the click
    f.vali.deleteAll();
    {
        int calls = 0;
        BeforeReplace late(f, [&] {
            if (calls++ == 0)
                otherProgramWrites(packet({{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 4, 0, 0}, {9, 2, 0, 0}}));
        });
        EXPECT_TRUE(f.file.synchronise(qv::ValidatedFile::Mode::Clear).saved);
    }
    EXPECT_EQ(cardsOf(f.vali), (Cards{{9, "2/0/0"}}));
    EXPECT_EQ(cardsOnDisk(), (Cards{{9, "2/0/0"}}));
}

// Another program writes the file after it was read for the merge and before it is replaced.
TEST(ValidatedFile, AnEditJustBeforeTheReplacementIsMergedIn) {
    const Rows initial = {{1, 0, 0, 0}};
    Fixture f(&initial);
    qvtest::validateCard(f.vali, 5);
    int calls = 0;
    BeforeReplace late(f, [&] {
        if (calls++ == 0) otherProgramWrites(packet({{1, 3, 0, 0}, {77, 2, 0, 0}}));
    });
    EXPECT_TRUE(f.file.synchronise().saved);
    EXPECT_EQ(calls, 2) << "merged again, then written";
    const Cards expected = {{1, "3/0/0"}, {5, "0/0/0"}, {77, "2/0/0"}};
    EXPECT_EQ(cardsOf(f.vali), expected);
    EXPECT_EQ(cardsOnDisk(), expected);
    EXPECT_EQ(f.boxes(), 0);
}

TEST(ValidatedFile, AFileChangedAtEveryAttemptIsLeftToTheOtherProgramAndTold) {
    const Rows initial = {{1, 0, 0, 0}};
    Fixture f(&initial);
    qvtest::validateCard(f.vali, 5);
    int calls = 0;
    {
        BeforeReplace busy(f, [&] {
            ++calls;
            otherProgramWrites(packet({{1, 0, 0, 0}, {100 + calls, 0, 0, 0}}));
        });
        const qv::ValidatedFile::Outcome out = f.file.synchronise();
        f.file.tell(out);
        EXPECT_FALSE(out.saved);
    }
    EXPECT_EQ(calls, qv::ValidatedFile::kAttempts);
    ASSERT_EQ(f.boxes(), 1);
    EXPECT_TRUE(f.dialogs.last()->text.contains("outro programa")) << f.dialogs.last()->text.toStdString();
    EXPECT_EQ(cardsOnDisk(), (Cards{{1, "0/0/0"}, {103, "0/0/0"}})) << "its last write stands";
    // The next synchronisation, left alone, writes the operator's card with what it read last.
    EXPECT_TRUE(f.file.synchronise().saved);
    EXPECT_EQ(cardsOnDisk(), (Cards{{1, "0/0/0"}, {5, "0/0/0"}, {103, "0/0/0"}}));
}

TEST(ValidatedFile, AFailedWriteKeepsTheCardsUnsavedUntilTheNextSynchronisation) {
    const Rows initial = {{1, 0, 0, 0}};
    Fixture f(&initial);
    qvtest::validateCard(f.vali, 5);
    {
        qvtest::FileSizeLimit full(64);
        const qv::ValidatedFile::Outcome out = f.file.synchronise();
        f.file.tell(out);
        EXPECT_FALSE(out.saved);
        EXPECT_TRUE(out.reason.contains("Validadas.cds")) << out.reason.toStdString();
        EXPECT_EQ(f.boxes(), 1);
        EXPECT_FALSE(f.file.synchronise().saved);
    }
    EXPECT_EQ(f.boxes(), 1) << "the same cause, lasting";
    EXPECT_EQ(cardsOnDisk(), (Cards{{1, "0/0/0"}}));
    EXPECT_TRUE(f.file.synchronise().saved);
    EXPECT_EQ(cardsOnDisk(), (Cards{{1, "0/0/0"}, {5, "0/0/0"}}));
}

// An unreadable file says nothing of which cards another program removed: the last file seen stays
// the base, so a removal finished meanwhile is not undone by the cards in memory.
TEST(ValidatedFile, AnUnreadableFileNeverReplacesTheLastFileSeenAsTheBase) {
    Rows initial;
    for (int n = 1; n <= 10; ++n) initial.push_back({n, 0, 0, 0});
    Fixture f(&initial);
    // The other program is halfway through its new version: 5 removed, 50 added.
    Rows next;
    for (int n = 1; n <= 10; ++n)
        if (n != 5) next.push_back({n, 0, 0, 0});
    next.push_back({50, 0, 0, 0});
    const QByteArray whole = packet(next);
    otherProgramWrites(whole.left(whole.size() / 2));
    qvtest::validateCard(f.vali, 11);
    {
        qvtest::FileSizeLimit full(0);
        EXPECT_FALSE(f.file.synchronise().saved);
    }
    otherProgramWrites(whole);
    qvtest::validateCard(f.vali, 12);
    EXPECT_TRUE(f.file.synchronise().saved);
    Cards expected;
    for (const auto& r : next) expected.insert(r[0], "0/0/0");
    expected.insert(11, "0/0/0");
    expected.insert(12, "0/0/0");
    EXPECT_EQ(cardsOf(f.vali), expected);
    EXPECT_EQ(cardsOnDisk(), expected);
}

// Only a file never read starts from no card: the next table found there adds to the cards in
// memory, both kept whole.
TEST(ValidatedFile, AfterAnUnreadableFileAtStartTheNextTableFoundThereAddsToTheCardsInMemory) {
    qvtest::WorkFolder folder;
    otherProgramWrites("<DATAPACKET quebrado");
    qv::Table vali("Validadas.cds", qv::realFileSystem());
    qvtest::FakeDialogs dialogs;
    qv::Notices notices;
    qv::ValidatedFile file(vali, &dialogs, notices, qv::realFileSystem());
    {
        qvtest::FileSizeLimit full(0);
        file.start();
    }
    qvtest::validateCard(vali, 1);
    otherProgramWrites(packet({{3, 1, 0, 0}}));
    EXPECT_TRUE(file.synchronise().saved);
    const Cards expected = {{1, "0/0/0"}, {3, "1/0/0"}};
    EXPECT_EQ(cardsOf(vali), expected);
    EXPECT_EQ(cardsOnDisk(), expected);
}

// A file far past the size cap (sparse: it costs no disk) is refused at once, without being read
// or taking memory; it is kept by its own name moving aside, once, when a write replaces it.
TEST(ValidatedFile, AFileFarPastTheSizeCapIsRefusedAtOnceAndKeptAsideOnceReplaced) {
    const Rows initial = {{1, 0, 0, 0}};
    Fixture f(&initial);
    {
        QFile big("Validadas.cds");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (!big.resize(qint64(1) << 40)) GTEST_SKIP() << "no sparse file of 1 TB here";
    }
    const auto started = std::chrono::steady_clock::now();
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    {
        qvtest::FileSizeLimit full(64);
        for (int i = 0; i < 3; ++i) f.file.tell(f.file.synchronise());
    }
    EXPECT_EQ(asideFiles().size(), 0) << "nothing replaced, nothing moved";
    EXPECT_EQ(QFileInfo("Validadas.cds").size(), qint64(1) << 40);
    EXPECT_EQ(f.boxes(), 1);
    EXPECT_TRUE(f.file.synchronise().saved);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "kilobytes taken";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    ASSERT_EQ(asideFiles().size(), 1);
    EXPECT_EQ(QFileInfo(asideFiles().first()).size(), qint64(1) << 40);
    EXPECT_EQ(cardsOnDisk(), (Cards{{1, "0/0/0"}}));
}

namespace {

// Plays another program in the gap a slow disk leaves between the last check and the replacement.
struct AfterLastCheck {
    AfterLastCheck(Fixture& f, std::function<void()> act) : fs(f.fs) {
        fs.beforeNaming = [act](const QString&) { act(); };
    }
    ~AfterLastCheck() { fs.beforeNaming = {}; }
    qvtest::FakeFileSystem& fs;
};

// Another program writing its new version beside and renaming it over the file.
void otherProgramRenames(const QByteArray& bytes) {
    QFile f("Validadas.cds.outro");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    ASSERT_EQ(::rename("Validadas.cds.outro", "Validadas.cds"), 0);
}

}  // namespace

TEST(ValidatedFile, AnEditLandingAfterTheLastCheckIsKept) {
    const Rows initial = {{1, 0, 0, 0}};
    const QByteArray edit = packet({{1, 3, 0, 0}, {77, 2, 0, 0}});
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"renamed over the file", [&] { otherProgramRenames(edit); }},
        {"written in place", [&] { otherProgramWrites(edit); }},
    };
    for (const auto& [way, write] : ways) {
        SCOPED_TRACE(way);
        Fixture f(&initial);
        qvtest::validateCard(f.vali, 5);
        int calls = 0;
        {
            AfterLastCheck slowDisk(f, [&] {
                if (calls++ == 0) write();
            });
            EXPECT_TRUE(f.file.synchronise().saved);
        }
        const Cards expected = {{1, "3/0/0"}, {5, "0/0/0"}, {77, "2/0/0"}};
        EXPECT_EQ(cardsOf(f.vali), expected);
        EXPECT_EQ(cardsOnDisk(), expected);
        EXPECT_EQ(f.boxes(), 0);
        EXPECT_TRUE(QDir().entryList({"Validadas.cds.*"}, QDir::Files | QDir::Hidden).isEmpty())
            << "nothing left beside";
    }
}

// Another program renaming its version over the file the moment after the replacement: the write
// did happen and is not told as failed; the next synchronisation merges the other program's edit.
TEST(ValidatedFile, AnEditRightAfterTheReplacementIsNoFailedWriteAndIsMergedNext) {
    const Rows initial = {{1, 0, 0, 0}};
    Fixture f(&initial);
    qvtest::validateCard(f.vali, 5);
    int calls = 0;
    f.fs.afterReplace = [&](const QString&) {
        if (calls++ == 0) otherProgramRenames(packet({{1, 0, 0, 0}, {5, 0, 0, 0}, {77, 2, 0, 0}}));
    };
    const qv::ValidatedFile::Outcome out = f.file.synchronise();
    f.fs.afterReplace = {};
    EXPECT_TRUE(out.saved) << out.text.toStdString();
    EXPECT_TRUE(out.text.isEmpty()) << out.text.toStdString();
    EXPECT_TRUE(f.file.synchronise().saved);
    const Cards expected = {{1, "0/0/0"}, {5, "0/0/0"}, {77, "2/0/0"}};
    EXPECT_EQ(cardsOf(f.vali), expected);
    EXPECT_EQ(cardsOnDisk(), expected);
}

// Another program that breaks the file after every write: copies aside stop at a bound, the file is
// then left as it is, and the lasting cause costs no box per entry.
TEST(ValidatedFile, CopiesAsideOfAFileBrokenAgainAndAgainStopAtTheBound) {
    const Rows initial = {{1, 0, 0, 0}};
    Fixture f(&initial);
    for (int entry = 2; entry <= 21; ++entry) {
        otherProgramWrites("<DATAPACKET quebrado");
        qvtest::validateCard(f.vali, entry);
        f.file.tell(f.file.synchronise());
    }
    EXPECT_EQ(asideFiles().size(), qv::kMaxKeptAside);
    for (const QString& kept : asideFiles()) EXPECT_EQ(readAll(kept), "<DATAPACKET quebrado");
    EXPECT_EQ(readAll("Validadas.cds"), "<DATAPACKET quebrado") << "not written over without its copy";
    EXPECT_EQ(f.boxes(), 2) << "the file broken, then the bound reached";
    EXPECT_TRUE(f.dialogs.last()->text.contains("ilegivel-")) << f.dialogs.last()->text.toStdString();
    EXPECT_EQ(f.vali.recordCount(), 21);
    // The copies cleared away, the cards are written.
    for (const QString& kept : asideFiles()) QFile::remove(kept);
    EXPECT_TRUE(f.file.synchronise().saved);
    EXPECT_EQ(cardsOnDisk().size(), 21);
}

// Where names cannot be swapped, the replaced file is kept by a second name given just before the
// rename, else by a copy; when neither can be made, the file is not written over.
TEST(ValidatedFile, AFileWhoseCopyCannotBeMadeIsNeverWrittenOver) {
    struct Case {
        const char* what;
        bool noExchange, noLinks;
        qint64 bigSize;  // 0: a small unreadable file
        bool written;
    };
    const Case cases[] = {
        {"no exchange, a second name", true, false, qv::kMaxTableFileBytes + 1, true},
        {"no exchange, no second name, a copy", true, true, 0, true},
        {"no exchange, no second name, past the size cap", true, true, qv::kMaxTableFileBytes + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rows initial = {{1, 0, 0, 0}};
        Fixture f(&initial);
        if (c.bigSize) {
            QFile big("Validadas.cds");
            ASSERT_TRUE(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_TRUE(big.resize(c.bigSize));
        } else {
            otherProgramWrites("<DATAPACKET quebrado");
        }
        const qv::FileStamp before = qv::stampOf("Validadas.cds", qv::realFileSystem());
        f.fs.noExchange = c.noExchange;
        f.fs.noLinks = c.noLinks;
        const qv::ValidatedFile::Outcome out = f.file.synchronise();
        f.fs.noExchange = f.fs.noLinks = false;
        EXPECT_EQ(out.saved, c.written);
        EXPECT_EQ(asideFiles().size(), c.written ? 1 : 0);
        if (c.written) {
            EXPECT_EQ(cardsOnDisk(), (Cards{{1, "0/0/0"}}));
            const QString kept = asideFiles().value(0);
            EXPECT_EQ(QFileInfo(kept).size(), c.bigSize ? c.bigSize : qint64(20));
            // Independent of the file: rewriting the file in place leaves the copy as it was.
            otherProgramWrites("<outro>");
            EXPECT_EQ(QFileInfo(kept).size(), c.bigSize ? c.bigSize : qint64(20));
        } else {
            EXPECT_TRUE(qv::stampOf("Validadas.cds", qv::realFileSystem()) == before) << "left untouched";
            EXPECT_TRUE(out.text.contains(QString::fromUtf8("cópia"))) << out.text.toStdString();
        }
    }
}

namespace {

// The rows of `cards`, batch numbers included, as another program writes them back.
Rows rowsOf(const Cards& cards) {
    Rows rows;
    for (auto it = cards.cbegin(); it != cards.cend(); ++it) {
        const QStringList b = it.value().split(u'/');
        rows.push_back({it.key(), b.value(0).toInt(), b.value(1).toInt(), b.value(2).toInt()});
    }
    return rows;
}

// Plays a failing disk at one step of writing.
struct PlantedFault {
    PlantedFault(Fixture& f, std::function<int(const char*, const QString&)> fault) : fs(f.fs) {
        fs.fault = std::move(fault);
    }
    ~PlantedFault() { fs.fault = {}; }
    qvtest::FakeFileSystem& fs;
};

}  // namespace

// Another program renaming in a new version, one card added, in the gap after the program's last
// check of every round: each version the exchange hands back is merged, the last round's too, so
// the message's "with its changes, in memory" holds and the next synchronisation writes them all.
TEST(ValidatedFile, AnEditHandedBackByTheLastRoundIsMergedAsTheMessageSays) {
    const Rows initial = {{1, 0, 0, 0}};
    Fixture f(&initial);
    qvtest::validateCard(f.vali, 5);
    int calls = 0;
    {
        AfterLastCheck slowDisk(f, [&] {
            Rows next = rowsOf(cardsOnDisk());
            next.push_back({100 + ++calls, 0, 0, 0});
            otherProgramRenames(packet(next));
        });
        const qv::ValidatedFile::Outcome out = f.file.synchronise();
        f.file.tell(out);
        EXPECT_FALSE(out.saved);
        EXPECT_TRUE(out.text.contains(QString::fromUtf8("com as alterações dele, continuam na memória")))
            << out.text.toStdString();
    }
    ASSERT_EQ(calls, qv::ValidatedFile::kAttempts);
    const Cards expected = {{1, "0/0/0"}, {5, "0/0/0"}, {101, "0/0/0"}, {102, "0/0/0"}, {103, "0/0/0"}};
    EXPECT_EQ(cardsOf(f.vali), expected);
    EXPECT_TRUE(f.file.synchronise().saved);
    EXPECT_EQ(cardsOnDisk(), expected);
}

// Another program truncating the file and writing it again a moment later: the empty file found in
// between is read again once it has settled, so its write ends in "Validadas.cds", not in a copy.
TEST(ValidatedFile, AFileFoundEmptyWhileAnotherProgramRewritesItIsReadAgainOnceSettled) {
    const Rows initial = {{1, 0, 0, 0}};
    Fixture f(&initial);
    qvtest::validateCard(f.vali, 5);
    const QByteArray edit = packet({{1, 4, 0, 0}, {77, 2, 0, 0}});
    const int fd = ::open("Validadas.cds", O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    bool written = false;
    auto finish = [&] {
        if (written) return;
        written = true;
        ASSERT_EQ(::write(fd, edit.constData(), size_t(edit.size())), edit.size());
    };
    f.fs.onPause = finish;
    const qv::ValidatedFile::Outcome out = f.file.synchronise();
    f.fs.onPause = {};
    finish();  // the other program's write, whenever it comes
    ::close(fd);
    EXPECT_TRUE(out.saved);
    EXPECT_TRUE(out.text.isEmpty()) << out.text.toStdString();
    EXPECT_TRUE(f.file.synchronise().saved);
    const Cards expected = {{1, "4/0/0"}, {5, "0/0/0"}, {77, "2/0/0"}};
    EXPECT_EQ(cardsOnDisk(), expected);
    EXPECT_EQ(cardsOf(f.vali), expected);
    EXPECT_TRUE(asideFiles().isEmpty());
}

// No temporary file has a name before it takes the file's place: a program killed while writing
// leaves nothing beside the file.
TEST(ValidatedFile, TheNewFileHasNoNameWhileItIsWritten) {
    const Rows initial = {{1, 0, 0, 0}};
    Fixture f(&initial);
    qvtest::validateCard(f.vali, 5);
    QStringList beside;
    BeforeReplace look(f, [&] { beside = QDir().entryList({"*.novo-*"}, QDir::Files | QDir::Hidden); });
    EXPECT_TRUE(f.file.synchronise().saved);
    EXPECT_TRUE(beside.isEmpty()) << beside.join(' ').toStdString();
    EXPECT_EQ(cardsOnDisk(), (Cards{{1, "0/0/0"}, {5, "0/0/0"}}));
}

// A copy aside, for bad rows as for an unreadable file, is made before the file is replaced, or the
// file is not replaced; all copies count toward one bound.
TEST(ValidatedFile, BadRowsAreRepairedOnFileOnlyOnceTheirCopyIsKeptAndCopiesStayBounded) {
    const Rows initial = {{1, 0, 0, 0}};
    const QByteArray badRows = packet({{1, 0, 0, 0}, {2, 0, 0, 0}, {2, 3, 0, 0}});
    struct Case {
        const char* what;
        int keptBefore;  // copies of earlier files already in the folder
        bool copyFails;
        bool repaired;
    };
    const Case cases[] = {
        {"room for the copy", 0, false, true},
        {"the copy cannot be written", 0, true, false},
        {"the bound reached by earlier copies", qv::kMaxKeptAside, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(&initial);
        for (int k = 0; k < c.keptBefore; ++k) {
            QFile old(QString("Validadas.cds.ilegivel-20260101-0000%1").arg(k, 2, 10, QChar('0')));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        }
        otherProgramWrites(badRows);
        qv::ValidatedFile::Outcome out;
        {
            PlantedFault fault(f, [&](const char* step, const QString& path) {
                return c.copyFails && QString(step) == "write" && path.contains(".ilegivel-") ? ENOSPC : 0;
            });
            out = f.file.synchronise();
        }
        EXPECT_EQ(cardsOf(f.vali), (Cards{{1, "0/0/0"}, {2, "0/0/0"}})) << "the rows that stand";
        EXPECT_EQ(out.saved, c.repaired);
        if (c.repaired) {
            EXPECT_EQ(cardsOnDisk(), (Cards{{1, "0/0/0"}, {2, "0/0/0"}}));
            EXPECT_EQ(asideFiles().size(), 1);
        } else {
            EXPECT_EQ(readAll("Validadas.cds"), badRows) << "not written over without its copy";
            EXPECT_EQ(asideFiles().size(), c.keptBefore);
            EXPECT_FALSE(out.text.contains(QString::fromUtf8("ilegíveis"))) << out.text.toStdString();
        }
    }
}

// The two write failures a disk gives: the sync of the new file, and the rewrite that follows an
// exchange which handed back another program's edit. Neither loses a card or the other's edit.
TEST(ValidatedFile, AFailedSyncOrAFailedRewriteAfterTheExchangeLosesNothing) {
    {
        SCOPED_TRACE("the sync fails");
        const Rows initial = {{1, 0, 0, 0}};
        Fixture f(&initial);
        qvtest::validateCard(f.vali, 5);
        {
            PlantedFault fault(
                f, [](const char* step, const QString&) { return QString(step) == "sync" ? EIO : 0; });
            const qv::ValidatedFile::Outcome out = f.file.synchronise();
            EXPECT_FALSE(out.saved);
            EXPECT_TRUE(out.reason.contains(QString::fromUtf8("erro de entrada e saída no disco")))
                << out.reason.toStdString();
        }
        EXPECT_EQ(cardsOnDisk(), (Cards{{1, "0/0/0"}}));
        EXPECT_TRUE(f.file.synchronise().saved);
        EXPECT_EQ(cardsOnDisk(), (Cards{{1, "0/0/0"}, {5, "0/0/0"}}));
    }
    {
        SCOPED_TRACE("the rewrite after the exchange fails");
        const Rows initial = {{1, 0, 0, 0}};
        Fixture f(&initial);
        qvtest::validateCard(f.vali, 5);
        int calls = 0;
        {
            std::optional<qvtest::FileSizeLimit> full;
            AfterLastCheck slowDisk(f, [&] {
                if (calls++ > 0) return;
                otherProgramRenames(packet({{1, 6, 0, 0}, {77, 2, 0, 0}}));
                full.emplace(64);  // the disk fills before the rewrite
            });
            EXPECT_FALSE(f.file.synchronise().saved);
        }
        const Cards expected = {{1, "6/0/0"}, {5, "0/0/0"}, {77, "2/0/0"}};
        EXPECT_EQ(cardsOf(f.vali), expected);
        EXPECT_TRUE(f.file.synchronise().saved);
        EXPECT_EQ(cardsOnDisk(), expected);
    }
}

// Where the file swapped out cannot take its name aside, the swap is undone: the unreadable file is
// back in place, whole, and nothing is left under a temporary name.
TEST(ValidatedFile, AnUnreadableFileThatCannotMoveAsideIsPutBackAsItWas) {
    const Rows initial = {{1, 0, 0, 0}};
    Fixture f(&initial);
    otherProgramWrites("<DATAPACKET quebrado");
    qv::ValidatedFile::Outcome out;
    {
        PlantedFault fault(f, [](const char* step, const QString& path) {
            return QString(step) == "rename" && path.contains(".ilegivel-") ? EIO : 0;
        });
        out = f.file.synchronise();
    }
    EXPECT_FALSE(out.saved);
    EXPECT_TRUE(out.text.contains(QString::fromUtf8("nenhuma cópia dele foi guardada")))
        << out.text.toStdString();
    EXPECT_EQ(readAll("Validadas.cds"), "<DATAPACKET quebrado");
    EXPECT_TRUE(QDir().entryList({"Validadas.cds.*"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(f.file.synchronise().saved);
    EXPECT_EQ(cardsOnDisk(), (Cards{{1, "0/0/0"}}));
}

// The write that would put another program's edit on disk, handed back by the exchange and merged,
// fails at one of its steps: the edit stays unsaved in memory, and once the disk works the next
// synchronisation writes it.
TEST(ValidatedFile, AMergedEditWhoseWriteFailsIsWrittenByTheNextSynchronisation) {
    for (const char* step : {"write", "sync", "exchange"}) {
        SCOPED_TRACE(step);
        const Rows initial = {{1, 0, 0, 0}};
        Fixture f(&initial);
        qvtest::validateCard(f.vali, 5);
        int rounds = 0;
        {
            AfterLastCheck slowDisk(f, [&] {
                // Its edit holds the operator's card too: merged, it changes nothing in memory.
                if (rounds++ == 0) otherProgramRenames(packet({{1, 6, 0, 0}, {5, 0, 0, 0}, {77, 2, 0, 0}}));
            });
            // The second round's write: its content written and synced before its last check
            // (the first round's check counted already), swapped in after it.
            PlantedFault failing(f, [&](const char* s, const QString& path) {
                const int round = QString(s) == "exchange" ? rounds : rounds + 1;
                return round == 2 && QString(s) == step && path.endsWith("Validadas.cds") ? EIO : 0;
            });
            const qv::ValidatedFile::Outcome out = f.file.synchronise();
            EXPECT_FALSE(out.saved);
            EXPECT_TRUE(out.reason.contains(QString::fromUtf8("erro de entrada e saída")))
                << out.reason.toStdString();
        }
        const Cards expected = {{1, "6/0/0"}, {5, "0/0/0"}, {77, "2/0/0"}};
        EXPECT_EQ(cardsOf(f.vali), expected);
        EXPECT_EQ(cardsOnDisk(), (Cards{{1, "0/0/0"}, {5, "0/0/0"}})) << "the first round's write";
        EXPECT_TRUE(f.file.synchronise().saved);
        EXPECT_EQ(cardsOnDisk(), expected);
        EXPECT_TRUE(QDir().entryList({"Validadas.cds.*"}, QDir::Files | QDir::Hidden).isEmpty())
            << "nothing left beside once the edit is on the path";
    }
}

namespace {

// What a program killed at this instant leaves: the folder's files as they are, copied.
QString snapshotFolder(const QString& into) {
    QDir().mkpath(into);
    for (const QString& name : QDir().entryList(QDir::Files | QDir::Hidden))
        QFile::copy(name, into + "/" + name);
    return into;
}

// Whether card `n` stands, with batch number `lote`, in the validated-cards file at `path`.
bool holdsCard(const QString& path, int n, int lote) {
    qv::Table t(path, qv::realFileSystem());
    if (!t.open().ok) return false;
    return t.locate("Numero", n) && t.asInteger("Lote") == lote;
}

}  // namespace

// Another program's edit handed back by the exchange lives under the new file's name until its
// merge is written. A program killed at any moment of that, then started again, keeps the edit:
// at the path, or in a copy aside; the start removes only what the file holds already.
TEST(ValidatedFile, AKillAtAnyMomentOfAWriteNeverLosesAnEditAnotherProgramMade) {
    const Rows initial = {{1, 0, 0, 0}};
    Fixture f(&initial);
    qvtest::validateCard(f.vali, 5);
    QTemporaryDir kills;
    QStringList snapshots;
    bool edited = false;  // from the other program's rename on
    auto kill = [&](const char* moment) {
        if (edited)
            snapshots << snapshotFolder(kills.filePath(QString("%1-%2").arg(snapshots.size()).arg(moment)));
    };
    int rounds = 0;
    f.fs.afterSync = [&](const QString&) { kill("synced"); };
    f.fs.beforeNaming = [&](const QString&) {
        kill("checked");
        if (rounds++ > 0) return;
        otherProgramRenames(packet({{1, 0, 0, 0}, {77, 2, 0, 0}}));
        edited = true;
        kill("edited");
    };
    f.fs.afterReplace = [&](const QString&) { kill("swapped"); };
    f.fs.onPause = [&] { kill("waiting"); };
    EXPECT_TRUE(f.file.synchronise().saved);
    f.fs = qvtest::FakeFileSystem();
    ASSERT_EQ(rounds, 2) << "the edit was handed back and merged";
    EXPECT_TRUE(holdsCard("Validadas.cds", 77, 2));
    ASSERT_GE(snapshots.size(), 5);
    for (const QString& folder : snapshots) {
        SCOPED_TRACE(folder.toStdString());
        QStringList keptAside;
        qv::removeLeftoverNewFiles(folder, qv::realFileSystem(), &keptAside);
        const QStringList left = QDir(folder).entryList({"*.novo-*"}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
        bool kept = holdsCard(folder + "/Validadas.cds", 77, 2);
        for (const QString& copy : QDir(folder).entryList({"Validadas.cds.ilegivel-*"}, QDir::Files))
            kept = kept || holdsCard(folder + "/" + copy, 77, 2);
        EXPECT_TRUE(kept) << "the other program's edit is on the path or kept aside";
    }
}

// The start removes a leftover new file only when nothing of it would be lost.
TEST(ValidatedFile, ALeftoverNewFileGoesOnlyWhenTheFileHoldsItAlready) {
    qvtest::WorkFolder folder;
    otherProgramWrites(packet({{1, 0, 0, 0}}));
    auto leftover = [](const QByteArray& bytes) {
        QFile f("Validadas.cds.novo-Ab12Cd");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        int copiesBefore;
        qv::LeftoverFate fate;
    };
    const Case cases[] = {
        {"the same bytes as the file", packet({{1, 0, 0, 0}}), 0, qv::LeftoverFate::Remove},
        {"empty", QByteArray(), 0, qv::LeftoverFate::Remove},
        {"another version", packet({{1, 0, 0, 0}, {77, 2, 0, 0}}), 0, qv::LeftoverFate::KeepAside},
        {"another version, the copies at their bound", packet({{77, 2, 0, 0}}), qv::kMaxKeptAside,
         qv::LeftoverFate::Leave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& old : asideFiles()) QFile::remove(old);
        for (int k = 0; k < c.copiesBefore; ++k) {
            QFile old(QString("Validadas.cds.ilegivel-20260101-0000%1").arg(k, 2, 10, QChar('0')));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        }
        leftover(c.bytes);
        EXPECT_EQ(qv::leftoverFate("Validadas.cds.novo-Ab12Cd", qv::realFileSystem()), c.fate);
        QStringList kept;
        EXPECT_EQ(qv::removeLeftoverNewFiles(QDir::currentPath(), qv::realFileSystem(), &kept),
                  c.fate == qv::LeftoverFate::Leave ? 0 : 1);
        EXPECT_EQ(QFileInfo::exists("Validadas.cds.novo-Ab12Cd"), c.fate == qv::LeftoverFate::Leave);
        if (c.fate == qv::LeftoverFate::KeepAside) {
            ASSERT_EQ(kept.size(), 1);
            EXPECT_EQ(readAll(kept.first()), c.bytes);
        }
        QFile::remove("Validadas.cds.novo-Ab12Cd");
    }
}

// A file that could not be set aside because the disk failed is told as left without a copy; the
// write that later replaces it tells where it was kept, though the file's cause was told already.
TEST(ValidatedFile, TheCopyOfAnUnreadableFileIsNamedOnceAWriteThatFailedSucceeds) {
    const Rows initial = {{1, 0, 0, 0}};
    Fixture f(&initial);
    otherProgramWrites("<DATAPACKET quebrado");
    qvtest::validateCard(f.vali, 5);
    {
        PlantedFault failing(
            f, [](const char* step, const QString&) { return QString(step) == "sync" ? EIO : 0; });
        f.file.tell(f.file.synchronise());
    }
    ASSERT_EQ(f.boxes(), 1);
    EXPECT_TRUE(f.dialogs.last()->text.contains(QString::fromUtf8("nenhuma cópia dele foi guardada")));
    qvtest::validateCard(f.vali, 6);
    f.file.tell(f.file.synchronise());
    ASSERT_EQ(asideFiles().size(), 1);
    ASSERT_EQ(f.boxes(), 2) << "the copy's name is news";
    EXPECT_TRUE(f.dialogs.last()->text.contains(asideFiles().first()))
        << f.dialogs.last()->text.toStdString();
    EXPECT_EQ(cardsOnDisk(), (Cards{{1, "0/0/0"}, {5, "0/0/0"}, {6, "0/0/0"}}));
    // Broken again and written: the lasting cause stays told once.
    otherProgramWrites("<DATAPACKET quebrado");
    f.file.tell(f.file.synchronise());
    EXPECT_EQ(f.boxes(), 2);
}

// Past the bound of copies aside, whatever breaks the file (no table, rows that cannot stand, a
// field missing) is one cause: told once until copies are removed, then told again when reached.
TEST(ValidatedFile, TheBoundOfCopiesIsToldOnceUntilCopiesAreRemoved) {
    const Rows initial = {{1, 0, 0, 0}};
    Fixture f(&initial);
    auto fillToTheBound = [] {
        for (int k = asideFiles().size(); k < qv::kMaxKeptAside; ++k) {
            QFile old(QString("Validadas.cds.ilegivel-20260101-0000%1").arg(k, 2, 10, QChar('0')));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        }
    };
    fillToTheBound();
    const QByteArray breaks[] = {
        "<DATAPACKET quebrado",
        packet({{1, 0, 0, 0}, {2, 0, 0, 0}, {2, 3, 0, 0}}),
        R"(<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="Numero" fieldtype="i4"/></FIELDS>)"
        R"(<PARAMS/></METADATA><ROWDATA><ROW Numero="1"/></ROWDATA></DATAPACKET>)",
        "<outro quebrado",
    };
    int entry = 10;
    for (const QByteArray& broken : breaks) {
        otherProgramWrites(broken);
        qvtest::validateCard(f.vali, ++entry);
        const qv::ValidatedFile::Outcome out = f.file.synchronise();
        f.file.tell(out);
        EXPECT_FALSE(out.saved);
        EXPECT_EQ(readAll("Validadas.cds"), broken) << "left as it is";
    }
    ASSERT_EQ(f.boxes(), 1);
    EXPECT_TRUE(f.dialogs.last()->text.contains(QString::fromUtf8("Já há 10 cópias")))
        << f.dialogs.last()->text.toStdString();
    for (const QString& kept : asideFiles()) QFile::remove(kept);
    const qv::ValidatedFile::Outcome written = f.file.synchronise();
    f.file.tell(written);
    EXPECT_TRUE(written.saved);
    EXPECT_EQ(f.boxes(), 2) << "where the file left as it was is kept now";
    fillToTheBound();
    otherProgramWrites("<DATAPACKET quebrado");
    f.file.tell(f.file.synchronise());
    EXPECT_EQ(f.boxes(), 3) << "reached again after the copies were removed";
}

// The real wait, on the machine's own clock: another program truncates the file and writes half of
// it again every 100 ms for 6 s. While the program waits for the file to settle, its windows' thread
// goes on answering (timers fire, posted work runs); a synchronisation asked for meanwhile does not
// start inside it, and what waits for the end runs once it is over. Nothing is lost.
TEST(ValidatedFile, WaitingForAFileToSettleLeavesTheWindowsAnswering) {
    qvtest::WorkFolder folder;
    otherProgramWrites(packet({{1, 0, 0, 0}}));
    qv::Table vali("Validadas.cds", qv::realFileSystem());
    vali.setIndexFieldNames("Numero");
    qvtest::FakeDialogs dialogs;
    qv::Notices notices;
    qv::WindowsFileSystem machine;
    qv::ValidatedFile file(vali, &dialogs, notices, machine);  // the windows' real file system and clock
    file.start();
    qvtest::validateCard(vali, 5);

    const QByteArray half = packet({{1, 0, 0, 0}, {5, 0, 0, 0}, {77, 2, 0, 0}}).left(60);
    std::atomic<bool> writing{true};
    std::thread other([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
        while (std::chrono::steady_clock::now() < until) {
            const int fd = ::open("Validadas.cds", O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd >= 0) {
                (void)!::write(fd, half.constData(), size_t(half.size()));
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        writing = false;
    });
    int ticks = 0;
    bool postedRan = false, nestedStarted = true, stepRan = false, stepRanInside = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(50);
    QObject context;
    QTimer::singleShot(300, &context, [&] {
        postedRan = file.synchronising();
        // An activation or an entry arriving now: no synchronisation inside this one.
        const qv::ValidatedFile::Outcome nested = file.synchronise();
        nestedStarted = !nested.text.isEmpty() || dialogs.calls.size() > 0;
        file.whenSettled(&context, [&] {
            stepRan = true;
            stepRanInside = file.synchronising();
        });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the file is being rewritten
    const qv::ValidatedFile::Outcome out = file.synchronise();
    const int ticksDuringTheWait = ticks;
    EXPECT_GT(ticksDuringTheWait, 0) << "timers fired while the file settled";
    EXPECT_TRUE(postedRan) << "posted work ran during the wait";
    EXPECT_FALSE(nestedStarted);
    EXPECT_FALSE(stepRan) << "queued for after the synchronisation";
    QCoreApplication::processEvents();
    EXPECT_TRUE(stepRan);
    EXPECT_FALSE(stepRanInside);
    EXPECT_TRUE(out.saved) << out.text.toStdString();

    other.join();
    otherProgramWrites(packet({{1, 0, 0, 0}, {5, 0, 0, 0}, {77, 2, 0, 0}}));
    EXPECT_TRUE(file.synchronise().saved);
    EXPECT_EQ(cardsOnDisk(), (Cards{{1, "0/0/0"}, {5, "0/0/0"}, {77, "2/0/0"}}));
    EXPECT_EQ(cardsOf(vali), (Cards{{1, "0/0/0"}, {5, "0/0/0"}, {77, "2/0/0"}}));
}

namespace {

// Another program doing `act` every `everyMs` for at most `seconds`, until stopped.
class OtherProgramKeepsAt {
public:
    OtherProgramKeepsAt(int seconds, int everyMs, std::function<void(int)> act)
        : thread_([=, this] {
              const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
              for (int k = 0; !stop_ && std::chrono::steady_clock::now() < until; ++k) {
                  act(k);
                  std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
              }
              going_ = false;
          }) {}
    ~OtherProgramKeepsAt() { stopNow(); }
    // True while it has not given up by itself.
    bool going() const { return going_; }
    void stopNow() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> stop_{false}, going_{true};
    std::thread thread_;
};

bool isWholePacket(const qv::FileContent& c) { return c.bytes.endsWith("</DATAPACKET>\n"); }

}  // namespace

// The wait for a half-written file ends at its limit of 5 s however long another program goes on
// rewriting it: here for 8 s.
TEST(ValidatedFile, TheWaitForAFileToSettleEndsAtItsLimit) {
    qvtest::WorkFolder folder;
    const QByteArray half = packet({{1, 0, 0, 0}, {77, 2, 0, 0}}).left(60);
    OtherProgramKeepsAt other(8, 100, [&](int) {
        const int fd = ::open("Validadas.cds", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            (void)!::write(fd, half.constData(), size_t(half.size()));
            ::close(fd);
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const qv::FileContent c = qv::readSettled("Validadas.cds", isWholePacket, qv::realFileSystem());
    const bool endedWhileWriting = other.going();
    other.stopNow();
    EXPECT_FALSE(isWholePacket(c));
    EXPECT_TRUE(endedWhileWriting) << "the wait lasted until the other program stopped";
}

// Only what another program's write changes restarts the quiet second: a change of the status time
// alone (the mode changed, a second name given and taken away, as another program may do at any
// time) while a half-written file sits there leaves the wait to end about a second after the write.
TEST(ValidatedFile, AChangeOfTheStatusTimeAloneDoesNotProlongTheWait) {
    qvtest::WorkFolder folder;
    otherProgramWrites(packet({{1, 0, 0, 0}}).left(60));  // half written, just now
    OtherProgramKeepsAt other(4, 50, [](int k) {
        if (k % 2 == 0) {
            ::chmod("Validadas.cds", (k % 4 == 0) ? 0600 : 0644);
        } else {
            (void)!::link("Validadas.cds", "Validadas.cds.outro-nome");
            ::unlink("Validadas.cds.outro-nome");
        }
    });
    const qv::FileContent c = qv::readSettled("Validadas.cds", isWholePacket, qv::realFileSystem());
    const bool endedWhileTouched = other.going();
    other.stopNow();
    EXPECT_EQ(c.status, qv::FileContent::Read);
    EXPECT_TRUE(endedWhileTouched) << "the status time kept the wait going";
}
