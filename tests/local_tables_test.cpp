// The life cycles of the system's tables across start-up, draws and restarts.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "FileSizeLimit.h"
#include "SystemFixture.h"
#include "TableFile.h"
#include "TestFiles.h"
#include "ValidatedPacket.h"
#include "WinnerCheck.h"
#include "panels/PanelValidacao.h"

// Locks refused as a file system without them refuses them (a network share): set, `flock` fails
// with this error; otherwise it is the system's own.
static int refusedLockError = 0;

extern "C" int flock(int fd, int operation) noexcept {
    using Flock = int (*)(int, int);
    static const auto real = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    if (refusedLockError) {
        errno = refusedLockError;
        return -1;
    }
    return real(fd, operation);
}

namespace {

using qvtest::readAll;
using qvtest::writeFile;

QStringList filesOf(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

QStringList asideOf(const QString& folder, const QString& file = "Validadas.cds") {
    QStringList aside;
    for (const QString& f : filesOf(folder))
        if (f.startsWith(file + ".ilegivel-")) aside << f;
    return aside;
}

// Card number -> Lote, as the file on disk holds them.
QMap<int, int> cardsOnDisk() {
    QMap<int, int> cards;
    qv::Table t("Validadas.cds", qv::realFileSystem());
    if (!t.open().ok) return cards;
    for (t.first(); !t.eof(); t.next()) cards.insert(t.asInteger("Numero"), t.asInteger("Lote"));
    return cards;
}

QStringList noticesOf(const qvtest::FakeDialogs& dialogs) {
    QStringList texts;
    for (const qvtest::DialogCall& c : dialogs.calls)
        if (c.kind == qvtest::DialogCall::Information) texts << c.text;
    return texts;
}

// Types an entry into the validation panel and presses Enter, as the operator does.
void typeEntry(const QString& text) {
    auto* edit = qvtest::find<QLineEdit>(MainForm, "EditVal");
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace

TEST(LocalTables, FirstStartInAnEmptyFolderWritesTheFourFiles) {
    qvtest::System sys;
    sys.main()->FormActivate();
    const QStringList files = filesOf(sys.folder.path());
    for (const char* f : {"Validadas.cds", "premios.cds", "RodaSorte.cds", "DezRes.cds"})
        EXPECT_TRUE(files.contains(f)) << f << " missing from " << files.join(",").toStdString();

    qv::Table pre("premios.cds", qv::realFileSystem());
    ASSERT_TRUE(pre.open().ok);
    ASSERT_EQ(pre.recordCount(), 1);
    pre.first();
    EXPECT_EQ(pre.asInteger("CorDezena"), 255);
    EXPECT_EQ(pre.asInteger("CorFundo"), 16777215);
    EXPECT_EQ(pre.asString("CFundo"), "Nenhum");
    EXPECT_EQ(pre.asInteger("ChanceBLeft"), 102);
}

TEST(LocalTables, ValidatedCardsSurviveARestartAndSpinRowsDoNot) {
    qvtest::WorkFolder folder;
    {
        qvtest::FakeServices fakes;
        qv::createWindows(fakes.services());
        qvtest::validateCard(MainForm->state.tables.TableVali, 42);
        qvtest::validateCard(MainForm->state.tables.TableVali, 7);
        auto& rod = MainForm->state.tables.TableRod;
        rod.insert();
        rod.setValue("PremioRod", 1);
        rod.setValue("Numero", "00042");
        ASSERT_TRUE(rod.post().ok);
        qv::destroyWindows();
    }
    qvtest::FakeServices fakes;
    qv::createWindows(fakes.services());
    auto& vali = MainForm->state.tables.TableVali;
    ASSERT_EQ(vali.recordCount(), 2);
    vali.first();
    EXPECT_EQ(vali.asInteger("Numero"), 7);
    vali.next();
    EXPECT_EQ(vali.asInteger("Numero"), 42);
    EXPECT_EQ(MainForm->state.tables.TableRod.recordCount(), 0);
    qv::destroyWindows();
}

TEST(LocalTables, BrokenSettingsFileIsReplacedByTheDefaultsSilently) {
    qvtest::System sys(
        [](const QString& folder) { writeFile(folder + "/premios.cds", "<DATAPACKET garbage"); });
    auto& pre = sys.tables().TablePre;
    ASSERT_TRUE(pre.isOpen());
    pre.first();
    EXPECT_EQ(pre.asString("CFundo"), "Nenhum");
    EXPECT_EQ(sys.fakes.dialogs.calls.size(), 0u);
}

TEST(LocalTables, SettingsFileWithoutCFundoOrWithoutItsRowIsReplacedByTheDefaultRow) {
    const QByteArray head = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    const QByteArray others =
        "<FIELD attrname=\"CorDezena\" fieldtype=\"i4\"/><FIELD attrname=\"CorFundo\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"ChanceALeft\" fieldtype=\"i4\"/><FIELD attrname=\"ChanceATop\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"ChanceBLeft\" fieldtype=\"i4\"/><FIELD attrname=\"ChanceBTop\" fieldtype=\"i4\"/>";
    const QByteArray cfundo = "<FIELD attrname=\"CFundo\" fieldtype=\"string\" WIDTH=\"70\"/>";
    const QByteArray rows = "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    const QByteArray tail = "</ROWDATA></DATAPACKET>";
    const QByteArray row = "<ROW CorDezena=\"65280\" CorFundo=\"0\" ChanceALeft=\"50\" ChanceATop=\"60\"/>";
    // Without CFundo the colours of its row are not taken. With CFundo but no row there are no
    // settings to keep, and the emission panels need the one row.
    const std::pair<const char*, QByteArray> files[] = {
        {"without CFundo", head + others + rows + row + tail},
        {"without a row", head + others + cfundo + rows + tail},
    };
    for (const auto& [what, content] : files) {
        SCOPED_TRACE(what);
        qvtest::System sys([&](const QString& folder) { writeFile(folder + "/premios.cds", content); });
        EXPECT_EQ(sys.fakes.dialogs.calls.size(), 0u);
        qv::Table& pre = sys.tables().TablePre;
        ASSERT_TRUE(pre.isOpen());
        ASSERT_EQ(pre.recordCount(), 1);
        pre.first();
        EXPECT_EQ(pre.asString("CFundo"), "Nenhum");
        EXPECT_EQ(pre.asInteger("CorDezena"), 255);
        EXPECT_EQ(pre.asInteger("CorFundo"), 16777215);
        EXPECT_EQ(pre.asInteger("ChanceALeft"), 13);
        EXPECT_EQ(pre.asInteger("ChanceBTop"), 16);
        // The file itself now holds the default row.
        qv::Table onDisk("premios.cds", qv::realFileSystem());
        ASSERT_TRUE(onDisk.open().ok);
        ASSERT_EQ(onDisk.recordCount(), 1);
        EXPECT_EQ(onDisk.asString("CFundo"), "Nenhum");
        EXPECT_EQ(onDisk.asInteger("CorDezena"), 255);
    }
}

namespace {

// "Numero integer", "Chance text 1": a table's fields in their order.
QStringList fieldList(const qv::Table& t) {
    QStringList out;
    for (const qv::FieldDef& f : t.fields())
        out << (f.type == qv::FieldType::Integer ? f.name + " integer"
                                                 : QString("%1 text %2").arg(f.name).arg(f.size));
    return out;
}

}  // namespace

TEST(LocalTables, EveryTableHasItsFileIndexAndFields) {
    qvtest::System sys;
    qv::LocalTables& t = sys.tables();
    t.drawOpening();              // defines the balls drawn and the winners
    ASSERT_TRUE(t.reportOpen());  // the report's winners take their fields from the file

    QStringList spinDigits, cardNumbers, cardMarks;
    for (int i = 1; i <= 5; ++i) spinDigits << QString("S%1 text 1").arg(i);
    for (int i = 1; i <= 25; ++i) cardNumbers << QString("N%1 text 2").arg(i);
    for (int i = 1; i <= 25; ++i) cardMarks << QString("M%1 text 2").arg(i);
    const QStringList winners = {"Numero integer", "Chance text 1", "Tipo text 14",
                                 "Pedras integer", "Pedra integer", "PedraDec integer",
                                 "Lote integer",   "Lan integer",   "Regional integer"};
    struct Def {
        const char* name;
        const qv::Table& table;
        const char* file;
        const char* index;
        QStringList fields;
    };
    const Def defs[] = {
        {"TableVali",
         t.TableVali,
         "Validadas.cds",
         "Numero",
         {"Numero integer", "Lote integer", "Lan integer", "Regional integer"}},
        // The balls drawn keep the order in which they were marked, also past midnight.
        {"TableOrd", t.TableOrd, "c:ordem.cds", "", {"Hora text 10", "Dezena text 2"}},
        {"TableGanha", t.TableGanha, "ganhadoras.cds", "Pedras;Tipo;Numero", winners},
        {"TableGanhaRel", t.TableGanhaRel, "ganhadoras.cds", "Pedras;Tipo;Numero", winners},
        {"TableRod", t.TableRod, "RodaSorte.cds", "PremioRod",
         QStringList{"PremioRod integer", "Numero text 8", "Lote integer", "Lan integer",
                     "Regional integer"} +
             spinDigits},
        {"TablePre",
         t.TablePre,
         "premios.cds",
         "",
         {"CorDezena integer", "CorFundo integer", "CFundo text 70", "ChanceALeft integer",
          "ChanceATop integer", "ChanceBLeft integer", "ChanceBTop integer"}},
        {"TableSor",
         t.TableSor,
         "sorteadas.cds",
         "decres",
         {"cartela text 6", "pedras integer", "decres integer"}},
        {"TableDezRes", t.TableDezRes, "c:DezRes.cds", "Ordem", {"Ordem integer", "Numero integer"}},
        {"TableCart", t.TableCart, "cartelas.cds", "Numero",
         QStringList{"Numero integer"} + cardNumbers + cardMarks},
    };
    for (const Def& d : defs) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(d.table.fileName(), d.file);
        EXPECT_EQ(d.table.indexFieldNames(), d.index);
        EXPECT_EQ(fieldList(d.table), d.fields);
    }
    t.reportClose();

    // The unique index of the validated cards.
    t.TableVali.insert();
    t.TableVali.setValue("Numero", 5);
    ASSERT_TRUE(t.TableVali.post().ok);
    t.TableVali.insert();
    t.TableVali.setValue("Numero", 5);
    EXPECT_FALSE(t.TableVali.post().ok);
}

TEST(LocalTables, BrokenValidatedFileIsKeptAsideReportedAndNeverOverwritten) {
    const QByteArray broken = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    qvtest::System sys([&](const QString& folder) { writeFile(folder + "/Validadas.cds", broken); });
    EXPECT_EQ(sys.tables().TableVali.recordCount(), 0);
    ASSERT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Information), 1);
    EXPECT_TRUE(sys.fakes.dialogs.last()->text.contains("Validadas.cds"));

