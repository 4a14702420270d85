// The life cycles of the system's tables across start-up, draws and restarts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "SystemFixture.h"

namespace {

void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

void validate(qv::Table& t, int numero, int lote = 0) {
    t.insert();
    t.setValue("Numero", numero);
    t.setValue("Lote", lote);
    t.setValue("Lan", 0);
    t.setValue("Regional", 0);
    ASSERT_TRUE(t.post().ok);
}

QStringList filesOf(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

}  // namespace

TEST(LocalTables, FirstStartInAnEmptyFolderWritesTheFourFiles) {
    qvtest::System sys;
    sys.main()->FormActivate();
    const QStringList files = filesOf(sys.folder.path());
    for (const char* f : {"Validadas.cds", "premios.cds", "RodaSorte.cds", "DezRes.cds"})
        EXPECT_TRUE(files.contains(f)) << f << " missing from " << files.join(",").toStdString();

    qv::Table pre("premios.cds");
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
        validate(MainForm->tables.TableVali, 42);
        validate(MainForm->tables.TableVali, 7);
        auto& rod = MainForm->tables.TableRod;
        rod.insert();
        rod.setValue("PremioRod", 1);
        rod.setValue("Numero", "00042");
        ASSERT_TRUE(rod.post().ok);
        qv::destroyWindows();
    }
    qvtest::FakeServices fakes;
    qv::createWindows(fakes.services());
    auto& vali = MainForm->tables.TableVali;
    ASSERT_EQ(vali.recordCount(), 2);
    vali.first();
    EXPECT_EQ(vali.asInteger("Numero"), 7);
    vali.next();
    EXPECT_EQ(vali.asInteger("Numero"), 42);
    EXPECT_EQ(MainForm->tables.TableRod.recordCount(), 0);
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

TEST(LocalTables, BrokenValidatedFileIsKeptAsideReportedAndNeverOverwritten) {
    const QByteArray broken = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    qvtest::System sys([&](const QString& folder) { writeFile(folder + "/Validadas.cds", broken); });
    EXPECT_EQ(sys.tables().TableVali.recordCount(), 0);
    ASSERT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Warning), 1);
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
        qv::Table t("Validadas.cds");
        qv::LocalTables::defineVali(t);
        t.createDataSet();
        for (int n : {5, 5, 0, 100000, 9, 12}) validate(t, n);
        ASSERT_TRUE(t.close().ok);
    }
    qvtest::FakeServices fakes;
    qv::createWindows(fakes.services());
    auto& vali = MainForm->tables.TableVali;
    QList<int> kept;
    for (vali.first(); !vali.eof(); vali.next()) kept << vali.asInteger("Numero");
    EXPECT_EQ(kept, (QList<int>{5, 9, 12}));
    ASSERT_EQ(fakes.dialogs.count(qvtest::DialogCall::Warning), 1);
    const QString text = fakes.dialogs.last()->text;
    EXPECT_TRUE(text.contains("cartela 5 repetida")) << text.toStdString();
    EXPECT_TRUE(text.contains("cartela 0 fora de 1 a 99999"));
    EXPECT_TRUE(text.contains("cartela 100000 fora de 1 a 99999"));

    // The original is kept aside whole; the file in use holds the good cards only.
    QStringList aside;
    for (const QString& f : filesOf(folder.path()))
        if (f.startsWith("Validadas.cds.ilegivel-")) aside << f;
    ASSERT_EQ(aside.size(), 1);
    qv::Table original(aside.first());
    ASSERT_TRUE(original.open().ok);
    EXPECT_EQ(original.recordCount(), 6);
    qv::Table now("Validadas.cds");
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

TEST(LocalTables, ActivationCountsBatchRowsAndLeavesTheFirstRowCurrent) {
    qvtest::System sys;
    auto& vali = sys.tables().TableVali;
    validate(vali, 30, 0);
    validate(vali, 10, 3);
    validate(vali, 20, 0);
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
        qv::Table t("other.cds");
        qv::LocalTables::defineVali(t);
        t.createDataSet();
        for (int n : {5, 5, 9}) validate(t, n, 2);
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
    ASSERT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Warning), 1);
    EXPECT_TRUE(sys.fakes.dialogs.last()->text.contains("Numero"));
    QStringList aside;
    for (const QString& f : filesOf(sys.folder.path()))
        if (f.startsWith("Validadas.cds.ilegivel-")) aside << f;
    EXPECT_EQ(aside.size(), 1);
}
