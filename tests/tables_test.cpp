/*
 * Tests how a table keeps its rows in memory and in its XML data packet file: reading and writing,
 * field widths and types, ordering by the index, cursor events, unique keys, copies that share
 * rows, filters, failed or refused writes, broken or odd files, and the winners lookup built on a
 * table. Each test runs in a fresh qvtest::WorkFolder, so a relative table name resolves into an
 * empty temporary folder that is current for that test. The helpers at the top build packet files
 * by hand (packet, kValiFields), give tables the fields of the winners and validated-cards files
 * (defineGanha, defineVali), and read tables back in index order (walk) or record their signals
 * (EventLog). Most tests build a table with addField, setIndexFieldNames and createDataSet, post
 * rows through insert/setValue/post, and then check rows, events, files on disk or returned
 * errors.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <functional>

#include "FileSizeLimit.h"
#include "Table.h"
#include "TestDoubles.h"
#include "TestFiles.h"
#include "ValidatedPacket.h"
#include "WinnerCheck.h"
#include "WinnersTable.h"

using qv::FieldType;
using qv::Table;

namespace {

using qvtest::readAll;

using qvtest::writeFile;

// Pastes the field declarations and rows in unescaped between the header and closing tags a table
// writes, so a test can put well-formed files or deliberately broken bytes in place.
QByteArray packet(const QByteArray& fields, const QByteArray& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" +
           fields + "</FIELDS><PARAMS/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

// The four integer fields that defineVali declares, used as the field list of hand-written
// validated-cards files.
const QByteArray kValiFields =
    "<FIELD attrname=\"Numero\" fieldtype=\"i4\"/><FIELD attrname=\"Lote\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"Lan\" fieldtype=\"i4\"/><FIELD attrname=\"Regional\" fieldtype=\"i4\"/>";

// Clearing first lets a test redefine a table that already has fields before calling createDataSet
// again. Chance is one character wide and Tipo fourteen, so longer texts are cut to those widths.
void defineGanha(Table& t) {
    t.clearFields();
    t.addField("Numero", FieldType::Integer);
    t.addField("Chance", FieldType::Text, 1);
    t.addField("Tipo", FieldType::Text, 14);
    t.addField("Pedras", FieldType::Integer);
}

// A failing ASSERT inside this void helper only returns from the helper. The calling test goes on
// unless the call is wrapped in ASSERT_NO_FATAL_FAILURE.
void addGanha(Table& t, int numero, const char* chance, const char* tipo, int pedras) {
    t.insert();
    t.setValue("Numero", numero);
    t.setValue("Chance", chance);
    t.setValue("Tipo", tipo);
    t.setValue("Pedras", pedras);
    ASSERT_TRUE(t.post().ok);
}

void defineVali(Table& t) {
    t.clearFields();
    for (const char* f : {"Numero", "Lote", "Lan", "Regional"}) t.addField(f, FieldType::Integer);
}

// Cards 30, 10 and 20 validated in `t` (ordered by Numero) and written to its file, left open.
void saveValidatedCards(Table& t) {
    // The cards go in as 30, 10, 20, so a copy that lists 10, 20, 30 shows that it sorted by
    // Numero rather than taking insertion order.
    defineVali(t);
    t.setIndexFieldNames("Numero");
    t.createDataSet();
    for (int n : {30, 10, 20}) qvtest::validateCard(t, n);
    ASSERT_TRUE(t.save().ok);
}

// Runs the cursor from first to eof, so it leaves the table at eof and fires one scroll per row.
// Each row becomes its fields' string values joined with '|'. A null gives an empty part, as in
// "|00".
QStringList walk(Table& t, const QStringList& fields) {
    QStringList out;
    for (t.first(); !t.eof(); t.next()) {
        QStringList row;
        for (const QString& f : fields) row << t.asString(f);
        out << row.join('|');
    }
    return out;
}

// Records the table's events in order, with the row's Numero at the moment of the event.
struct EventLog {
    // The lambdas capture this and t, so the log must stay where it was built and must not outlive
    // the table. A scroll onto a row whose Numero is null, as on an empty table or a fresh
    // insertion, is logged as "scroll:-".
    explicit EventLog(Table& t) {
        QObject::connect(&t, &Table::afterScroll, [this, &t] {
            events << (t.isNull("Numero") ? QString("scroll:-") : "scroll:" + t.asString("Numero"));
        });
        QObject::connect(&t, &Table::afterPost, [this] { events << "post"; });
        QObject::connect(&t, &Table::afterClose, [this] { events << "close"; });
    }
    // Returns and clears the log, so each expectation sees only the events since the previous
    // take.
    QStringList take() {
        QStringList e = events;
        events.clear();
        return e;
    }
    QStringList events;
};

}  // namespace

// Writes the extremes of a 32-bit integer, a text full of XML-special characters plus a tab and a
// newline, and null fields. It checks the written bytes, then reads them back through a second
// table.
TEST(Tables, RoundTripKeepsTypesWidthsNullsAndAwkwardTexts) {
    qvtest::WorkFolder wf;
    const QString awkward = QString::fromUtf8("<a & b> \"cotação\" 'ç' \tfim\nlinha");
    {
        Table t("Dados.cds", qv::realFileSystem());
        t.addField("Numero", FieldType::Integer);
        t.addField("Nome", FieldType::Text, 40);
        t.addField("Extra", FieldType::Integer);
        t.setIndexFieldNames("Numero");
        t.createDataSet();
        t.insert();
        // Written as a subtraction because 2147483648 alone is not an int, so negating that
        // literal would not give the lowest int.
        t.setValue("Numero", -2147483647 - 1);
        t.setValue("Nome", awkward);
        ASSERT_TRUE(t.post().ok);
        t.insert();
        t.setValue("Numero", 2147483647);
        // Extra is zero here and never set on the first row, so the read-back can tell a stored
        // zero from a null.
        t.setValue("Extra", 0);
        ASSERT_TRUE(t.post().ok);
        ASSERT_TRUE(t.close().ok);
    }
    const QByteArray bytes = readAll(wf.file("Dados.cds"));
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << bytes.constData();
    // Text fields are expected to be declared as "string" with their WIDTH, and integers as "i4".
    EXPECT_TRUE(bytes.contains("<FIELD attrname=\"Nome\" fieldtype=\"string\" WIDTH=\"40\"/>"));
    EXPECT_TRUE(bytes.contains("<FIELD attrname=\"Numero\" fieldtype=\"i4\"/>"));

    Table r("Dados.cds", qv::realFileSystem());
    ASSERT_TRUE(r.open().ok);
    ASSERT_EQ(r.fields().size(), 3);
    EXPECT_EQ(r.fields()[1].type, FieldType::Text);
    EXPECT_EQ(r.fields()[1].size, 40);
    EXPECT_EQ(r.fields()[2].type, FieldType::Integer);
    ASSERT_EQ(r.recordCount(), 2);
    r.first();
    EXPECT_EQ(r.asInteger("Numero"), -2147483647 - 1);
    EXPECT_EQ(r.asString("Nome"), awkward);
    EXPECT_TRUE(r.isNull("Extra"));
    // A null comes back as an invalid QVariant, not as zero or an empty string.
    EXPECT_FALSE(r.value("Extra").isValid());
    r.next();
    EXPECT_EQ(r.value("Numero"), QVariant(2147483647));
    EXPECT_TRUE(r.isNull("Nome"));
    EXPECT_FALSE(r.isNull("Extra"));
    EXPECT_EQ(r.asInteger("Extra"), 0);
}

TEST(Tables, TextsAreCutToTheirWidthAndIntegersRefuseNonNumbers) {
    qvtest::WorkFolder wf;
    Table t("x.cds", qv::realFileSystem());
    t.addField("Chance", FieldType::Text, 1);
    t.addField("Pedras", FieldType::Integer);
    t.createDataSet();
    // setValue returns false unless the table is inserting or editing.
    EXPECT_FALSE(t.setValue("Chance", "A")) << "outside insert/edit";
    t.insert();
    // The value is accepted but cut to the field's width of one, which is why Chance reads back as
    // "A".
    EXPECT_TRUE(t.setValue("Chance", "AB"));
    EXPECT_FALSE(t.setValue("Pedras", "sete"));
    EXPECT_FALSE(t.setValue("NaoExiste", 1));
    // Surrounding spaces are accepted for an integer, and the value reads back as 12.
    EXPECT_TRUE(t.setValue("Pedras", " 12 "));
    ASSERT_TRUE(t.post().ok);
    EXPECT_EQ(t.asString("Chance"), "A");
    EXPECT_EQ(t.asInteger("Pedras"), 12);
    EXPECT_EQ(t.asInteger("pedras"), 12) << "field names match without regard to case";
}

// The index orders rows first by Pedras as a number, then by Tipo in the locale's collation, then
// by Numero. Rows are inserted out of order, so the walk shows the index's order.
TEST(Tables, WinnersIndexOrdersPrizesInThePortugueseCollationThenCardNumber) {
    qvtest::WorkFolder wf;
    Table t("ganhadoras.cds", qv::realFileSystem());
    defineGanha(t);
    t.setIndexFieldNames("Pedras;Tipo;Numero");
    t.createDataSet();
    // The expected order puts the digit-led texts first and "Cheia" before "Coluna 1". Among the
    // two "Coluna 1" rows with 20 balls, card 7 comes before card 50.
    const char* tipos[] = {"Coluna 5",  "Cheia",    "Coluna 1",  "4 colunas", "Coluna 3",
                           "2 colunas", "Coluna 4", "3 colunas", "Coluna 2"};
    for (const char* tipo : tipos) addGanha(t, 50, "A", tipo, 20);
    addGanha(t, 7, "A", "Coluna 1", 20);
    addGanha(t, 99, "A", "Cheia", 9);  // fewer balls: first
    EXPECT_EQ(walk(t, {"Pedras", "Tipo", "Numero"}),
              QStringList({"9|Cheia|99", "20|2 colunas|50", "20|3 colunas|50", "20|4 colunas|50",
                           "20|Cheia|50", "20|Coluna 1|7", "20|Coluna 1|50", "20|Coluna 2|50",
                           "20|Coluna 3|50", "20|Coluna 4|50", "20|Coluna 5|50"}));
}

// Three rows share the key "14:03:25" and must come out as 07, 50, 33, the order they were posted.
// The row posted with no Hora is null and sorts before every time.
TEST(Tables, RowsWithEqualKeysKeepInsertionOrderAndNullsAndIntegersSortAsValues) {
    qvtest::WorkFolder wf;
    Table t("ord.cds", qv::realFileSystem());
    t.addField("Hora", FieldType::Text, 10);
    t.addField("Dezena", FieldType::Text, 2);
    t.setIndexFieldNames("Hora");
    t.createDataSet();
    auto add = [&](const char* hora, const char* dezena) {
        t.insert();
        if (*hora) t.setValue("Hora", hora);
        t.setValue("Dezena", dezena);
        ASSERT_TRUE(t.post().ok);
    };
    add("14:03:25", "07");
    add("14:03:20", "01");
    add("14:03:25", "50");
    add("", "00");
    add("14:03:25", "33");
    // recNo counts from 1, and the new "33" row is fifth because it lands after the two rows with
    // its key.
    EXPECT_EQ(t.recNo(), 5) << "the new row is current, after the rows with equal keys";
    EXPECT_EQ(walk(t, {"Hora", "Dezena"}),
              QStringList({"|00", "14:03:20|01", "14:03:25|07", "14:03:25|50", "14:03:25|33"}));

    Table n("n.cds", qv::realFileSystem());
    n.addField("V", FieldType::Integer);
    n.setIndexFieldNames("V");
    n.createDataSet();
    // Compared as text, "100" would sort before "9" and "-3" wherever the minus sign falls. The
    // expectation of -3, 9, 10, 100 proves numeric order.
    for (int v : {10, -3, 9, 100}) {
        n.insert();
        n.setValue("V", v);
        n.post();
    }
    EXPECT_EQ(walk(n, {"V"}), QStringList({"-3", "9", "10", "100"}));
}

// Two rows share the whole index key (30, "Cheia", 5). They must keep their file order, B before
// A. The unknown Desconhecido attribute on a row does not stop the file from opening.
TEST(Tables, ReadingBackSortsStablyByTheIndex) {
    qvtest::WorkFolder wf;
    writeFile(
        wf.file("ganhadoras.cds"),
        packet("<FIELD attrname=\"Numero\" fieldtype=\"i4\"/><FIELD attrname=\"Chance\" fieldtype=\"string\" "
               "WIDTH=\"1\"/><FIELD attrname=\"Tipo\" fieldtype=\"string\" WIDTH=\"14\"/>"
               "<FIELD attrname=\"Pedras\" fieldtype=\"i4\"/>",
               "<ROW Numero=\"5\" Chance=\"B\" Tipo=\"Cheia\" Pedras=\"30\"/>"
               "<ROW Numero=\"8\" Chance=\"A\" Tipo=\"Coluna 1\" Pedras=\"12\" Desconhecido=\"x\"/>"
               "<ROW Numero=\"5\" Chance=\"A\" Tipo=\"Cheia\" Pedras=\"30\"/>"
               "<ROW Numero=\"3\" Chance=\"A\" Tipo=\"2 colunas\" Pedras=\"12\"/>"));
    Table t("ganhadoras.cds", qv::realFileSystem());
    t.setIndexFieldNames("Pedras;Tipo;Numero");
    ASSERT_TRUE(t.open().ok);
    EXPECT_EQ(walk(t, {"Pedras", "Tipo", "Numero", "Chance"}),
              QStringList({"12|2 colunas|3|A", "12|Coluna 1|8|A", "30|Cheia|5|B", "30|Cheia|5|A"}));
}

// Checks which cursor moves emit afterScroll, and with which current Numero, since listeners rely
// on seeing exactly those moves.
TEST(Tables, EventsFireWhereThePlatformFiredThem) {
    qvtest::WorkFolder wf;
    Table t("Validadas.cds", qv::realFileSystem());
    defineVali(t);
    t.setIndexFieldNames("Numero");
    EventLog log(t);
    t.createDataSet();
    EXPECT_TRUE(log.take().isEmpty()) << "creating an empty table is not a move";

    // On an empty table, first and last each still emit one scroll, onto no row.
    t.first();
    t.last();
    EXPECT_EQ(log.take(), QStringList({"scroll:-", "scroll:-"})) << "first/last of an empty table";
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.bof());

    // insert emits a scroll onto the blank new row, and post then emits afterPost but no further
    // scroll.
    t.insert();
    EXPECT_EQ(log.take(), QStringList({"scroll:-"})) << "insertion scrolls to the row without values";
    t.setValue("Numero", 20);
    ASSERT_TRUE(t.post().ok);
    EXPECT_EQ(log.take(), QStringList({"post"})) << "post runs after-post only";
    qvtest::validateCard(t, 10);
    qvtest::validateCard(t, 30);
    log.take();

    t.first();
    t.next();
    t.next();
    EXPECT_EQ(log.take(), QStringList({"scroll:10", "scroll:20", "scroll:30"}));
    // next from the last row only sets eof, so neither this call nor the next one logs anything.
    t.next();
    EXPECT_TRUE(t.eof());
    t.next();
    EXPECT_TRUE(log.take().isEmpty()) << "no move past the last row";
    // prior leaves eof by moving from 30 to 20, which is the one scroll logged. setRecNo(2) then
    // names the row already current.
    t.prior();
    t.setRecNo(2);
    EXPECT_EQ(log.take(), QStringList({"scroll:20"})) << "setRecNo to the current row does not scroll";
    // From row 2 of three, a move of 5 can only go one row. moveBy returns the rows actually moved
    // and sets eof.
    EXPECT_EQ(t.moveBy(5), 1);
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(log.take(), QStringList({"scroll:30"}));

    // Deleting 30, the last row, moves to 20. Then first moves to 10, and deleting it moves on to
    // 20, the only row left.
    ASSERT_TRUE(t.deleteCurrent().ok);
    EXPECT_EQ(log.take(), QStringList({"scroll:20"})) << "deleting the last row goes to the new last";
    t.first();
    ASSERT_TRUE(t.deleteCurrent().ok);
    EXPECT_EQ(log.take(), QStringList({"scroll:10", "scroll:20"})) << "deleting goes to the following row";

    EXPECT_TRUE(t.locate("Numero", 20));
    EXPECT_TRUE(log.take().isEmpty()) << "locating the current row is no move";

    ASSERT_TRUE(t.close().ok);
    EXPECT_EQ(log.take(), QStringList({"close"}));
    // Opening a file with rows scrolls onto its first row. The table was emptied and closed, which
    // writes the empty table, and reopening it emits no scroll.
    ASSERT_TRUE(t.open().ok);
    EXPECT_EQ(log.take(), QStringList({"scroll:20"})) << "opening a table with rows";
    t.first();
    t.deleteCurrent();
    t.close();
    log.take();
    ASSERT_TRUE(t.open().ok);
    EXPECT_TRUE(log.take().isEmpty()) << "opening an empty table does not scroll";
}

// The log shows deleteAll going to the first row, 1, then scrolling to each following row as each
// one goes, and ending on no row. Models get a single layoutReset rather than one per row. The
// table counts as modified afterwards.
TEST(Tables, DeleteAllRemovesFromTheFirstWithAScrollPerDeletion) {
    qvtest::WorkFolder wf;
    Table t("RodaSorte.cds", qv::realFileSystem());
    defineVali(t);
    t.setIndexFieldNames("Numero");
    t.createDataSet();
    for (int n : {3, 1, 2}) qvtest::validateCard(t, n);
    int resets = 0;
    QObject::connect(&t, &Table::layoutReset, [&] { ++resets; });
    EventLog log(t);
    t.deleteAll();
    EXPECT_EQ(log.take(), QStringList({"scroll:1", "scroll:2", "scroll:3", "scroll:-"}));
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(t.isModified());
}

// On an empty table, deleteCurrent returns an error text instead of doing anything, and the table
// stays unmodified.
TEST(Tables, DeletingFromAnEmptyTableFailsWithAMessage) {
    qvtest::WorkFolder wf;
    Table t("x.cds", qv::realFileSystem());
    defineVali(t);
    t.createDataSet();
    qv::FileResult r = t.deleteCurrent();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QString::fromUtf8("Não há registro para excluir: a tabela está vazia."));
    EXPECT_FALSE(t.isModified());
}

TEST(Tables, UniqueIndexRefusesASecondRowWithTheSameKey) {
    qvtest::WorkFolder wf;
    Table t("Validadas.cds", qv::realFileSystem());
    defineVali(t);
    t.setIndexFieldNames("Numero");
    t.createDataSet();
    qvtest::validateCard(t, 7);
    qvtest::validateCard(t, 8);
    // The index is added after rows 7 and 8 exist; it is accepted because those keys are distinct.
    // The index name given here is expected to appear in refusal messages.
    ASSERT_TRUE(t.addUniqueIndex("c:Validadas", "Numero").ok);
    int posts = 0;
    QObject::connect(&t, &Table::afterPost, [&] { ++posts; });
    t.insert();
    t.setValue("Numero", 7);
    qv::FileResult r = t.post();
    EXPECT_FALSE(r.ok);
    // The refusal names the offending key as field = value, plus the index's name.
    EXPECT_TRUE(r.error.contains("Numero = 7")) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains("c:Validadas"));
    EXPECT_TRUE(t.isEditing()) << "the refused row stays in insertion for the caller to cancel";
    t.cancel();
    EXPECT_EQ(t.recordCount(), 2);
    // A refused post emits no afterPost.
    EXPECT_EQ(posts, 0);

    // Editing a row onto another's key is refused too; onto its own key is fine.
    t.first();
    t.edit();
    t.setValue("Numero", 8);
    EXPECT_FALSE(t.post().ok);
    t.cancel();
    t.edit();
    t.setValue("Lote", 4);
    EXPECT_TRUE(t.post().ok);

    // A file with a repeated key is refused while the index exists.
    t.close();
    writeFile(wf.file("Validadas.cds"),
              packet(kValiFields, "<ROW Numero=\"1\"/><ROW Numero=\"2\"/><ROW Numero=\"2\"/>"));
    r = t.open();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("Numero = 2")) << r.error.toStdString();
}

// Card 1 becomes 5, so the row moves from the first place to the third. The cursor follows it,
// giving recNo 3.
TEST(Tables, EditingAKeyMovesTheRowToItsPlace) {
    qvtest::WorkFolder wf;
    Table t("x.cds", qv::realFileSystem());
    defineVali(t);
    t.setIndexFieldNames("Numero");
    t.createDataSet();
    for (int n : {1, 2, 3}) qvtest::validateCard(t, n);
    t.first();
    t.edit();
    t.setValue("Numero", 5);
    ASSERT_TRUE(t.post().ok);
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_EQ(walk(t, {"Numero"}), QStringList({"2", "3", "5"}));
}

TEST(Tables, LocateAndFindKeyMatchExactly) {
    qvtest::WorkFolder wf;
    Table t("ganhadoras.cds", qv::realFileSystem());
    defineGanha(t);
    t.setIndexFieldNames("Pedras;Tipo;Numero");
    t.createDataSet();
    addGanha(t, 12, "A", "Coluna 1", 9);
    addGanha(t, 12, "B", "Coluna 1", 9);
    addGanha(t, 40, "A", "Cheia", 30);

    // Matches on fields outside the index. The two rows (9, "Coluna 1") for card 12 differ only in
    // Chance and keep insertion order, so the B row is recNo 2.
    EXPECT_TRUE(t.locate(QStringList{"Numero", "Chance", "Tipo"}, QVariantList{12, "B", "Coluna 1"}));
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_FALSE(t.locate(QStringList{"Numero", "Chance", "Tipo"}, QVariantList{12, "b", "Coluna 1"}))
        << "case-sensitive";
    EXPECT_FALSE(t.locate(QStringList{"Numero", "Chance", "Tipo"}, QVariantList{12, "A", "Coluna 2"}));
    EXPECT_EQ(t.recNo(), 2) << "a failed lookup stays put";
    EXPECT_TRUE(t.locate("Pedras", 30));
    EXPECT_EQ(t.asInteger("Numero"), 40);
    // findKey takes a key for the leading index fields, Pedras and Tipo here, and lands on the
    // first row matching it, recNo 1.
    EXPECT_TRUE(t.findKey({9, "Coluna 1"}));
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_FALSE(t.findKey({9, "Cheia"}));
}

TEST(Tables, CloseWritesOnlyWhenChangedOrMissing) {
    qvtest::WorkFolder wf;
    const QString path = wf.file("Validadas.cds");
    Table t("Validadas.cds", qv::realFileSystem());
    defineVali(t);
    t.setIndexFieldNames("Numero");
    t.createDataSet();
    // There is no file on disk yet, so close writes one even though the table has no rows.
    ASSERT_TRUE(t.close().ok);
    ASSERT_TRUE(QFileInfo::exists(path)) << "a missing file is written even without rows";

    ASSERT_TRUE(t.open().ok);
    qvtest::validateCard(t, 4);
    ASSERT_TRUE(t.close().ok);
    const QByteArray written = readAll(path);
    EXPECT_TRUE(written.contains("<ROW Numero=\"4\" Lote=\"0\" Lan=\"0\" Regional=\"0\"/>"));

    // Mark the file so a rewrite would show; an unchanged open/close leaves it alone.
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(t.open().ok);
    // Moving the cursor and locating do not count as changes.
    t.first();
    t.locate("Numero", 4);
    ASSERT_TRUE(t.close().ok);
    EXPECT_EQ(QFileInfo(path).lastModified(), old);
    EXPECT_EQ(readAll(path), written);

    // Creating anew over an existing file and closing unchanged does not touch the file.
    defineVali(t);
    t.createDataSet();
    ASSERT_TRUE(t.close().ok);
    EXPECT_EQ(readAll(path), written);

    // Deleted behind the table's back: written again at close.
    ASSERT_TRUE(t.open().ok);
    // The table was opened unchanged, but its file vanished, so close writes the rows it holds.
    QFile::remove(path);
    ASSERT_TRUE(t.close().ok);
    EXPECT_EQ(readAll(path), written);

    // A read-only view of the same file never brings it back, changed or not.
    Table view("Validadas.cds", qv::realFileSystem());
    view.setReadOnly(true);
    ASSERT_TRUE(t.open().ok);
    ASSERT_TRUE(view.open().ok);
    QFile::remove(path);
    ASSERT_TRUE(view.close().ok);
    EXPECT_FALSE(QFileInfo::exists(path));
    // t was opened before the removal and is unchanged, yet it writes the file back because the
    // file is missing.
    ASSERT_TRUE(t.close().ok);  // written back by its owner
    ASSERT_TRUE(view.open().ok);
    qvtest::validateCard(view, 9);
    ASSERT_TRUE(view.close().ok);
    EXPECT_EQ(readAll(path), written);
}

TEST(Tables, ReopeningSeesAFileChangedOnDisk) {
    qvtest::WorkFolder wf;
    Table t("Validadas.cds", qv::realFileSystem());
    defineVali(t);
    t.setIndexFieldNames("Numero");
    t.createDataSet();
    qvtest::validateCard(t, 1);
    // The open and close give the table a state of the file as last seen. Changing Lote from 0 to
    // 9 keeps the byte count, so only the content can show that the file changed.
    ASSERT_TRUE(t.close().ok);
    ASSERT_TRUE(t.open().ok);
    ASSERT_TRUE(t.close().ok);
    // Same size, other content: a person edited the batch number.
    QByteArray bytes = readAll(wf.file("Validadas.cds"));
    bytes.replace("Lote=\"0\"", "Lote=\"9\"");
    writeFile(wf.file("Validadas.cds"), bytes);
    ASSERT_TRUE(t.open().ok);
    EXPECT_EQ(t.asInteger("Lote"), 9);
}

// A second table of the same file copies the rows of one holding them as written; once the file
// changed, or the first table did, it reads the file as open() does.
TEST(Tables, OpeningAsACopyTakesTheRowsAsWrittenAndReadsAFileChangedSince) {
    qvtest::WorkFolder wf;
    Table t("Validadas.cds", qv::realFileSystem());
    ASSERT_NO_FATAL_FAILURE(saveValidatedCards(t));
    auto numbers = [](Table& table) {
        QList<int> out;
        for (table.first(); !table.eof(); table.next()) out << table.asInteger("Numero");
        return out;
    };

    // The lower-case name still means the same file.
    Table copy("validadas.cds", qv::realFileSystem());
    copy.setIndexFieldNames("Numero");
    // The copy takes t's rows because the file still holds what t saved and t has not changed
    // since.
    ASSERT_TRUE(copy.openSharingRowsOf(t).ok);
    EXPECT_EQ(numbers(copy), QList<int>({10, 20, 30}));
    copy.closeWithoutWriting();

    // Another program wrote the file meanwhile: its rows, not the first table's.
    QByteArray bytes = readAll(wf.file("Validadas.cds"));
    // Card 20 becomes 25 on disk, so the next copy must read the file rather than take t's rows.
    bytes.replace("Numero=\"20\"", "Numero=\"25\"");
    writeFile(wf.file("Validadas.cds"), bytes);
    Table other("Validadas.cds", qv::realFileSystem());
    other.setIndexFieldNames("Numero");
    ASSERT_TRUE(other.openSharingRowsOf(t).ok);
    EXPECT_EQ(numbers(other), QList<int>({10, 25, 30}));
    other.closeWithoutWriting();

    // The first table changed since it wrote the file: the file it is.
    qvtest::validateCard(t, 40);
    Table later("Validadas.cds", qv::realFileSystem());
    ASSERT_TRUE(later.openSharingRowsOf(t).ok);
    EXPECT_EQ(later.recordCount(), 3);
}

// A table opened as a copy shares its rows with the one it came from until either writes: an
// edit, an insertion or a deletion on one side never shows on the other.
TEST(Tables, ACopyAndItsOriginalNeverSeeEachOthersLaterChanges) {
    qvtest::WorkFolder wf;
    Table t("Validadas.cds", qv::realFileSystem());
    ASSERT_NO_FATAL_FAILURE(saveValidatedCards(t));
    const QStringList fields = {"Numero", "Lote"};
    const QStringList written = {"10|0", "20|0", "30|0"};
    // Its ASSERTs return only from the lambda, and then the test continues.
    auto setLote = [](Table& table, int numero, int lote) {
        ASSERT_TRUE(table.locate("Numero", numero));
        table.edit();
        ASSERT_TRUE(table.setValue("Lote", lote));
        ASSERT_TRUE(table.post().ok);
    };

    Table copy("Validadas.cds", qv::realFileSystem());
    copy.setIndexFieldNames("Numero");
    ASSERT_TRUE(copy.openSharingRowsOf(t).ok);
    // The deletion first, so that the insertion reuses the freed slot without growing the rows.
    ASSERT_TRUE(t.locate("Numero", 20));
    ASSERT_TRUE(t.deleteCurrent().ok);
    qvtest::validateCard(t, 40);
    setLote(t, 10, 7);
    // The copy still lists the rows as saved, although t deleted card 20, added 40 and changed
    // card 10's Lote.
    EXPECT_EQ(walk(copy, fields), written);
    EXPECT_EQ(walk(t, fields), QStringList({"10|7", "30|0", "40|0"}));

    Table second("Validadas.cds", qv::realFileSystem());
    second.setIndexFieldNames("Numero");
    // A copy of a copy shares the rows as written too, and its edit of card 30 leaves the first
    // copy unchanged.
    ASSERT_TRUE(second.openSharingRowsOf(copy).ok);
    setLote(second, 30, 9);
    EXPECT_EQ(walk(copy, fields), written);
    EXPECT_EQ(walk(second, fields), QStringList({"10|0", "20|0", "30|9"}));
}

// The same over rows spread over several blocks of the kept rows: each write on one side, wherever
// its row lies, leaves every row of the other as it was.
TEST(Tables, ACopyOfManyRowsNeverSeesTheOriginalsChangesInAnyOfThem) {
    // 40,000 rows, so edits, a deletion and insertions fall in different blocks of the kept rows.
    qvtest::WorkFolder wf;
    Table t("Validadas.cds", qv::realFileSystem());
    defineVali(t);
    t.setIndexFieldNames("Numero");
    t.createDataSet();
    constexpr int kRows = 40000;
    // ASSERT_NO_FATAL_FAILURE stops the test at the first failed post instead of reporting up to
    // 40,000 failures.
    for (int n = 1; n <= kRows; ++n) ASSERT_NO_FATAL_FAILURE(qvtest::validateCard(t, n));
    ASSERT_TRUE(t.save().ok);
    Table copy("Validadas.cds", qv::realFileSystem());
    copy.setIndexFieldNames("Numero");
    ASSERT_TRUE(copy.openSharingRowsOf(t).ok);
    const QStringList written = walk(copy, {"Numero", "Lote"});

    // Edits the first, a middle and the last card.
    for (int numero : {1, 20000, kRows}) {
        ASSERT_TRUE(t.locate("Numero", numero));
        t.edit();
        ASSERT_TRUE(t.setValue("Lote", 7));
        ASSERT_TRUE(t.post().ok);
    }
    ASSERT_TRUE(t.locate("Numero", 30000));
    ASSERT_TRUE(t.deleteCurrent().ok);
    for (int n = kRows + 1; n <= kRows + 3; ++n) ASSERT_NO_FATAL_FAILURE(qvtest::validateCard(t, n, 9));

    EXPECT_EQ(walk(copy, {"Numero", "Lote"}), written);
    const QStringList changed = walk(t, {"Numero", "Lote"});
    // 40,000 rows, minus card 30000, plus the three new cards, gives 40,002 rows.
    ASSERT_EQ(changed.size(), kRows + 2);
    EXPECT_EQ(changed[0], "1|7");
    EXPECT_EQ(changed[19999], "20000|7");
    // With card 30000 gone, cards 1 to 29999 fill places 0 to 29998, so place 29999 holds card
    // 30001.
    EXPECT_EQ(changed[29999], "30001|0");
    // Place kRows - 2, which is 39998, holds card 40000 after the deletion shifted it down by one.
    EXPECT_EQ(changed[kRows - 2], "40000|7");
    EXPECT_EQ(changed.last(), "40003|9");
}

TEST(Tables, NamesIgnoreCaseAndTheDriveLetter) {
    qvtest::WorkFolder wf;
    Table w("ganhadoras.cds", qv::realFileSystem());
    defineGanha(w);
    w.createDataSet();
    addGanha(w, 1, "A", "Cheia", 30);
    ASSERT_TRUE(w.close().ok);

    EXPECT_TRUE(qv::tableFileExists("Ganhadoras.cds", qv::realFileSystem()));
    // A leading "c:" and a different case still name the file written as "ganhadoras.cds".
    EXPECT_TRUE(qv::tableFileExists("c:GANHADORAS.CDS", qv::realFileSystem()));
    Table r("c:Ganhadoras.cds", qv::realFileSystem());
    ASSERT_TRUE(r.open().ok);
    EXPECT_EQ(r.recordCount(), 1);
    addGanha(r, 2, "A", "Cheia", 30);
    ASSERT_TRUE(r.close().ok);
    EXPECT_EQ(QDir(wf.path()).entryList(QDir::Files), QStringList({"ganhadoras.cds"}))
        << "writing under another case rewrites the same file";

    qv::deleteTableFile("Ganhadoras.cds", qv::realFileSystem());
    EXPECT_FALSE(QFileInfo::exists(wf.file("ganhadoras.cds")));
    qv::deleteTableFile("Ganhadoras.cds", qv::realFileSystem());  // absent: ignored
}

// Finding a file's path only looks: a working folder removed and made again is joined by the
// windows at their own moments, never by whoever asks for a path (the sound thread among them).
TEST(Tables, ResolvingAPathNeverMovesTheProgramToAFolderMadeAgain) {
    // The working folder is removed and made again at the same path. The process stays in the
    // removed folder until something changes directory.
    qvtest::WorkFolder wf;
    ASSERT_TRUE(QDir(wf.path()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(wf.path()));
    auto stillInTheRemovedFolder = [] {
        struct stat here;
        // A removed folder has a link count of 0 while the process still stands in it, and the
        // folder made again does not.
        return ::stat(".", &here) == 0 && here.st_nlink == 0;
    };
    ASSERT_TRUE(stillInTheRemovedFolder());
    // Resolving a sound file's path, checking a table file and resolving a table's path must each
    // leave the process where it is.
    qv::workingFilePath("sp07.wav");
    EXPECT_TRUE(stillInTheRemovedFolder());
    qv::tableFileExists("premios.cds", qv::realFileSystem());
    Table t("Validadas.cds", qv::realFileSystem());
    t.resolvedPath();
    EXPECT_TRUE(stillInTheRemovedFolder());
    // rejoinWorkingFolder returns true when it had to move into the folder made again, and false
    // when the process is already there.
    EXPECT_TRUE(qv::rejoinWorkingFolder(qv::realFileSystem())) << "the step of its own joins it";
    EXPECT_FALSE(stillInTheRemovedFolder());
    EXPECT_FALSE(qv::rejoinWorkingFolder(qv::realFileSystem())) << "once joined, nothing more to do";
}

TEST(Tables, FilterHidesRowsButEveryRowIsKept) {
    qvtest::WorkFolder wf;
    Table t("Validadas.cds", qv::realFileSystem());
    defineVali(t);
    t.setIndexFieldNames("Numero");
    t.createDataSet();
    // Cards 3 and 6 get Lote 7 and the rest 0, so the filter on Lote > 0 keeps only those two.
    for (int n = 1; n <= 6; ++n) qvtest::validateCard(t, n, n % 3 == 0 ? 7 : 0);
    ASSERT_TRUE(t.close().ok);

    // The filter is given the table and a row number, and reads fields through valueAt rather than
    // the cursor. It is set while the table is closed and applies when the table opens.
    t.setFilter([](const Table& tb, int row) { return tb.valueAt(row, tb.fieldIndex("Lote")).toInt() > 0; });
    ASSERT_TRUE(t.open().ok);
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(walk(t, {"Numero"}), QStringList({"3", "6"}));
    // A change made through the filter writes the hidden rows too.
    t.first();
    // Deleting card 3 through the filter moves to 6, the next visible row. The close then writes
    // cards 1, 2, 4 and 5 as well, though the filter hid them.
    ASSERT_TRUE(t.deleteCurrent().ok);
    EXPECT_EQ(t.asInteger("Numero"), 6);
    ASSERT_TRUE(t.close().ok);
    t.clearFilter();
    ASSERT_TRUE(t.open().ok);
    EXPECT_EQ(walk(t, {"Numero"}), QStringList({"1", "2", "4", "5", "6"}));
}

TEST(Tables, AFailedWriteKeepsTheOldFileAndTheRows) {
    qvtest::WorkFolder wf;
    // A folder where the file should be: the write cannot replace it.
    ASSERT_TRUE(QDir(wf.path()).mkdir("Bloqueado.cds"));
    Table t("Bloqueado.cds", qv::realFileSystem());
    defineVali(t);
    t.setIndexFieldNames("Numero");
    t.createDataSet();
    qvtest::validateCard(t, 5);
    qv::FileResult r = t.close();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("Bloqueado.cds")) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains("gravado"));
    EXPECT_TRUE(QFileInfo(wf.file("Bloqueado.cds")).isDir());
    EXPECT_TRUE(t.isModified());
    // The failed close kept the rows in memory, and open brings back those unsaved rows instead of
    // reading the path.
    ASSERT_TRUE(t.open().ok) << "the unsaved rows come back";
    EXPECT_EQ(t.asInteger("Numero"), 5);
}

TEST(Tables, AWriteThatFailsAtItsEndKeepsTheOldFileWholeAndTheRowsUnsaved) {
    // 10 rows fit the save file's write buffer, whose last write was once taken for a success;
    // 3000 rows do not.
    for (int rows : {10, 3000}) {
        SCOPED_TRACE(rows);
        qvtest::WorkFolder wf;
        const QString path = wf.file("Validadas.cds");
        Table t("Validadas.cds", qv::realFileSystem());
        defineVali(t);
        t.setIndexFieldNames("Numero");
        t.createDataSet();
        for (int n = 1; n <= rows; ++n) qvtest::validateCard(t, n);
        ASSERT_TRUE(t.close().ok);
        const QByteArray old = readAll(path);

        ASSERT_TRUE(t.open().ok);
        qvtest::validateCard(t, rows + 1);
        qv::FileResult r;
        {
            // The limit is the old file's size, so the new file, one row longer, cannot be written
            // in full. The expected error mentions the size limit.
            qvtest::FileSizeLimit limit(rlim_t(old.size()));  // the new file is one row longer
            r = t.save();
        }
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains("Validadas.cds")) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8("tamanho máximo"))) << r.error.toStdString();
        // The old file stays byte for byte, and no other file is left beside it.
        EXPECT_EQ(readAll(path), old) << "the old file stays whole";
        EXPECT_EQ(QDir(wf.path()).entryList(QDir::Files), QStringList({"Validadas.cds"}));
        EXPECT_TRUE(t.isModified());

        // Still unsaved after a close; written once the disk takes it.
        {
            qvtest::FileSizeLimit limit(rlim_t(old.size()));
            // A close under the same limit fails too and keeps the rows. The next open returns
            // rows + 1 rows, and a close without the limit writes them.
            EXPECT_FALSE(t.close().ok);
        }
        ASSERT_TRUE(t.open().ok);
        EXPECT_EQ(t.recordCount(), rows + 1);
        ASSERT_TRUE(t.close().ok);
        // A fresh table reads the file itself, which proves the extra row reached the disk.
        Table back("Validadas.cds", qv::realFileSystem());
        ASSERT_TRUE(back.open().ok);
        EXPECT_EQ(back.recordCount(), rows + 1);
    }
}

TEST(Tables, BrokenFilesAreRefusedWithTheirNameAndNeverOverwritten) {
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* mentions;
    };
    const Case cases[] = {
        {"not XML", "isto não é uma tabela", "XML"},
        {"empty", "", "truncado"},
        {"wrong root", "<?xml version=\"1.0\"?><TABELA/>", "DATAPACKET"},
        {"truncated", packet(kValiFields, "<ROW Numero=\"1\"/><ROW Numero=\"2\"/>").left(200), "truncado"},
        {"missing field",
         packet("<FIELD attrname=\"Numero\" fieldtype=\"i4\"/><FIELD attrname=\"Lan\" fieldtype=\"i4\"/>",
                ""),
         "Lote"},
        {"bad integer", packet(kValiFields, "<ROW Numero=\"1\"/><ROW Numero=\"12a\"/>"), "12a"},
        {"too big integer", packet(kValiFields, "<ROW Numero=\"99999999999\"/>"), "Numero"},
        {"text too long",
         packet(kValiFields + "<FIELD attrname=\"C\" fieldtype=\"string\" WIDTH=\"1\"/>",
                "<ROW Numero=\"1\" C=\"AB\"/>"),
         "\"C\""},
        {"unknown type", packet("<FIELD attrname=\"Numero\" fieldtype=\"r8\"/>", ""), "r8"},
        {"rows before fields", "<DATAPACKET><ROWDATA/></DATAPACKET>", "campos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::WorkFolder wf;
        // The file is written in lower case while the table is named "Validadas.cds". Each error
        // must name the file as it is on disk.
        writeFile(wf.file("validadas.cds"), c.bytes);
        Table t("Validadas.cds", qv::realFileSystem());
        // Numero and Lote are required, so the "missing field" case, which lacks Lote, must be
        // refused and name it.
        t.setRequiredFields("Numero;Lote");
        t.setIndexFieldNames("Numero");
        qv::FileResult r = t.open();
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(t.isOpen());
        EXPECT_TRUE(r.error.contains("validadas.cds")) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.mentions))) << r.error.toStdString();
        // Closing a table that failed to open succeeds and does not write over the broken file.
        EXPECT_EQ(t.close().ok, true);
        EXPECT_EQ(readAll(wf.file("validadas.cds")), c.bytes) << "left as it was";

        // copyAside copies the file under its name on disk plus a suffix. Only the suffix's length
        // is compared, because it carries a clock stamp.
        const QString kept = qv::copyAside(qv::workingFilePath("Validadas.cds"), qv::realFileSystem());
        EXPECT_TRUE(kept.startsWith("validadas.cds.ilegivel-")) << kept.toStdString();
        EXPECT_EQ(kept.size(), QString("validadas.cds.ilegivel-20260101-120000").size());
        EXPECT_EQ(readAll(wf.file(kept)), c.bytes);
        EXPECT_EQ(readAll(wf.file("validadas.cds")), c.bytes) << "the file itself stays until replaced";
    }
}

TEST(Tables, FilesNoTableHoldsAreRefusedBeforeTheyCostMuchTime) {
    QByteArray manyFields;
    // 300 extra fields plus the 4 of kValiFields make 304, more than the 256 fields the error is
    // expected to name.
    for (int i = 0; i < 300; ++i)
        manyFields += "<FIELD attrname=\"F" + QByteArray::number(i) + "\" fieldtype=\"i4\"/>";
    QByteArray crowdedRow = "<ROW Numero=\"1\"";
    for (int i = 0; i < 600; ++i) crowdedRow += " a" + QByteArray::number(i) + "=\"1\"";
    crowdedRow += "/>";
    QByteArray wideRow = "<ROW Numero=\"1\"";
    // Numero plus 40 empty attributes gives a row of 41 attributes against 4 fields, the count the
    // error must give.
    for (int i = 0; i < 40; ++i) wideRow += " x" + QByteArray::number(i) + "=\"\"";
    wideRow += "/>";
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* mentions;
    };
    const Case cases[] = {
        {"more fields than any table has", packet(kValiFields + manyFields, ""), "256 campos"},
        {"an element with hundreds of attributes", packet(kValiFields, crowdedRow), "atributos"},
        {"a row with far more attributes than fields", packet(kValiFields, wideRow), "41 atributos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::WorkFolder wf;
        writeFile(wf.file("Validadas.cds"), c.bytes);
        Table t("Validadas.cds", qv::realFileSystem());
        qv::FileResult r = t.open();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.mentions))) << r.error.toStdString();
    }
}

TEST(Tables, OpeningAMissingFileFails) {
    qvtest::WorkFolder wf;
    Table t("Nada.cds", qv::realFileSystem());
    qv::FileResult r = t.open();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("Nada.cds"));
    // copyAside returns an empty name when there is no file to copy.
    EXPECT_TRUE(qv::copyAside(qv::workingFilePath("Nada.cds"), qv::realFileSystem()).isEmpty());
}

namespace {

// What may lie at a table file's path instead of a file, as another program or a person leaves it.
struct NotAFile {
    const char* what;
    // A case whose make returns false cannot be built on this machine and is skipped.
    std::function<bool(const QString& path, const QString& elsewhere)> make;  // false: cannot here
};

const NotAFile kNotAFile[] = {
    {"a link to a table file outside the folder",
     [](const QString& p, const QString& elsewhere) { return QFile::link(elsewhere, p); }},
    {"a FIFO",
     [](const QString& p, const QString&) { return mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
    {"a device (made only as root)",
     [](const QString& p, const QString&) {
         // A character device node, which mknod makes only for a process allowed to. Otherwise the
         // case is skipped.
         return mknod(QFile::encodeName(p).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
     }},
    {"a folder", [](const QString& p, const QString&) { return QDir().mkdir(p); }},
};

// How a path looks without following a link.
QString kindOf(const QString& path) {
    // lstat reports a link itself rather than its target. A path with nothing there reads as
    // "nothing".
    struct stat st;
    if (lstat(QFile::encodeName(path).constData(), &st) != 0) return "nothing";
    if (S_ISLNK(st.st_mode)) return "link";
    if (S_ISFIFO(st.st_mode)) return "fifo";
    if (S_ISCHR(st.st_mode)) return "device";
    if (S_ISDIR(st.st_mode)) return "folder";
    return "file";
}

}  // namespace

// Writing over a link would replace whatever it points to, anywhere on the machine; a FIFO or a
// device would be read for ever or replaced by a file.
TEST(Tables, OnlyARegularFileIsReadOrWrittenOver) {
    // Each case gets two fresh folders: one holding a real table file outside, and the working
    // folder where the odd entry stands at the table's path.
    for (const NotAFile& c : kNotAFile) {
        SCOPED_TRACE(c.what);
        qvtest::WorkFolder elsewhere;
        const QString outside = elsewhere.file("outra.cds");
        writeFile(outside, packet(kValiFields, "<ROW Numero=\"8\" Lote=\"1\" Lan=\"0\" Regional=\"0\"/>"));
        const QByteArray outsideBytes = readAll(outside);
        qvtest::WorkFolder wf;
        const QString path = wf.file("Validadas.cds");
        if (!c.make(path, outside)) {
            SUCCEED() << "cannot be made here";
            continue;
        }
        const QString kind = kindOf(path);

        // Reading through the odd entry must fail and name the file.
        Table r("Validadas.cds", qv::realFileSystem());
        qv::FileResult read = r.open();
        EXPECT_FALSE(read.ok);
        EXPECT_TRUE(read.error.contains("Validadas.cds")) << read.error.toStdString();

        Table t("Validadas.cds", qv::realFileSystem());
        defineVali(t);
        t.createDataSet();
        qvtest::validateCard(t, 5);
        // The save must fail and leave the rows unsaved. The entry keeps its kind, the target of a
        // link keeps its bytes, and nothing else appears in the folder.
        qv::FileResult written = t.save();
        EXPECT_FALSE(written.ok);
        EXPECT_TRUE(written.error.contains("Validadas.cds")) << written.error.toStdString();
        EXPECT_TRUE(t.isModified());
        EXPECT_EQ(kindOf(path), kind) << "left as it was";
        EXPECT_EQ(readAll(outside), outsideBytes) << "the file the link points to is untouched";
        // Hidden and system entries are listed too, so a temporary file left behind would show.
        EXPECT_EQ(
            QDir(wf.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
            QStringList({"Validadas.cds"}));
    }
}

TEST(Tables, AFileFarBiggerThanAnyTableIsRefusedWithoutReadingItAll) {
    qvtest::WorkFolder wf;
    {
        QFile f(wf.file("Validadas.cds"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the cap, so the size alone must refuse the file, and the error names the
        // cap.
        ASSERT_TRUE(f.resize(qv::kMaxTableFileBytes + 1));  // sparse: costs no disk
    }
    Table t("Validadas.cds", qv::realFileSystem());
    qv::FileResult r = t.open();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("64 MB")) << r.error.toStdString();
}

// A file of /proc says it is empty and reads for ever.
TEST(Tables, AFileThatReadsForEverIsRefusedAtTheSizeCap) {
    qvtest::WorkFolder wf;
    // This file reports a size of 0, so the size cannot refuse it before reading. The same cap
    // must stop the read itself.
    Table t("/proc/self/pagemap", qv::realFileSystem());
    qv::FileResult r = t.open();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("64 MB")) << r.error.toStdString();
}

namespace {

// Whether a row holds this card, chance and prize, found by walking every row.
bool walkFinds(Table& t, int numero, char chance, qv::Prize prize) {
    // Checks a table against a walk over every row through valueAt, with no index and no cursor
    // move. A null Numero never matches, and Tipo must equal the prize's exact text.
    const int fNumero = t.fieldIndex("Numero"), fChance = t.fieldIndex("Chance"),
              fTipo = t.fieldIndex("Tipo");
    for (int r = 1; r <= t.recordCount(); ++r) {
        const QVariant n = t.valueAt(r, fNumero);
        if (!n.isNull() && n.toInt() == numero &&
            t.valueAt(r, fChance).toString() == QString(QChar(chance)) &&
            t.valueAt(r, fTipo).toString() == qv::tipoText(prize))
            return true;
    }
    return false;
}

// An empty winners table in a fresh working folder, in the draw's order, with its winners' view.
struct EmptyWinners {
    // Members start in declaration order, so the folder is current before the table resolves its
    // name, and the table exists before the winners view is built on it.
    qvtest::WorkFolder folder;
    Table t{"ganhadoras.cds", qv::realFileSystem()};
    qv::WinnersTable winners{t};
    EmptyWinners() {
        defineGanha(t);
        t.setIndexFieldNames("Pedras;Tipo;Numero");
        t.createDataSet();
    }
};

// Every card 0..5 and two far ones, both chances, every prize: the lookup by number says what a
// walk over the rows says.
void expectLookupAsAWalk(qv::WinnersTable& winners, Table& t, const char* after) {
    // 8 numbers × 2 chances × every prize from Coluna1 to Cheia, taking the enum values between
    // them as prizes. The first mismatch stops the helper and is labelled with the stage. 99999
    // and 100000 test the five-digit edge.
    for (int numero : {0, 1, 2, 3, 4, 5, 99999, 100000})
        for (char chance : {'A', 'B'})
            for (int p = int(qv::Prize::Coluna1); p <= int(qv::Prize::Cheia); ++p)
                ASSERT_EQ(winners.holds(numero, chance, qv::Prize(p)),
                          walkFinds(t, numero, chance, qv::Prize(p)))
                    << after << ": " << numero << chance << " " << qv::tipoText(qv::Prize(p)).toStdString();
}

}  // namespace

// A check of more winners than go in one by one posts them together: a new prize for a card whose
// rows with the same keys (balls drawn, prize, card) are there already lands after them, as a
// single insertion puts it.
TEST(Tables, WinnersRecordedTogetherGoAfterTheRowsWithTheirKeys) {
    EmptyWinners w;
    // References into w, so the test works on the fixture's own folder, table and view.
    auto& [folder, t, winners] = w;
    qv::DrawState draw;
    draw.QtdeSorteadas = 10;
    // Six more cards than kManyWinners, so record takes the path that posts them together.
    constexpr int kCards = int(qv::WinnersTable::kManyWinners) + 6;
    draw.CartelasSorteio.resize(kCards);
    for (int n = 1; n <= kCards; ++n) {
        qv::CartelaSorteio& r = draw.CartelasSorteio[size_t(n - 1)];
        // Each card's text is zeros, with its number in five digits from offset 100; card 7, for
        // example, gets "00007".
        std::memset(r.text, '0', sizeof r.text);
        std::memcpy(r.text + 100, QByteArray::number(n).rightJustified(5, '0').constData(), 5);
    }
    // Chance A of cards 5 and 9 won the first column at this ball already.
    winners.insert(draw, 5, "A", "Coluna 1", 0, 0, 0);
    winners.insert(draw, 9, "A", "Coluna 1", 0, 0, 0);
    // Now chance B of every card does.
    std::vector<qv::WinningChance> many;
    // Chance B of every card wins the first column at the same ball count.
    for (int n = 1; n <= kCards; ++n) many.push_back({n, 'B', qv::Prize::Coluna1});
    winners.record(draw, many);

    // Rows of a card with equal Pedras, Tipo and Numero keep insertion order, and Chance is not in
    // the index. So for cards 5 and 9 the earlier A row comes before B.
    QStringList expected;
    for (int n = 1; n <= kCards; ++n) {
        if (n == 5 || n == 9) expected << QString("%1A").arg(n);
        expected << QString("%1B").arg(n);
    }
    QStringList rows;
    for (t.first(); !t.eof(); t.next()) rows << QString::number(t.asInteger("Numero")) + t.asString("Chance");
    EXPECT_EQ(rows, expected);
}

// The winners lookup by card, chance and prize number follows every way rows come and go: posts
// one by one and together, texts that are no prize, an empty card, many rows of one prize,
// edits, deletions one by one and all at once, emptying, and reading the file back, also after
// another program changed it.
TEST(Tables, TheWinnersLookupByNumberFollowsEveryChangeOfTheRows) {
    EmptyWinners w;
    auto& [folder, t, winners] = w;
    expectLookupAsAWalk(winners, t, "empty");

    addGanha(t, 1, "A", "Coluna 1", 5);
    addGanha(t, 2, "B", "Cheia", 9);
    addGanha(t, 3, "A", "coluna 2", 9);    // not a prize's text: found by nothing
    addGanha(t, 4, "C", "Coluna 3", 9);    // no such chance
    addGanha(t, 100000, "A", "Cheia", 9);  // beyond five digits
    // A row with no Numero, posted to check that the lookup skips a card that is not there.
    t.insert();
    t.setValue("Chance", "A");
    t.setValue("Tipo", "Coluna 4");
    ASSERT_TRUE(t.post().ok);  // no card
    expectLookupAsAWalk(winners, t, "single posts");

    // Posted together, as a check records its winners.
    qv::DrawState draw;
    draw.QtdeSorteadas = 20;
    // 300 identical rows of card 5 are posted in one bulk insertion, plus two single ones.
    t.beginBulkInsert();
    for (int i = 0; i < 300; ++i) winners.insert(draw, 5, "B", "2 colunas", 0, 0, 0);
    winners.insert(draw, 0, "A", "4 colunas", 0, 0, 0);
    winners.insert(draw, 99999, "B", "Coluna 5", 0, 0, 0);
    // Rows posted in a bulk insertion are not among the rows yet, but their prizes are known.
    EXPECT_TRUE(winners.holds(0, 'A', qv::Prize::Colunas4));
    EXPECT_TRUE(winners.holds(5, 'B', qv::Prize::Colunas2));
    EXPECT_FALSE(winners.holds(0, 'B', qv::Prize::Colunas4));
    // A row posted straight into it, with a question meanwhile, is known once it is placed.
    addGanha(t, 1, "B", "Coluna 3", 20);
    EXPECT_FALSE(winners.holds(1, 'A', qv::Prize::Cheia));
    // Ending the bulk insertion places the rows, and the lookup must then match a walk over them.
    t.endBulkInsert();
    expectLookupAsAWalk(winners, t, "after a bulk insertion");

    // One by one, every row of card 5 goes: the prize stays known until the last one.
    while (t.locate(QStringList{"Numero", "Chance", "Tipo"}, QVariantList{5, "B", "2 colunas"})) {
        ASSERT_TRUE(t.deleteCurrent().ok);
        if (t.recordCount() % 50 == 0 || !walkFinds(t, 5, 'B', qv::Prize::Colunas2))
            expectLookupAsAWalk(winners, t, "deleting card 5");
    }
    expectLookupAsAWalk(winners, t, "card 5 deleted");

    // Card 2's "Cheia" becomes "3 colunas", and card 3's "coluna 2", which is no prize, becomes
    // the prize "Coluna 2".
    ASSERT_TRUE(t.locate(QStringList{"Numero", "Chance", "Tipo"}, QVariantList{2, "B", "Cheia"}));
    t.edit();
    t.setValue("Tipo", "3 colunas");
    ASSERT_TRUE(t.post().ok);
    ASSERT_TRUE(t.locate("Numero", 3));
    t.edit();
    t.setValue("Tipo", "Coluna 2");
    ASSERT_TRUE(t.post().ok);
    expectLookupAsAWalk(winners, t, "edits");

    // Two rows are deleted together by row number instead of through the cursor.
    t.deleteRows({1, 2});
    expectLookupAsAWalk(winners, t, "two rows deleted together");

    // Saving, closing and reopening rebuilds the rows from the file, and the lookup must follow.
    ASSERT_TRUE(t.save().ok);
    t.close();
    ASSERT_TRUE(t.open().ok);
    expectLookupAsAWalk(winners, t, "read back");
    t.close();
    QByteArray bytes = readAll(folder.file("ganhadoras.cds"));
    ASSERT_TRUE(bytes.contains("Tipo=\"Coluna 5\""));
    // Another program turns card 99999's "Coluna 5" into "Coluna 1" on disk. The reopened table
    // must be looked up by the new prize.
    writeFile(folder.file("ganhadoras.cds"), bytes.replace("Tipo=\"Coluna 5\"", "Tipo=\"Coluna 1\""));
    ASSERT_TRUE(t.open().ok);
    expectLookupAsAWalk(winners, t, "read back after another program's change");

    t.deleteAll();
    expectLookupAsAWalk(winners, t, "all deleted");
    // createDataSet empties the table without deleteAll, and the lookup must drop the row just
    // added.
    addGanha(t, 1, "A", "Coluna 1", 5);
    t.createDataSet();
    expectLookupAsAWalk(winners, t, "made again empty");
}