    QStringList aside;
    for (const QString& f : filesOf(sys.folder.path()))
        if (f.startsWith("Validadas.cds.ilegivel-")) aside << f;
    ASSERT_EQ(aside.size(), 1);
    QFile kept(sys.folder.file(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), broken);
}

TEST(LocalTables, BadRowsOfTheValidatedFileAreLeftOutAndTheGoodCardsKept) {
    qvtest::WorkFolder folder;
    {
        // A file written elsewhere: no unique index, card numbers outside the base.
        qv::Table t("Validadas.cds", qv::realFileSystem());
        qv::LocalTables::defineVali(t);
        t.createDataSet();
        for (int n : {5, 5, 0, 100000, 9, 12}) qvtest::validateCard(t, n);
        ASSERT_TRUE(t.close().ok);
        // A batch number that is not a number costs its row only.
        QByteArray bytes = readAll(folder.file("Validadas.cds"));
        bytes.replace("</ROWDATA>", "<ROW Numero=\"14\" Lote=\"x\" Lan=\"0\" Regional=\"0\"/></ROWDATA>");
        writeFile(folder.file("Validadas.cds"), bytes);
    }
    const QByteArray original = readAll(folder.file("Validadas.cds"));
    qvtest::FakeServices fakes;
    qv::createWindows(fakes.services());
    auto& vali = MainForm->state.tables.TableVali;
    QList<int> kept;
    for (vali.first(); !vali.eof(); vali.next()) kept << vali.asInteger("Numero");
    EXPECT_EQ(kept, (QList<int>{5, 9, 12}));
    ASSERT_EQ(fakes.dialogs.count(qvtest::DialogCall::Information), 1);
    const QString text = fakes.dialogs.last()->text;
    EXPECT_TRUE(text.contains("cartela 5 repetida")) << text.toStdString();
    EXPECT_TRUE(text.contains("cartela 0 fora de 1 a 99999"));
    EXPECT_TRUE(text.contains("cartela 100000 fora de 1 a 99999"));
    EXPECT_TRUE(text.contains("cartela 14 com Lote \"x\"")) << text.toStdString();

    // The original is kept aside whole; the file in use holds the good cards only.
    const QStringList aside = asideOf(folder.path());
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(folder.file(aside.first())), original);
    qv::Table now("Validadas.cds", qv::realFileSystem());
    ASSERT_TRUE(now.open().ok);
    EXPECT_EQ(now.recordCount(), 3);
    qv::destroyWindows();
}

TEST(LocalTables, DrawOpeningLeavesNoWinnerOfAnEarlierDraw) {
    qvtest::System sys;
    auto& t = sys.tables();
    t.drawOpening();
    t.TableGanha.insert();
    t.TableGanha.setValue("Numero", 3);
    t.TableGanha.setValue("Chance", "A");
    t.TableGanha.setValue("Tipo", "Cheia");
    t.TableGanha.setValue("Pedras", 30);
    ASSERT_TRUE(t.TableGanha.post().ok);
    ASSERT_TRUE(t.reportOpen());
    EXPECT_EQ(t.TableGanhaRel.recordCount(), 1);
    t.reportClose();

    t.drawOpening();
    EXPECT_EQ(t.TableGanha.recordCount(), 0);
    ASSERT_TRUE(t.reportOpen());
    EXPECT_EQ(t.TableGanhaRel.recordCount(), 0);
    t.reportClose();

    t.TableGanha.insert();
    t.TableGanha.setValue("Numero", 9);
    t.TableGanha.setValue("Chance", "B");
    t.TableGanha.setValue("Tipo", "Coluna 1");
    t.TableGanha.setValue("Pedras", 6);
    ASSERT_TRUE(t.TableGanha.post().ok);
    t.drawRestart();
    EXPECT_TRUE(t.TableGanha.isOpen());
    EXPECT_EQ(t.TableGanha.recordCount(), 0);
    EXPECT_EQ(t.TableGanha.fieldIndex("Tipo"), 2);
}

// The tables of an open draw in a fresh working folder, and what they told the operator.
struct OpenDraw {
    qvtest::WorkFolder folder;
    qvtest::FakeDialogs dialogs;
    qv::LocalTables t{&dialogs, qv::realFileSystem()};
    OpenDraw() { t.drawOpening(); }
};

// With no draw in this run the report reads the winners file: the file `put` leaves there (a file of
// the program's form before) is refused for `cause`, and stays as it is, not kept aside.
void expectRefusedWhenRead(const std::function<void(const QString& path)>& put, const QString& cause) {
    qvtest::WorkFolder folder;
    qvtest::FakeDialogs dialogs;
    qv::LocalTables t{&dialogs, qv::realFileSystem()};
    const QString path = folder.file("ganhadoras.cds");
    qv::Table own("ganhadoras.cds", qv::realFileSystem());
    qv::LocalTables::defineGanha(own);
    own.createDataSet();
    own.insert();
    own.setValue("Numero", 1);
    own.setValue("Chance", "A");
    own.setValue("Tipo", "Cheia");
    own.setValue("Pedras", 20);
    own.post();
    EXPECT_TRUE(own.close().ok);
    put(path);
    const qint64 size = QFileInfo(path).size();
    EXPECT_FALSE(t.reportOpen());
    t.reportClose();
    EXPECT_EQ(QFileInfo(path).size(), size);
    EXPECT_TRUE(asideOf(folder.path(), "ganhadoras.cds").isEmpty());
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].text, qv::cannotReadText(path, cause)) << dialogs.calls[0].text.toStdString();
}

// Every card, both chances, every prize, with the widest values a draw records: the draw report
// reads back the file the program wrote, and only a file beyond that is refused.
TEST(LocalTables, TheLargestWinnersFileADrawCanWriteIsWrittenAndShownByTheReport) {
    OpenDraw draw;
    auto& [folder, dialogs, t] = draw;
    qv::Table& g = t.TableGanha;
    g.beginBulkInsert();
    for (int n = 1; n <= 99999; ++n) {
        for (const char* chance : {"A", "B"}) {
            for (int p = int(qv::Prize::Coluna1); p <= int(qv::Prize::Cheia); ++p) {
                g.insert();
                g.setValue("Numero", n);
                g.setValue("Chance", chance);
                g.setValue("Tipo", qv::tipoText(qv::Prize(p)));
                g.setValue("Pedras", 50);
                g.setValue("Lote", 9999);
                g.setValue("Lan", 999);
                g.setValue("Regional", 999);
                g.post();
            }
        }
    }
    g.endBulkInsert();
    ASSERT_EQ(g.recordCount(), qv::LocalTables::kMostWinnerRows);

    ASSERT_TRUE(t.reportOpen()) << (dialogs.calls.empty() ? "" : dialogs.calls.back().text.toStdString());
    EXPECT_GT(QFileInfo(folder.file("ganhadoras.cds")).size(), qv::kMaxTableFileBytes);
    EXPECT_EQ(t.TableGanhaRel.recordCount(), qv::LocalTables::kMostWinnerRows);
    t.TableGanhaRel.last();
    EXPECT_EQ(t.TableGanhaRel.asInteger("Numero"), 99999);
    EXPECT_EQ(t.TableGanhaRel.asString("Tipo"), "Coluna 5");
    t.reportClose();
    EXPECT_TRUE(dialogs.calls.empty());

    // Past the largest file its rows allow (here a sparse file, nothing to read) it is kept aside
    // unread, and the winners written again in its place.
    const qint64 past =
        qv::largestDataPacket(qv::LocalTables::ganhaFields(), qv::LocalTables::kMostWinnerRows) + 1;
    ASSERT_TRUE(QFile::resize(folder.file("ganhadoras.cds"), past));
    EXPECT_TRUE(t.reportOpen());
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_TRUE(dialogs.calls[0].text.contains("guardado como")) << dialogs.calls[0].text.toStdString();
    EXPECT_EQ(t.TableGanhaRel.recordCount(), qv::LocalTables::kMostWinnerRows);
    t.reportClose();

    // Read with no draw in this run, it is refused before it is read.
    expectRefusedWhenRead(
        [&](const QString& path) { ASSERT_TRUE(QFile::resize(path, past)); },
        QString("passa de %1 MB, mais do que um sorteio pode gravar").arg((past - 1) >> 20));
}

// A winners file of more rows than a draw can write, however small, put in place during a draw:
// refused with the true reason before either table reads it, kept aside, and the draw's winners
// stay and are written in its place.
TEST(LocalTables, AWinnersFileOfMoreRowsThanADrawCanWriteIsRefusedUnread) {
    OpenDraw draw;
    auto& [folder, dialogs, t] = draw;
    qv::Table& g = t.TableGanha;
    g.insert();
    g.setValue("Numero", 7);
    g.setValue("Tipo", "Cheia");
    g.post();
    ASSERT_TRUE(g.save());

    // A row more than every card, both chances and every prize; short rows, a few bytes each.
    QByteArray rows =
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"Numero\" fieldtype=\"i4\"/><FIELD attrname=\"Chance\" fieldtype=\"string\" "
        "WIDTH=\"1\"/><FIELD attrname=\"Tipo\" fieldtype=\"string\" WIDTH=\"14\"/><FIELD "
        "attrname=\"Pedras\" fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA><ROWDATA>";
    for (qint64 i = 0; i <= qv::LocalTables::kMostWinnerRows; ++i)
        rows += "<ROW Numero=\"1\" Chance=\"A\" Tipo=\"Cheia\" Pedras=\"5\"/>";
    rows += "</ROWDATA></DATAPACKET>";
    writeFile(folder.file("ganhadoras.cds"), rows);

    EXPECT_TRUE(t.reportOpen());
    ASSERT_EQ(dialogs.calls.size(), 1u);
    const QStringList aside = asideOf(folder.path(), "ganhadoras.cds");
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(folder.file(aside[0])), rows);
    EXPECT_EQ(dialogs.calls[0].text,
              "O arquivo \"" + qv::shownPath(folder.file("ganhadoras.cds")) +
                  "\" não é o que o sistema gravou por último: outro programa o alterou.\nEle foi guardado "
                  "como \"" +
                  qv::shownPath(folder.file(aside[0])) +
                  "\", e a cartela premiada do sorteio, que continua na memória, foi gravada no lugar dele.")
        << dialogs.calls[0].text.toStdString();
    EXPECT_EQ(t.TableGanhaRel.recordCount(), 1);
    ASSERT_TRUE(g.isOpen());
    EXPECT_EQ(g.recordCount(), 1);
    t.reportClose();

    // Read with no draw in this run, it is refused with the true reason before it is read.
    expectRefusedWhenRead(
        [&](const QString& path) { writeFile(path, rows); },
        "tem mais de 1.799.982 linhas, mais do que um sorteio pode gravar (99.999 cartelas, "
        "cada uma nas duas chances e nos 9 prêmios)");
}

namespace {

// Winners of cards from..from+count-1 at `pedras` balls, as the winner check records them.
void addWinners(qv::Table& g, int from, int count, int pedras) {
    for (int n = from; n < from + count; ++n) {
        g.insert();
        g.setValue("Numero", n);
        g.setValue("Chance", n % 2 ? "A" : "B");
        g.setValue("Tipo", "Coluna 1");
        g.setValue("Pedras", pedras);
        for (const char* f : {"Lote", "Lan", "Regional"}) g.setValue(f, 0);
        ASSERT_TRUE(g.post().ok);
    }
}

// How many rows the winners file holds at each number of balls drawn (empty when it is no table).
QMap<int, int> winnersOnDisk() {
    QMap<int, int> atBall;
    qv::Table t("ganhadoras.cds", qv::realFileSystem());
    t.setFileSizeCap(qint64(1) << 30);
    if (!t.open().ok) return atBall;
    for (t.first(); !t.eof(); t.next()) ++atBall[t.asInteger("Pedras")];
    return atBall;
}

// The start of a winners file as the program writes it, up to its first row.
QByteArray winnersHead() {
    qv::Table t("x.cds", qv::realFileSystem());
    qv::LocalTables::defineGanha(t);
    t.createDataSet();
    QString problem;
    QByteArray bytes = t.fileBytes(&problem);
    return bytes.left(bytes.indexOf("</ROWDATA>"));
}

void makeSparse(const QString& path, const QByteArray& start, qint64 size) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(start);
    ASSERT_TRUE(f.resize(size));  // the rest: zeros that take no disk
}

// A winners file spoiled in place of the draw's own between two reports, as another program or a
// damaged disk leaves it.
struct Spoiled {
    const char* name;
    std::function<void(const QString& path)> spoil;
    QString cause;  // what the refusal says of it where the file is read
};

// The draw's 10 winners written by a report, the file spoiled, the report asked for again: the
// winners stay, the spoiled file is kept aside unread (named once), they are written in its place,
// and the report after one more ball holds every winner. Read with no draw, it is refused.
void expectWinnersSurvive(const Spoiled& c) {
    SCOPED_TRACE(c.name);
    expectRefusedWhenRead(c.spoil, c.cause);
    OpenDraw draw;
    auto& [folder, dialogs, t] = draw;
    qv::Table& g = t.TableGanha;
    addWinners(g, 1, 10, 20);
    ASSERT_TRUE(t.reportOpen());
    t.reportClose();
    const QString path = folder.file("ganhadoras.cds");
    c.spoil(path);
    const qint64 spoiledSize = QFileInfo(path).size();

    ASSERT_TRUE(t.reportOpen());
    EXPECT_EQ(g.recordCount(), 10);
    EXPECT_EQ(t.TableGanhaRel.recordCount(), 10);
    t.reportClose();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    const QStringList aside = asideOf(folder.path(), "ganhadoras.cds");
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(folder.file(aside[0])).size(), spoiledSize);
    const QString text = dialogs.calls[0].text;
    EXPECT_TRUE(text.startsWith("O arquivo \"" + qv::shownPath(path) +
                                "\" não é o que o sistema gravou por último: outro programa o alterou.\n"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("\nEle foi guardado como \"" + qv::shownPath(folder.file(aside[0])) +
                              "\", e as 10 cartelas premiadas do sorteio, que continuam na memória, foram "
                              "gravadas no lugar dele."))
        << text.toStdString();
    EXPECT_EQ(winnersOnDisk(), (QMap<int, int>{{20, 10}}));

    addWinners(g, 11, 3, 21);  // one more ball
    ASSERT_TRUE(t.reportOpen());
    EXPECT_EQ(t.TableGanhaRel.recordCount(), 13);
    t.reportClose();
    EXPECT_EQ(winnersOnDisk(), (QMap<int, int>{{20, 10}, {21, 3}}));
    EXPECT_EQ(dialogs.calls.size(), 1u) << "told once";
}

}  // namespace

TEST(LocalTables, AWinnersFileThatCannotBeReadCostsNoneOfTheDrawsWinners) {
    const Spoiled cases[] = {
        {"cut in half",
         [](const QString& path) {
             const QByteArray bytes = readAll(path);
             writeFile(path, bytes.left(bytes.size() / 2));
         },
         "o arquivo termina no meio dos dados (está vazio ou truncado)"},
        {"junk", [](const QString& path) { writeFile(path, "não é uma tabela"); },
         "o conteúdo não é XML bem formado (linha 1, coluna 1)"},
        // Just under the largest file a draw writes: nothing to read but zeros.
        {"a sparse file of zeros", [](const QString& path) { makeSparse(path, {}, qint64(440) << 20); },
         "o conteúdo não é XML bem formado (linha 1, coluna 1)"},
    };
    for (const Spoiled& c : cases) expectWinnersSurvive(c);
}

// A draw of 10 winners at ball 20 whose file the report wrote, then spoiled by another program; with
// `boundReached` the folder already holds as many copies aside as are kept. The file's path.
QString spoilWrittenWinners(OpenDraw& draw, bool boundReached) {
    addWinners(draw.t.TableGanha, 1, 10, 20);
    EXPECT_TRUE(draw.t.reportOpen());
    draw.t.reportClose();
    const QString path = draw.folder.file("ganhadoras.cds");
    if (boundReached)
        for (int i = 0; i < qv::kMaxKeptAside; ++i) writeFile(path + QString(".ilegivel-old-%1").arg(i), "x");
    writeFile(path, "não é uma tabela");
    return path;
}

// Past the bound of copies aside the spoiled file stays as it is and the report is not shown; the
// winners stay in memory, and are written once a copy can be kept again.
TEST(LocalTables, AWinnersFileThatCannotBeReadIsLeftAsItIsPastTheBoundOfCopies) {
    OpenDraw draw;
    auto& [folder, dialogs, t] = draw;
    const QString path = spoilWrittenWinners(draw, true);

    EXPECT_FALSE(t.reportOpen());
    t.reportClose();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_TRUE(dialogs.calls[0].text.contains("10 cópias")) << dialogs.calls[0].text.toStdString();
    EXPECT_TRUE(dialogs.calls[0].text.endsWith("As 10 cartelas premiadas do sorteio continuam na memória."))
        << dialogs.calls[0].text.toStdString();
    EXPECT_EQ(readAll(path), "não é uma tabela");
    EXPECT_EQ(t.TableGanha.recordCount(), 10);

    QFile::remove(path + ".ilegivel-old-0");
    ASSERT_TRUE(t.reportOpen());
    EXPECT_EQ(t.TableGanhaRel.recordCount(), 10);
    t.reportClose();
    EXPECT_EQ(winnersOnDisk(), (QMap<int, int>{{20, 10}}));
}

// The draw's winners of cards 1..count at ball 20 written by a report: the file's path.
QString writtenByAReport(OpenDraw& draw, int count) {
    addWinners(draw.t.TableGanha, 1, count, 20);
    EXPECT_TRUE(draw.t.reportOpen());
    draw.t.reportClose();
    return draw.folder.file("ganhadoras.cds");
}

// What tells the program's own winners file is what it holds: a file whose times or permissions
// alone changed (touched, made read-only and back, copied over with the same bytes) is still its
// own, quietly; an edit of the same size whose time of writing was put back is not.
TEST(LocalTables, TheWinnersFileIsTheProgramsOwnByWhatItHoldsNotByItsTimes) {
    OpenDraw draw;
    auto& [folder, dialogs, t] = draw;
    const QString path = writtenByAReport(draw, 10);
    const QByteArray written = readAll(path);
    const QByteArray native = QFile::encodeName(path);

    ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), nullptr, 0), 0);  // touched
    ASSERT_EQ(::chmod(native.constData(), 0400), 0);
    ASSERT_EQ(::chmod(native.constData(), 0644), 0);
    ASSERT_TRUE(QFile::remove(path));
    writeFile(path, written);  // the same bytes, another file
    ASSERT_TRUE(t.reportOpen());
    t.reportClose();
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(asideOf(folder.path(), "ganhadoras.cds").isEmpty());

    // Card 7 made card 8, in place, and the time of writing put back as it was.
    struct stat before;
    ASSERT_EQ(::stat(native.constData(), &before), 0);
    QByteArray edited = written;
    edited.replace("Numero=\"7\"", "Numero=\"8\"");
    ASSERT_EQ(edited.size(), written.size());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(edited), edited.size());
    }
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
    ASSERT_TRUE(t.reportOpen());
    t.reportClose();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    const QStringList aside = asideOf(folder.path(), "ganhadoras.cds");
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(folder.file(aside[0])), edited);
    EXPECT_EQ(readAll(path), written);
}

// A folder, a FIFO or a link put at the winners file's name is neither read nor written over: the
// box says why, that the report was not shown and that the winners are still in memory; once it is
// gone, the next report writes them.
TEST(LocalTables, AWinnersFileThatIsNoRegularFileStopsTheReportAndKeepsTheWinnersInMemory) {
    struct Case {
        const char* name;
        std::function<bool(const QByteArray& path)> put;
        QString cause;
    };
    const Case cases[] = {
        {"a folder", [](const QByteArray& p) { return ::mkdir(p.constData(), 0700) == 0; },
         "há uma pasta com esse nome"},
        {"a FIFO", [](const QByteArray& p) { return ::mkfifo(p.constData(), 0600) == 0; },
         "não é um arquivo comum (é um dispositivo ou um canal de comunicação)"},
        {"a link", [](const QByteArray& p) { return ::symlink("/etc/hostname", p.constData()) == 0; },
         "é um link simbólico, não um arquivo comum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDraw draw;
        auto& [folder, dialogs, t] = draw;
        const QString path = writtenByAReport(draw, 3);
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(c.put(QFile::encodeName(path)));

        EXPECT_FALSE(t.reportOpen());
        t.reportClose();
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].text, qv::cannotWriteText(path, c.cause) +
                                             "\nO relatório não foi mostrado. As 3 cartelas premiadas do "
                                             "sorteio continuam na memória.");
        EXPECT_EQ(t.TableGanha.recordCount(), 3);
        EXPECT_TRUE(qv::stampOf(path, qv::realFileSystem()).exists &&
                    !qv::stampOf(path, qv::realFileSystem()).regular);
        EXPECT_TRUE(asideOf(folder.path(), "ganhadoras.cds").isEmpty());

        QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
        ASSERT_TRUE(t.reportOpen());
        EXPECT_EQ(t.TableGanhaRel.recordCount(), 3);
        t.reportClose();
        EXPECT_EQ(winnersOnDisk(), (QMap<int, int>{{20, 3}}));
        EXPECT_EQ(dialogs.calls.size(), 1u);
    }
}

// The program ending after another program spoiled the winners file: the spoiled file is kept aside
// and told, not written over unseen, and every winner is written in its place; past the bound of
// copies it stays as it is.
TEST(LocalTables, AWinnersFileSpoiledBeforeTheEndIsKeptAsideRatherThanWrittenOver) {
    for (const bool boundReached : {false, true}) {
        OpenDraw draw;
        auto& [folder, dialogs, t] = draw;
        const QString path = spoilWrittenWinners(draw, boundReached);
        addWinners(t.TableGanha, 11, 3, 21);

        t.closeAll();
        ASSERT_EQ(dialogs.calls.size(), 1u) << boundReached;
        const QStringList kept =
            QDir(folder.path()).entryList({"ganhadoras.cds.ilegivel-2*"}, QDir::Files, QDir::Name);
        if (boundReached) {
            EXPECT_TRUE(kept.isEmpty());
            EXPECT_TRUE(
                dialogs.calls[0].text.endsWith("As 13 cartelas premiadas do sorteio não foram gravadas."))
                << dialogs.calls[0].text.toStdString();
            EXPECT_EQ(readAll(path), "não é uma tabela");
        } else {
            ASSERT_EQ(kept.size(), 1);
            EXPECT_TRUE(dialogs.calls[0].text.contains(kept[0])) << dialogs.calls[0].text.toStdString();
            EXPECT_EQ(readAll(folder.file(kept[0])), "não é uma tabela");
            EXPECT_EQ(winnersOnDisk(), (QMap<int, int>{{20, 10}, {21, 3}}));
        }
    }
}

// However big, a file that is no table is refused where it first shows it, before the rest is read:
// at its first bytes, at a byte no text holds, or where far more than a row goes by without markup
// (which the general reader would take as a table of no winner).
TEST(LocalTables, AWinnersFileThatIsNoTableIsRefusedWhereItShowsIt) {
    const QByteArray head = winnersHead();
    const QByteArray row =
        "<ROW Numero=\"1\" Chance=\"A\" Tipo=\"Cheia\" Pedras=\"20\" Lote=\"0\" Lan=\"0\" Regional=\"0\"/>\n";
    const Spoiled cases[] = {
        {"440 MB that start with junk",
         [](const QString& path) { makeSparse(path, QByteArray(2 << 20, 'A'), qint64(440) << 20); },
         "o conteúdo não é XML bem formado (linha 1, coluna 1)"},
        {"a table's start and then zeros",
         [&](const QString& path) { makeSparse(path, head + row.repeated(1000), qint64(440) << 20); },
         QString("o byte %1 é um caractere de controle (código 0), o que nenhuma tabela tem")
             .arg(head.size() + 1000 * row.size() + 1)},
        {"a table with a long text among its rows",
         [&](const QString& path) {
             writeFile(path, head + row + QByteArray(200 * 1024, 'A') + "</ROWDATA></DATAPACKET>\n");
         },
         QString::fromUtf8("não é um arquivo de tabela")},
    };
    for (const Spoiled& c : cases) expectWinnersSurvive(c);
}

// A row that no winner check could have recorded makes the file no draw's own: refused at that row,
// through the reader of the program's own form and the general one alike.
TEST(LocalTables, AWinnersFileWithARowNoDrawWritesIsRefusedAtThatRow) {
    struct Case {
        QByteArray attributes;
        QString cause;
    };
    const QByteArray good = "Chance=\"A\" Tipo=\"Cheia\" Pedras=\"20\"";
    const Case cases[] = {
        {"Numero=\"0\" " + good, "tem a cartela 0, fora de 1 a 99999"},
        {"Numero=\"100000\" " + good, "tem a cartela 100000, fora de 1 a 99999"},
        {"Numero=\"-2147483648\" " + good, "tem a cartela -2147483648, fora de 1 a 99999"},
        {good, "não tem número de cartela"},
        {"Numero=\"7\" Chance=\"A\" Tipo=\"Cheia\" Pedras=\"0\"", "tem 0 pedras sorteadas, fora de 1 a 50"},
        {"Numero=\"7\" Chance=\"A\" Tipo=\"Cheia\" Pedras=\"51\"", "tem 51 pedras sorteadas, fora de 1 a 50"},
        {"Numero=\"7\" Chance=\"A\" Tipo=\"Cheia\"", "não tem o número de pedras sorteadas"},
        {"Numero=\"7\" Chance=\"A\" Tipo=\"coluna 1\" Pedras=\"20\"",
         "tem o prêmio \"coluna 1\", que o sistema não conhece"},
        {"Numero=\"7\" Chance=\"A\" Tipo=\"" + QByteArray("&quot;").repeated(14) + "\" Pedras=\"20\"",
         "tem o prêmio \"" + QString(14, u'"') + "\", que o sistema não conhece"},
        {"Numero=\"7\" Chance=\"C\" Tipo=\"Cheia\" Pedras=\"20\"", "tem a chance \"C\", que não é A nem B"},
        {"Numero=\"7\" Tipo=\"Cheia\" Pedras=\"20\"", "não tem chance (A ou B)"},
    };
    const QByteArray head = winnersHead();
    for (const Case& c : cases) {
        const QByteArray bytes = head + "<ROW Numero=\"1\" " + good + "/>\n<ROW " + c.attributes +
                                 "/>\n<ROW Numero=\"2\" " + good + "/>\n</ROWDATA></DATAPACKET>\n";
        expectWinnersSurvive({c.attributes.constData(), [&](const QString& path) { writeFile(path, bytes); },
                              "o registro 2 " + c.cause});
    }
}

TEST(LocalTables, ActivationCountsBatchRowsAndLeavesTheFirstRowCurrent) {
    qvtest::System sys;
    auto& vali = sys.tables().TableVali;
    qvtest::validateCard(vali, 30, 0);
    qvtest::validateCard(vali, 10, 3);
    qvtest::validateCard(vali, 20, 0);
    EXPECT_EQ(sys.tables().activationBatchCount(), 1);
    EXPECT_TRUE(vali.isOpen());
    EXPECT_EQ(vali.recordCount(), 3);
    EXPECT_EQ(vali.asInteger("Numero"), 10);
    EXPECT_TRUE(QFile::exists(sys.folder.file("Validadas.cds")));
}

TEST(LocalTables, ACardListedTwiceInAFileEditedDuringTheRunIsLeftOutAtActivation) {
    qvtest::System sys;
    sys.main()->FormActivate();
    {
        // The operator edits the file while the program runs (batch numbers come this way).
        qv::Table t("other.cds", qv::realFileSystem());
        qv::LocalTables::defineVali(t);
        t.createDataSet();
        for (int n : {5, 5, 9}) qvtest::validateCard(t, n, 2);
        ASSERT_TRUE(t.close().ok);
        QFile::remove(sys.folder.file("Validadas.cds"));
        ASSERT_TRUE(QFile::rename(sys.folder.file("other.cds"), sys.folder.file("Validadas.cds")));
    }
    EXPECT_GT(sys.tables().activationBatchCount(), 0);
    auto& vali = sys.tables().TableVali;
    QList<int> kept;
    for (vali.first(); !vali.eof(); vali.next()) kept << vali.asInteger("Numero");
    EXPECT_EQ(kept, (QList<int>{5, 9}));
    ASSERT_NE(sys.fakes.dialogs.last(), nullptr);
    EXPECT_TRUE(sys.fakes.dialogs.last()->text.contains("cartela 5 repetida"))
        << sys.fakes.dialogs.last()->text.toStdString();
    // The unique index is back: a second row for card 9 is refused.
    vali.insert();
    vali.setValue("Numero", 9);
    EXPECT_FALSE(vali.post().ok);
}

TEST(LocalTables, AValidatedFileWhoseCardNumbersAreTextIsKeptAsideAndReported) {
    const QByteArray text =
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"Numero\" fieldtype=\"string\" WIDTH=\"5\"/>"
        "<FIELD attrname=\"Lote\" fieldtype=\"i4\"/><FIELD attrname=\"Lan\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"Regional\" fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
        "<ROW Numero=\"9\"/><ROW Numero=\"10\"/><ROW Numero=\"042\"/></ROWDATA></DATAPACKET>";
    qvtest::System sys([&](const QString& folder) { writeFile(folder + "/Validadas.cds", text); });
    EXPECT_EQ(sys.tables().TableVali.recordCount(), 0);
    ASSERT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Information), 1);
    EXPECT_TRUE(sys.fakes.dialogs.last()->text.contains("Numero"));
    QStringList aside;
    for (const QString& f : filesOf(sys.folder.path()))
        if (f.startsWith("Validadas.cds.ilegivel-")) aside << f;
    EXPECT_EQ(aside.size(), 1);
}

TEST(LocalTables, ARepairCutShortLeavesTheOriginalFileInPlace) {
    qvtest::WorkFolder folder;
    {
        qv::Table t("Validadas.cds", qv::realFileSystem());
        qv::LocalTables::defineVali(t);
        t.createDataSet();
        for (int n : {3, 3, 8, 21}) qvtest::validateCard(t, n);
        ASSERT_TRUE(t.close().ok);
    }
    const QByteArray original = readAll(folder.file("Validadas.cds"));
    {
        // The repaired file cannot be written (as when the start is killed before it is): the run
        // ends with every write failing.
        qvtest::FakeServices fakes;
        qvtest::FileSizeLimit limit(64);
        qv::createWindows(fakes.services());
        qv::destroyWindows();
    }
    EXPECT_EQ(readAll(folder.file("Validadas.cds")), original) << "never missing, never cut short";

    qvtest::FakeServices fakes;
    qv::createWindows(fakes.services());
    EXPECT_EQ(MainForm->state.tables.TableVali.recordCount(), 3) << "the next start repairs it again";
    qv::destroyWindows();
    EXPECT_EQ(cardsOnDisk(), (QMap<int, int>{{3, 0}, {8, 0}, {21, 0}}));
}

TEST(LocalTables, ABatchNumberWrittenByAnotherProgramSurvivesTheNextEntry) {
    qvtest::System sys;
    sys.main()->FormActivate();
    sys.main()->MenuValidacao->trigger();
    typeEntry("5");
    typeEntry("6");
    ASSERT_EQ(cardsOnDisk(), (QMap<int, int>{{5, 0}, {6, 0}}));

    // Another program gives card 5 a batch and adds card 11; the file keeps its size for the first.
    QByteArray bytes = readAll(sys.folder.file("Validadas.cds"));
    bytes.replace("<ROW Numero=\"5\" Lote=\"0\"", "<ROW Numero=\"5\" Lote=\"3\"");
    writeFile(sys.folder.file("Validadas.cds"), bytes);
    typeEntry("7");
    EXPECT_EQ(cardsOnDisk(), (QMap<int, int>{{5, 3}, {6, 0}, {7, 0}}));
    auto& vali = sys.tables().TableVali;
    ASSERT_TRUE(vali.locate("Numero", 5));
    EXPECT_EQ(vali.asInteger("Lote"), 3) << "the cards in memory follow the file";
    EXPECT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Information), 0);

    // A file broken under the running table never costs the cards in memory.
    writeFile(sys.folder.file("Validadas.cds"), "<DATAPACKET quebrado");
    typeEntry("9");
    ASSERT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Information), 1);
    EXPECT_TRUE(sys.fakes.dialogs.last()->text.contains("Validadas.cds"));
    const QStringList aside = asideOf(sys.folder.path());
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(sys.folder.file(aside.first())), "<DATAPACKET quebrado");
    EXPECT_EQ(cardsOnDisk(), (QMap<int, int>{{5, 3}, {6, 0}, {7, 0}, {9, 0}}));
}

TEST(LocalTables, ACardRemovedByTheOperatorStaysRemovedWhenTheFileChangedMeanwhile) {
    qvtest::System sys;
    auto& t = sys.tables();
    for (int n : {4, 8}) qvtest::validateCard(t.TableVali, n);
    ASSERT_TRUE(t.saveValidated());
    QByteArray bytes = readAll(sys.folder.file("Validadas.cds"));
    bytes.replace("<ROW Numero=\"8\" Lote=\"0\"", "<ROW Numero=\"8\" Lote=\"2\"");
    bytes.replace("</ROWDATA>", "<ROW Numero=\"30\" Lote=\"2\" Lan=\"0\" Regional=\"0\"/></ROWDATA>");
    writeFile(sys.folder.file("Validadas.cds"), bytes);
    ASSERT_TRUE(t.TableVali.locate("Numero", 4));
    ASSERT_TRUE(t.TableVali.deleteCurrent().ok);
    ASSERT_TRUE(t.saveValidated());
    EXPECT_EQ(cardsOnDisk(), (QMap<int, int>{{8, 2}, {30, 2}}));
}

TEST(LocalTables, AFolderThatCannotBeWrittenIsToldOnceAtStartUp) {
    qvtest::WorkFolder folder;
    qvtest::FakeServices fakes;
    {
        qvtest::FileSizeLimit nothingWritten(0);
        qv::createWindows(fakes.services());
        MainForm->FormActivate();
        MainForm->FormActivate();
        qvtest::validateCard(MainForm->state.tables.TableVali, 12);
        EXPECT_FALSE(MainForm->state.tables.saveValidated());
        MainForm->state.tables.drawOpening();
        fakes.dialogs.setNextAnswer(true);  // leave
        fakes.dialogs.setNextAnswer(true);  // leave without the unsaved card
        EXPECT_TRUE(MainForm->FormClose());
        qv::destroyWindows();
    }
    // The folder once for the validated cards; the winners of the draw once, when they are lost at
    // the end of the program.
    const QStringList warnings = noticesOf(fakes.dialogs);
    ASSERT_EQ(warnings.size(), 2) << warnings.join("\n").toStdString();
    const qvtest::DialogCall& told = fakes.dialogs.calls.front();
    EXPECT_EQ(told.kind, qvtest::DialogCall::Information);
    EXPECT_TRUE(told.text.contains(QString::fromUtf8("cartelas validadas não serão guardadas")))
        << told.text.toStdString();
    EXPECT_TRUE(warnings[1].contains("ganhadoras.cds")) << warnings[1].toStdString();
    // Leaving still asks before dropping the card that only memory holds.
    const qvtest::DialogCall* asked = nullptr;
    for (const qvtest::DialogCall& c : fakes.dialogs.calls)
        if (c.kind == qvtest::DialogCall::Question) asked = &c;
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(asked->text.contains("Quer sair assim mesmo?"));
}

// Another program leaves the file unreadable while nothing is unsaved: whatever path meets it
// next, the broken file is kept aside, the operator is told once, and the cards in memory are
// written in its place.
TEST(LocalTables, AnUnreadableFileNeverCostsTheCardsInMemoryWhateverThePath) {
    const std::pair<const char*, std::function<void(qvtest::System&)>> paths[] = {
        {"activation", [](qvtest::System& s) { s.main()->FormActivate(); }},
        {"an entry",
         [](qvtest::System& s) {
             s.main()->MenuValidacao->trigger();
             typeEntry("6");
         }},
        {"leaving",
         [](qvtest::System& s) {
             s.fakes.dialogs.setNextAnswer(true);
             EXPECT_TRUE(s.main()->FormClose());
         }},
        {"the end of the program", [](qvtest::System&) { qv::destroyWindows(); }},
    };
    for (const auto& [what, path] : paths) {
        SCOPED_TRACE(what);
        qvtest::System sys;
        sys.main()->FormActivate();
        for (int n = 1; n <= 5; ++n) qvtest::validateCard(sys.tables().TableVali, n);
        ASSERT_TRUE(sys.tables().saveValidated());
        writeFile(sys.folder.file("Validadas.cds"), "<DATAPACKET garbage");
        sys.fakes.dialogs.clear();

        path(sys);
        const QMap<int, int> onDisk = cardsOnDisk();
        for (int n = 1; n <= 5; ++n) EXPECT_TRUE(onDisk.contains(n)) << "card " << n;
        const QStringList aside = asideOf(sys.folder.path());
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readAll(sys.folder.file(aside.first())), "<DATAPACKET garbage");
        const QStringList told = noticesOf(sys.fakes.dialogs);
        ASSERT_EQ(told.size(), 1) << told.join("\n").toStdString();
        EXPECT_TRUE(told.first().contains(aside.first())) << told.first().toStdString();
    }
}

TEST(LocalTables, AnotherProgramsRemovalStaysRemovedAfterAFailedWrite) {
    qvtest::System sys;
    auto& t = sys.tables();
    for (int n = 1; n <= 5; ++n) qvtest::validateCard(t.TableVali, n);
    ASSERT_TRUE(t.saveValidated());
    // The other program removes card 4 and adds card 50 with its batch numbers.
    writeFile(
        sys.folder.file("Validadas.cds"),
        qvtest::validatedPacket({{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {5, 0, 0, 0}, {50, 7, 1, 1}}));
    qvtest::validateCard(t.TableVali, 20);
    {
        qvtest::FileSizeLimit full(64);  // the disk is full
        EXPECT_FALSE(t.saveValidated());
    }
    EXPECT_EQ(noticesOf(sys.fakes.dialogs).size(), 1);
    // Space is freed; the other program removes card 50 again.
    writeFile(sys.folder.file("Validadas.cds"),
              qvtest::validatedPacket({{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {5, 0, 0, 0}}));
    qvtest::validateCard(t.TableVali, 21);
    EXPECT_TRUE(t.saveValidated());
    EXPECT_EQ(cardsOnDisk(), (QMap<int, int>{{1, 0}, {2, 0}, {3, 0}, {5, 0}, {20, 0}, {21, 0}}));
}

// An unreadable file that could not be replaced (no room): until a synchronisation with room
// writes the cards, leaving asks before dropping them; then they are on file.
TEST(LocalTables, CardsOverAnUnreadableFileThatCouldNotBeReplacedAreAskedForUntilWritten) {
    qvtest::System sys;
    sys.main()->FormActivate();
    for (int n = 1; n <= 3; ++n) qvtest::validateCard(sys.tables().TableVali, n);
    ASSERT_TRUE(sys.tables().saveValidated());
    writeFile(sys.folder.file("Validadas.cds"), "<DATAPACKET garbage");
    qvtest::validateCard(sys.tables().TableVali, 4);
    {
        qvtest::FileSizeLimit full(0);
        EXPECT_FALSE(sys.tables().saveValidated());
        sys.fakes.dialogs.setNextAnswer(false);
        EXPECT_FALSE(sys.tables().leaving()) << "asked, and the operator stays";
        EXPECT_EQ(sys.fakes.dialogs.last()->kind, qvtest::DialogCall::Question);
    }
    EXPECT_EQ(readAll(sys.folder.file("Validadas.cds")), "<DATAPACKET garbage");
    sys.main()->FormActivate();
    EXPECT_EQ(cardsOnDisk(), (QMap<int, int>{{1, 0}, {2, 0}, {3, 0}, {4, 0}}));
    const int asked = sys.fakes.dialogs.count(qvtest::DialogCall::Question);
    EXPECT_TRUE(sys.tables().leaving());
    EXPECT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Question), asked) << "nothing left to ask about";
}

// The working folder removed while the program runs: the next entry's message gives the true cause
// and the file's whole path, though the system can no longer name the folder it works in.
TEST(LocalTables, AWorkingFolderRemovedDuringTheRunIsToldWithTheWholePath) {
    qvtest::System sys;
    sys.main()->FormActivate();
    sys.main()->MenuValidacao->trigger();
    typeEntry("5");
    ASSERT_EQ(cardsOnDisk(), (QMap<int, int>{{5, 0}}));
    ASSERT_TRUE(noticesOf(sys.fakes.dialogs).isEmpty());
    const QString whole =
        QDir::toNativeSeparators(QDir(sys.folder.path()).canonicalPath() + "/Validadas.cds");
    ASSERT_TRUE(QDir(sys.folder.path()).removeRecursively());

    typeEntry("6");
    const QStringList told = noticesOf(sys.fakes.dialogs);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith("O arquivo \"" + whole + "\" não pode ser gravado: a pasta não existe."))
        << told[0].toStdString();
    EXPECT_FALSE(told[0].contains("permissão")) << told[0].toStdString();
    EXPECT_EQ(sys.tables().TableVali.recordCount(), 2) << "the entry stays in memory";
}

// The working folder removed and made again at the same path: found again by its path, so the next
// entry writes every card there, the message stops, and leaving asks nothing.
TEST(LocalTables, AWorkingFolderMadeAgainAtItsPathIsWrittenAgain) {
    qvtest::System sys;
    sys.main()->FormActivate();
    sys.main()->MenuValidacao->trigger();
    typeEntry("5");
    ASSERT_TRUE(QDir(sys.folder.path()).removeRecursively());
    typeEntry("6");
    typeEntry("7");
    ASSERT_EQ(noticesOf(sys.fakes.dialogs).size(), 1) << "a pasta não existe, once";
    ASSERT_TRUE(QDir().mkpath(sys.folder.path()));
    typeEntry("8");
    qv::Table onFile(sys.folder.file("Validadas.cds"), qv::realFileSystem());
    ASSERT_TRUE(onFile.open().ok);
    EXPECT_EQ(onFile.recordCount(), 4);
    EXPECT_TRUE(sys.tables().leaving());
    const QStringList told = noticesOf(sys.fakes.dialogs);
    EXPECT_EQ(told.size(), 1) << told.join("\n").toStdString();
    EXPECT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Question), 0);
    EXPECT_TRUE(QFileInfo(sys.folder.file("premios.cds")).isFile());
}

// A folder made again holds a file the program never wrote: nothing is removed for lacking from it,
// the operator is told once, and later edits of that file count as edits again.
TEST(LocalTables, AFolderMadeAgainWithAnOlderFileIsMergedWithoutLosingACard) {
    auto cards = [](std::initializer_list<std::pair<int, int>> ranges) {
        std::vector<std::array<int, 4>> rows;
        for (const auto& [from, to] : ranges)
            for (int n = from; n <= to; ++n) rows.push_back({n, 0, 0, 0});
        return rows;
    };
    qvtest::System sys([&](const QString& folder) {
        writeFile(folder + "/Validadas.cds", qvtest::validatedPacket(cards({{1000, 1099}})));
    });
    sys.main()->FormActivate();
    sys.main()->MenuValidacao->trigger();
    typeEntry("1");
    ASSERT_TRUE(QDir(sys.folder.path()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(sys.folder.path()));
    writeFile(sys.folder.file("Validadas.cds"),
              qvtest::validatedPacket(cards({{1000, 1049}, {70001, 70001}})));
    typeEntry("2");
    typeEntry("3");

    QMap<int, int> expected;
    for (const auto& [from, to] : {std::pair{1, 3}, {1000, 1099}, {70001, 70001}})
        for (int n = from; n <= to; ++n) expected.insert(n, 0);
    EXPECT_EQ(cardsOnDisk(), expected);
    const QStringList told = noticesOf(sys.fakes.dialogs);
    ASSERT_EQ(told.size(), 1) << told.join("\n").toStdString();
    EXPECT_TRUE(told[0].contains("foi apagada e criada de novo")) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(
        QDir::toNativeSeparators(QDir(sys.folder.path()).canonicalPath() + "/Validadas.cds")))
        << told[0].toStdString();

    // Past that merge the file is the program's own again: another program's removal holds.
    writeFile(sys.folder.file("Validadas.cds"), qvtest::validatedPacket(cards({{1, 3}, {1000, 1099}})));
    typeEntry("4");
    expected.remove(70001);
    expected.insert(4, 0);
    EXPECT_EQ(cardsOnDisk(), expected);
    EXPECT_EQ(noticesOf(sys.fakes.dialogs).size(), 1);
}

// A folder made again gets every table at the next entry, not only the validated cards: a program
// killed afterwards leaves them all there.
TEST(LocalTables, AFolderMadeAgainGetsEveryTableAtTheNextEntry) {
    qvtest::System sys;
    sys.main()->FormActivate();
    sys.main()->MenuValidacao->trigger();
    typeEntry("5");
    const QStringList before = filesOf(sys.folder.path());
    ASSERT_TRUE(QDir(sys.folder.path()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(sys.folder.path()));
    typeEntry("6");
    const QStringList after = filesOf(sys.folder.path());
    for (const QString& f : before) EXPECT_TRUE(after.contains(f)) << f.toStdString() << " missing";
    EXPECT_TRUE(noticesOf(sys.fakes.dialogs).isEmpty());
}

// Temporary files of a program killed while writing are removed at the next start; one that a
// running program still holds is left to it.
TEST(LocalTables, TemporaryFilesLeftByAKilledProgramAreRemovedAtStart) {
    int held = -1;
    qvtest::System sys([&](const QString& folder) {
        for (const char* name :
             {"Validadas.cds.novo-a1B2c3", "RodaSorte.cds.novo-Zz9Yy8", "DezRes.cds.novo-000000",
              "Validadas.cds.novo-HeLd00", "notas.txt", "Validadas.cds.novo-curto"})
            writeFile(folder + "/" + name, "x");
        held = ::open(QFile::encodeName(folder + "/Validadas.cds.novo-HeLd00").constData(),
                      O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);  // a program still writing it
    });
    const QStringList left = filesOf(sys.folder.path()).filter(".novo-");
    ::close(held);
    EXPECT_EQ(left, (QStringList{"Validadas.cds.novo-HeLd00", "Validadas.cds.novo-curto"}));
    EXPECT_TRUE(QFileInfo(sys.folder.file("notas.txt")).isFile());
    // Unlike the files they stand beside, they may be another program's edit: kept, and said where.
    const QStringList told = noticesOf(sys.fakes.dialogs);
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    EXPECT_EQ(told[0].count(".ilegivel-"), 3) << told[0].toStdString();
}

// Where the file system refuses locks, nobody can tell a leftover from a file another program is
// still writing: it stays, whatever the error.
TEST(LocalTables, TemporaryFilesStayWhereTheFileSystemRefusesLocks) {
    for (const int err : {ENOLCK, EINVAL, EOPNOTSUPP}) {
        qvtest::System sys([&](const QString& folder) {
            writeFile(folder + "/Validadas.cds.novo-a1B2c3", "another program's file, half written");
            refusedLockError = err;
        });
        refusedLockError = 0;
        EXPECT_EQ(filesOf(sys.folder.path()).filter(".novo-").join(',').toStdString(),
                  "Validadas.cds.novo-a1B2c3")
            << std::strerror(err);
    }
}

// A version of the validated cards left beside their file by a write that did not end is another
// program's edit or cards typed before a stop: at the next start what only it holds joins the file (a
// card it lists, a batch number where the card has none; nothing removed, no batch number changed),
// it is kept aside, and the operator is told once. Past the bound of copies it cannot be kept aside:
// it goes once the file holds all of it, and what cannot be taken in stays, told at every start.
TEST(LocalTables, AVersionLeftBesideTheValidatedFileJoinsItAtStartAndIsTold) {
    const QByteArray onFile = qvtest::validatedPacket({{1, 0, 0, 0}, {5, 0, 0, 0}, {9, 4, 0, 0}});
    const QByteArray edited =
        qvtest::validatedPacket({{1, 0, 0, 0}, {5, 3, 0, 0}, {9, 8, 0, 0}, {77, 2, 0, 0}});
    const QMap<int, int> joined = {{1, 0}, {5, 3}, {9, 4}, {77, 2}};
    struct Case {
        const char* what;
        QByteArray leftover;
        int copiesBefore;
        QMap<int, int> cards;  // on file after the start
        bool leftoverStays;
        const char* told;  // a piece of the one message
    };
    const Case cases[] = {
        {"a table, copies to spare", edited, 0, joined, false, "foram juntados"},
        {"a table, the copies at their bound", edited, qv::kMaxKeptAside, joined, false, "foi apagada"},
        {"no table, the copies at their bound",
         "<DATAPACKET quebrado",
         qv::kMaxKeptAside,
         {{1, 0}, {5, 0}, {9, 4}},
         true,
         "fica na pasta como está"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::System sys([&](const QString& folder) {
            writeFile(folder + "/Validadas.cds", onFile);
            for (int k = 0; k < c.copiesBefore; ++k)
                writeFile(
                    folder + QString("/Validadas.cds.ilegivel-20260101-0000%1").arg(k, 2, 10, QChar('0')),
                    "");
            writeFile(folder + "/Validadas.cds.novo-a1B2c3", c.leftover);
        });
        EXPECT_EQ(cardsOnDisk(), c.cards);
        EXPECT_EQ(QFileInfo::exists(sys.folder.file("Validadas.cds.novo-a1B2c3")), c.leftoverStays);
        const QStringList aside = asideOf(sys.folder.path());
        EXPECT_EQ(aside.size(), std::max(c.copiesBefore, 1));
        if (c.copiesBefore == 0 && aside.size() == 1) {
            EXPECT_EQ(readAll(sys.folder.file(aside[0])), c.leftover);
        }
        const QStringList told = noticesOf(sys.fakes.dialogs);
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_TRUE(told[0].contains(QString::fromUtf8(c.told))) << told[0].toStdString();
        // Every file named by its whole path.
        const QString named = QDir(sys.folder.path()).canonicalPath() + "/" +
                              (c.copiesBefore == 0 ? aside.value(0) : QString("Validadas.cds.novo-a1B2c3"));
        EXPECT_TRUE(told[0].contains(QDir::toNativeSeparators(named))) << told[0].toStdString();
        if (c.copiesBefore > 0) {
            EXPECT_TRUE(told[0].contains(QString::fromUtf8("já há 10 cópias")));
        }
    }
}

// Where this program's locks are refused, the start of a second program on the same folder takes its
// new file, named for the moment before it replaces the file, for a leftover, and moves it aside. The
// write is made again; when that happens at every try, the operator reads what happened.
TEST(LocalTables, ANewFileMovedAwayByAnotherProgramIsWrittenAgainAndToldTruly) {
    qvtest::System sys;
    sys.main()->show();
    sys.main()->MenuValidacao->trigger();
    QCoreApplication::processEvents();
    typeEntry("4");
    int moves = 0, movesAllowed = 1;
    sys.fakes.files.afterNaming = [&](const QByteArray& name) {
        if (!name.contains("Validadas.cds.novo-") || moves >= movesAllowed) return;
        ++moves;
        // The other program locks as the system lets it: this one's new file holds no lock.
        refusedLockError = 0;
        QStringList kept;
        qv::removeLeftoverNewFiles(sys.folder.path(), qv::realFileSystem(), &kept);
        refusedLockError = ENOLCK;
        EXPECT_EQ(kept.size(), 1);
    };
    refusedLockError = ENOLCK;
    typeEntry("5");
    ASSERT_EQ(moves, 1);
    EXPECT_EQ(cardsOnDisk(), (QMap<int, int>{{4, 0}, {5, 0}}));
    EXPECT_TRUE(noticesOf(sys.fakes.dialogs).isEmpty())
        << noticesOf(sys.fakes.dialogs).join('|').toStdString();

    movesAllowed = 1000;
    typeEntry("6");
    refusedLockError = 0;
    sys.fakes.files.afterNaming = {};
    const QStringList told = noticesOf(sys.fakes.dialogs);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QString::fromUtf8("outro programa tirou do lugar a versão nova dele")))
        << told[0].toStdString();
    EXPECT_FALSE(told[0].contains(QString::fromUtf8("a pasta não existe"))) << told[0].toStdString();
    EXPECT_EQ(cardsOnDisk(), (QMap<int, int>{{4, 0}, {5, 0}})) << "the file stays as it was";
    typeEntry("7");
    EXPECT_EQ(cardsOnDisk(), (QMap<int, int>{{4, 0}, {5, 0}, {6, 0}, {7, 0}}));
}

// "Said once" holds while the cause lasts: a failure after a success is told again.
TEST(LocalTables, AFailureAfterASuccessIsToldAgain) {
    qvtest::WorkFolder folder;
    qvtest::FakeServices fakes;
    {
        qvtest::FileSizeLimit nothingWritten(0);
        qv::createWindows(fakes.services());
        MainForm->FormActivate();
    }
    ASSERT_EQ(noticesOf(fakes.dialogs).size(), 1) << "the folder, once";
    auto& t = MainForm->state.tables;
    qvtest::validateCard(t.TableVali, 20);
    EXPECT_TRUE(t.saveValidated()) << "space was freed";
    {
        qvtest::FileSizeLimit full(0);
        qvtest::validateCard(t.TableVali, 21);
        EXPECT_FALSE(t.saveValidated());
        EXPECT_EQ(noticesOf(fakes.dialogs).size(), 2) << "the disk filled again: told";
        qvtest::validateCard(t.TableVali, 22);
        EXPECT_FALSE(t.saveValidated());
        MainForm->FormActivate();
        EXPECT_EQ(noticesOf(fakes.dialogs).size(), 2) << "the same cause, lasting";
    }
    qv::destroyWindows();
    EXPECT_EQ(cardsOnDisk(), (QMap<int, int>{{20, 0}, {21, 0}, {22, 0}}));
}

namespace {

// Checks a run in a folder where nothing can be written, over an unreadable "Validadas.cds": one
// message per cause, none claiming a write that did not happen, none repeated by activations or
// draw openings.
void expectOneMessagePerCause(qvtest::FakeDialogs& dialogs) {
    MainForm->FormActivate();
    const QStringList atStart = noticesOf(dialogs);
    ASSERT_EQ(atStart.size(), 2) << atStart.join("\n").toStdString();
    EXPECT_TRUE(atStart[0].contains(QString::fromUtf8("cartelas validadas não serão guardadas")));
    EXPECT_TRUE(atStart[1].contains("Validadas.cds")) << atStart[1].toStdString();
    // The folder's cause was told by the first box: the second does not tell it again.
    const QString cause = atStart[0].section(u':', 1).section(u'.', 0, 0).trimmed();
    EXPECT_FALSE(cause.isEmpty() || atStart[1].contains(cause)) << atStart[1].toStdString();
    for (const char* claim : {"são gravadas", "foram gravadas", "foi gravada"})
        EXPECT_FALSE(atStart[1].contains(QString::fromUtf8(claim))) << atStart[1].toStdString();
    MainForm->FormActivate();
    MainForm->FormActivate();
    EXPECT_EQ(noticesOf(dialogs).size(), 2) << "activations repeat nothing";
    for (int i = 0; i < 3; ++i) MainForm->state.tables.drawOpening();
    const QStringList all = noticesOf(dialogs);
    ASSERT_LE(all.size(), 3) << all.join("\n").toStdString();
    if (all.size() == 3) {
        EXPECT_TRUE(all[2].contains("ganhadoras.cds")) << all[2].toStdString();
    }
}

}  // namespace

TEST(LocalTables, AFolderThatCannotBeWrittenOverAnUnreadableFileGivesOneMessagePerCause) {
    qvtest::WorkFolder folder;
    writeFile(folder.file("Validadas.cds"), "<DATAPACKET garbage");
    qvtest::FakeServices fakes;
    qvtest::FileSizeLimit nothingWritten(0);
    qv::createWindows(fakes.services());
    expectOneMessagePerCause(fakes.dialogs);
    qv::destroyWindows();
}

// The same in a read-only folder, where not even a copy can be kept aside (needs root to mount one).
TEST(LocalTables, AReadOnlyFolderWithAnUnreadableFileGivesOneMessagePerCauseAndLeavesTheFile) {
    qvtest::WorkFolder folder;
    const QByteArray mountPoint = QFile::encodeName(folder.file("ro"));
    ASSERT_TRUE(QDir().mkdir(folder.file("ro")));
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a folder here";
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount(at.constData()); }
    } unmount{mountPoint};
    writeFile(folder.file("ro/Validadas.cds"), "<DATAPACKET garbage");
    ASSERT_EQ(::mount("tmpfs", mountPoint.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0);
    ASSERT_TRUE(QDir::setCurrent(folder.file("ro")));
    {
        qvtest::FakeServices fakes;
        qv::createWindows(fakes.services());
        expectOneMessagePerCause(fakes.dialogs);
        qv::destroyWindows();
    }
    EXPECT_EQ(readAll(folder.file("ro/Validadas.cds")), "<DATAPACKET garbage");
    QDir::setCurrent(folder.path());
}

TEST(LocalTables, ClearingOverAnUnreadableFileKeepsACopyOfItFirst) {
    qvtest::System sys;
    auto& t = sys.tables();
    for (int n = 1; n <= 5; ++n) qvtest::validateCard(t.TableVali, n);
    ASSERT_TRUE(t.saveValidated());
    writeFile(sys.folder.file("Validadas.cds"), "<DATAPACKET garbage");
    EXPECT_TRUE(t.clearValidated());
    const QStringList aside = asideOf(sys.folder.path());
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(sys.folder.file(aside.first())), "<DATAPACKET garbage");
    qv::Table now("Validadas.cds", qv::realFileSystem());
    ASSERT_TRUE(now.open().ok) << "an empty table in its place";
    EXPECT_EQ(now.recordCount(), 0);
    EXPECT_EQ(noticesOf(sys.fakes.dialogs).size(), 1);
}

// A link (to a table outside the folder), a FIFO or a device where "Validadas.cds" should be is
// neither read nor written over, and said once; leaving asks before the cards only memory holds go.
TEST(LocalTables, AValidatedFileThatIsNoRegularFileIsLeftUntouched) {
    struct Case {
        const char* what;
        std::function<bool(const QByteArray& path, const QString& outside)> make;
    };
    const Case cases[] = {
        {"a link to a table outside the folder",
         [](const QByteArray& p, const QString& outside) {
             return QFile::link(outside, QFile::decodeName(p));
         }},
        {"a FIFO", [](const QByteArray& p, const QString&) { return ::mkfifo(p.constData(), 0600) == 0; }},
        {"a device like /dev/zero (made only as root)",
         [](const QByteArray& p, const QString&) {
             return ::mknod(p.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::WorkFolder elsewhere;
        const QString outside = elsewhere.file("Validadas.cds");
        writeFile(outside, qvtest::validatedPacket({{8, 1, 0, 0}}));
        const QByteArray outsideBytes = readAll(outside);
        qvtest::WorkFolder folder;
        const QByteArray path = QFile::encodeName(folder.file("Validadas.cds"));
        if (!c.make(path, outside)) continue;
        struct stat before;
        ASSERT_EQ(::lstat(path.constData(), &before), 0);

        qvtest::FakeServices fakes;
        qv::createWindows(fakes.services());
        MainForm->FormActivate();
        qvtest::validateCard(MainForm->state.tables.TableVali, 5);
        EXPECT_FALSE(MainForm->state.tables.saveValidated());
        MainForm->FormActivate();
        fakes.dialogs.setNextAnswer(true);  // "Quer mesmo sair do sistema?"
        fakes.dialogs.setNextAnswer(true);  // leave without the card only memory holds
        EXPECT_TRUE(MainForm->FormClose());
        qv::destroyWindows();

        struct stat after;
        ASSERT_EQ(::lstat(path.constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode) << "still what it was";
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(readAll(outside), outsideBytes) << "what the link points to is untouched";
        const QStringList told = noticesOf(fakes.dialogs);
        ASSERT_EQ(told.size(), 1) << told.join("\n").toStdString();
        EXPECT_TRUE(told.first().contains("Validadas.cds"));
        EXPECT_EQ(fakes.dialogs.count(qvtest::DialogCall::Question), 2) << "leaving asked";
    }
}

TEST(LocalTables, WinnersThatCannotBeWrittenAtTheEndOfTheProgramAreTold) {
    qvtest::System sys;
    auto& g = sys.tables().TableGanha;
    sys.tables().drawOpening();
    g.insert();
    g.setValue("Numero", 3);
    g.setValue("Chance", "A");
    g.setValue("Tipo", "Cheia");
    g.setValue("Pedras", 30);
    ASSERT_TRUE(g.post().ok);
    {
        qvtest::FileSizeLimit full(0);
        qv::destroyWindows();
    }
    const QStringList told = noticesOf(sys.fakes.dialogs);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains("ganhadoras.cds")) << told.first().toStdString();
}

TEST(LocalTables, TheLastCardSurvivesAWriteAndARestartThroughTheRepair) {
    qvtest::WorkFolder folder;
    {
        qvtest::FakeServices fakes;
        qv::createWindows(fakes.services());
        MainForm->FormActivate();
        MainForm->MenuValidacao->trigger();
        typeEntry("99998-99999");
        qv::destroyWindows();
    }
    ASSERT_EQ(cardsOnDisk(), (QMap<int, int>{{99998, 0}, {99999, 0}}));
    // A row past the last card and the last card again, as a broken tool leaves them.
    QByteArray bytes = readAll(folder.file("Validadas.cds"));
    bytes.replace("</ROWDATA>",
                  "<ROW Numero=\"100000\" Lote=\"0\" Lan=\"0\" Regional=\"0\"/>"
                  "<ROW Numero=\"99999\" Lote=\"4\" Lan=\"0\" Regional=\"0\"/></ROWDATA>");
    writeFile(folder.file("Validadas.cds"), bytes);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        qvtest::FakeServices fakes;
        qv::createWindows(fakes.services());
        MainForm->FormActivate();
        auto& vali = MainForm->state.tables.TableVali;
        EXPECT_EQ(vali.recordCount(), 2);
        EXPECT_TRUE(vali.locate("Numero", 99999));
        qv::destroyWindows();
        EXPECT_EQ(cardsOnDisk(), (QMap<int, int>{{99998, 0}, {99999, 0}}));
    }
}

// An entry waits for the file another program is rewriting to settle, the windows answering
// meanwhile. What reaches the program then (a switch back to the main window, a request to leave)
// starts no synchronisation inside that one: each is taken once it is over, in the order it came,
// and nothing is lost. (Keys and clicks wait until it is over: keyboard_x11_test.)
TEST(LocalTables, WhatArrivesWhileTheCardsWaitForTheirFileIsTakenOnceTheyAreSynchronised) {
    qvtest::System sys([](const QString& folder) {
        writeFile(folder + "/Validadas.cds", qvtest::validatedPacket({{1, 0, 0, 0}}));
    });
    sys.main()->show();
    sys.main()->MenuValidacao->trigger();
    QCoreApplication::processEvents();
    const QString path = sys.folder.file("Validadas.cds");
    const QByteArray whole = qvtest::validatedPacket({{1, 0, 0, 0}, {77, 2, 0, 0}});
    std::thread other([&] {
        // Truncated and written again in pieces for 1.5 s, then whole.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (std::chrono::steady_clock::now() < until) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd >= 0) {
                (void)!::write(fd, whole.constData(), 40);
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        writeFile(path, whole);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sys.fakes.dialogs.setNextAnswer(false);  // "Quer mesmo sair do sistema?": no
    bool arrivedWhileWaiting = false;
    int questionsDuringTheWait = -1;
    QTimer::singleShot(300, sys.main(), [&] {
        arrivedWhileWaiting = sys.tables().synchronising();
        sys.main()->FormActivate();
        sys.main()->close();
        questionsDuringTheWait = sys.fakes.dialogs.count(qvtest::DialogCall::Question);
    });
    typeEntry("5");
    other.join();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();

    EXPECT_TRUE(arrivedWhileWaiting);
    EXPECT_EQ(questionsDuringTheWait, 0) << "leaving waits for the synchronisation";
    EXPECT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Question), 1) << "asked once, afterwards";
    EXPECT_TRUE(sys.main()->isVisible()) << "the operator chose to stay";
    const QMap<int, int> all = {{1, 0}, {5, 0}, {77, 2}};
    EXPECT_EQ(cardsOnDisk(), all);
    EXPECT_EQ(sys.tables().TableVali.recordCount(), 3);
    EXPECT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Information), 0)
        << noticesOf(sys.fakes.dialogs).join('|').toStdString();
}

// Another program renames a half-written file over "Validadas.cds" just before the next write
// takes its place: the swap hands it back, and the write waits for it to settle. `renamed` once done.
static void handsBackAHalfWrittenFile(qvtest::System& sys, bool& renamed) {
    sys.fakes.files.beforeNaming = [&renamed](const QString& path) {
        if (renamed || !path.endsWith("Validadas.cds")) return;
        renamed = true;
        writeFile(path + ".outro", "<DATAPACKET cortado");  // another program, halfway through
        ASSERT_EQ(
            ::rename(QFile::encodeName(path + ".outro").constData(), QFile::encodeName(path).constData()), 0);
    };
}

// What arrives during one wait is taken afterwards in the order it came: "Zera" and then a close
// request ask their questions in that order, both answered no.
TEST(LocalTables, StepsArrivingDuringOneWaitAreTakenInTheOrderTheyCame) {
    qvtest::System sys;
    sys.main()->show();
    sys.main()->MenuValidacao->trigger();
    QCoreApplication::processEvents();
    typeEntry("4");
    bool renamed = false, entered = false;
    int questionsDuringTheWait = -1;
    handsBackAHalfWrittenFile(sys, renamed);
    sys.fakes.files.onPause = [&] {
        if (entered) return;
        entered = true;
        sys.main()->PanelValidacao->ButtonInivalClick();  // "Zera"
        sys.main()->close();
        questionsDuringTheWait = sys.fakes.dialogs.count(qvtest::DialogCall::Question);
    };
    sys.fakes.dialogs.setNextAnswer(false);
    sys.fakes.dialogs.setNextAnswer(false);
    typeEntry("5");
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    sys.fakes.files = qvtest::FakeFileSystem();
    ASSERT_TRUE(renamed);
    ASSERT_TRUE(entered);
    EXPECT_EQ(questionsDuringTheWait, 0);
    QStringList asked;
    for (const auto& c : sys.fakes.dialogs.calls)
        if (c.kind == qvtest::DialogCall::Question) asked << c.text;
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].startsWith("Quer mesmo cancelar")) << asked.join('|').toStdString();
    EXPECT_EQ(asked[1], "Quer mesmo sair do sistema?");
    EXPECT_EQ(cardsOnDisk(), (QMap<int, int>{{4, 0}, {5, 0}}));
}
