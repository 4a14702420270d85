// The validation panel driven as the operator does: entries typed into EditVal and Enter,
// the removal and clearing questions, the batch columns and the file on disk.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <set>

#include "LocalTables.h"
#include "SystemFixture.h"
#include "panels/PanelValidacao.h"

namespace {

using Cards = std::set<int>;

// Walks the table from first row to eof and collects each Numero. Starting `previous` at 0 makes a
// card 0 or below fail, and the strict greater-than check also catches a repeated card. Every row
// must also carry 0 in Lote, Lan and Regional, as cards typed at the panel do.
Cards cardsOf(qv::Table& t) {
    Cards cards;
    int previous = 0;
    for (t.first(); !t.eof(); t.next()) {
        int n = t.asInteger("Numero");
        EXPECT_GT(n, previous) << "rows out of order";
        EXPECT_EQ(t.asInteger("Lote"), 0);
        EXPECT_EQ(t.asInteger("Lan"), 0);
        EXPECT_EQ(t.asInteger("Regional"), 0);
        previous = n;
        cards.insert(n);
    }
    return cards;
}

// What a later run (or another tool) would read from "Validadas.cds" right now.
Cards cardsOnDisk() {
    // A separate table opened straight on the real file system, so it shows only what the panel
    // has written to disk, not the panel's copy in memory.
    qv::Table t("Validadas.cds", qv::realFileSystem());
    t.setIndexFieldNames("Numero");
    // A file that cannot be opened reads as no cards, the same as an empty file.
    if (!t.open()) return {};
    Cards cards;
    for (t.first(); !t.eof(); t.next()) cards.insert(t.asInteger("Numero"));
    t.close();
    return cards;
}

// Inclusive on both ends and added to `plus`, which is taken by value. For example range(1, 3,
// {9}) gives {1, 2, 3, 9}, and from > to returns `plus` unchanged.
Cards range(int from, int to, Cards plus = {}) {
    for (int c = from; c <= to; ++c) plus.insert(c);
    return plus;
}

// Writes "Validadas.cds" before start-up, as another tool would leave it.
void writeValidated(const std::vector<std::array<int, 4>>& rows) {
    // Uses the panel's own field layout from defineVali, so the file reads back like one the
    // program wrote.
    qv::Table t("Validadas.cds", qv::realFileSystem());
    qv::LocalTables::defineVali(t);
    t.createDataSet();
    for (const auto& r : rows) {
        t.insert();
        t.setValue("Numero", r[0]);
        t.setValue("Lote", r[1]);
        t.setValue("Lan", r[2]);
        t.setValue("Regional", r[3]);
        // ASSERT_TRUE inside a void helper ends only this helper, not the calling test.
        ASSERT_TRUE(t.post());
    }
    ASSERT_TRUE(t.close());
}

class Validation : public ::testing::Test {
protected:
    // The widgets are looked up by object name before the menu opens the panel; only the panel
    // pointer is asserted, so a missing child shows up later as a null dereference.
    void SetUp() override {
        panel = qvtest::find<ValidationPanel>(sys.main(), "PanelValidacao");
        ASSERT_NE(panel, nullptr);
        edit = qvtest::find<QLineEdit>(panel, "EditVal");
        count = qvtest::find<QLabel>(panel, "LabelValidadas");
        last = qvtest::find<QLabel>(panel, "LabelUltval");
        grid = qvtest::find<QTableView>(panel, "DBGrid1");
        sys.main()->MenuValidacao->trigger();
    }

    qv::Table& vali() { return sys.tables().TableVali; }

    // Fills the field and sends Return, as an operator confirming an entry would.
    void type(const QString& text) {
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Leaves exactly cards 5 and 9 validated.
    void validateFiveAndNine() {
        // Empties the table first, so each case starts from exactly {5, 9} whatever the previous
        // case left.
        vali().deleteAll();
        type("5");
        type("9");
        ASSERT_EQ(cardsOf(vali()), (Cards{5, 9}));
        // Forgets the dialog calls so far, so each case counts its own questions from zero.
        sys.fakes.dialogs.clear();
    }

    // Matches the header text against the field name; records a non-fatal failure and returns -1
    // when no header matches.
    int columnOf(const QString& field) const {
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == field) return c;
        ADD_FAILURE() << "no column " << field.toStdString();
        return -1;
    }

    qvtest::System sys;
    ValidationPanel* panel = nullptr;
    QLineEdit* edit = nullptr;
    QLabel* count = nullptr;
    QLabel* last = nullptr;
    QTableView* grid = nullptr;
};

TEST_F(Validation, EntryMenuHidesTheMenuAndShowsTheCount) {
    EXPECT_TRUE(panel->isVisibleTo(sys.main()));
    EXPECT_FALSE(sys.main()->MenuValidacao->isVisible());
    EXPECT_EQ(count->text(), "0");
    EXPECT_EQ(last->text(), "");
    qvtest::click(panel, "ButtonSaiVal");
    EXPECT_FALSE(panel->isVisibleTo(sys.main()));
    EXPECT_TRUE(sys.main()->MenuValidacao->isVisible());
}

struct EntryCase {
    QString typed;
    Cards after;        // validated cards after the entry
    QString lastAdded;  // "Última validada"; empty: the entry is ignored (labels and field kept)
    // Zero unless a case says otherwise; the fake answers Yes by default.
    int questions = 0;  // removal questions asked (answered with the default, Yes)
};

TEST_F(Validation, WorkedEntriesWithFiveAndNineValidated) {
    // Per its case below, this entry holds no dash and still validates 7 to 12, with 9 already
    // present and kept.
    const QString twentyWithoutDash = "7" + QString(18, ' ') + "X" + " 12  " + "99";
    // Worked rules from {5, 9}: a single validated card is offered for removal. A range adds only
    // the cards not yet validated and never asks; "3-9" adds 3, 4, 6, 7 and 8, so the last label
    // shows 8. An end below the start, or one that is not a number, leaves the start alone: "10-1"
    // becomes 10 and "5-3" asks about 5. The end is cut at 99999, while a start of 0 or above
    // 99999 is ignored.
    const std::vector<EntryCase> cases = {
        {"7", {5, 7, 9}, "7"},
        {"5", {9}, "0", 1},
        {"5-3", {9}, "0", 1},
        {"1-10", range(1, 10), "10"},
        {"3-9", range(3, 9), "8"},
        {" 12 - 14 ", {5, 9, 12, 13, 14}, "14"},
        {"10-1", {5, 9, 10}, "10"},
        {"10-", {5, 9, 10}, "10"},
        {"10-x", {5, 9, 10}, "10"},
        {"1-abc", {1, 5, 9}, "1"},
        {"3-1O", {3, 5, 9}, "3"},  // a letter O, not a zero: the end is no number
        {"4-99999999999", {4, 5, 9}, "4"},
        {"5-9", {5, 6, 7, 8, 9}, "8"},
        {"5-5", {9}, "0", 1},
        {"9-9", {5}, "0", 1},
        {"\t8\r", {5, 8, 9}, "8"},
        {"007", {5, 7, 9}, "7"},
        {twentyWithoutDash, {5, 7, 8, 9, 10, 11, 12}, "12"},
        {"99999", {5, 9, 99999}, "99999"},
        {"99990-100010", range(99990, 99999, {5, 9}), "99999"},
        {"-5", {5, 9}, ""},
        {"0", {5, 9}, ""},
        {"0-5", {5, 9}, ""},
        {"100000", {5, 9}, ""},
        {"100000-100005", {5, 9}, ""},
        {"abc", {5, 9}, ""},
        {"12x", {5, 9}, ""},
        {"1O-20", {5, 9}, ""},
        {"2147483648", {5, 9}, ""},
        {"   ", {5, 9}, ""},
        {" - 3", {5, 9}, ""},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(("typed \"" + c.typed + "\"").toStdString());
        validateFiveAndNine();
        // Overwrites the labels so an ignored entry can be shown to leave them untouched.
        last->setText("before");
        count->setText("before");
        type(c.typed);
        EXPECT_EQ(cardsOf(vali()), c.after);
        EXPECT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Question), c.questions);
        // An ignored entry keeps its text in the field; an accepted one clears the field and
        // rewrites both labels.
        if (c.lastAdded.isEmpty()) {
            EXPECT_EQ(edit->text(), c.typed);
            EXPECT_EQ(last->text(), "before");
            EXPECT_EQ(count->text(), "before");
        } else {
            EXPECT_EQ(edit->text(), "");
            EXPECT_EQ(last->text(), c.lastAdded);
            EXPECT_EQ(count->text(), QString::number(c.after.size()));
            // After an accepted entry the table's current row is its highest card.
            EXPECT_EQ(vali().asInteger("Numero"), *c.after.rbegin()) << "the table ends on its last row";
            EXPECT_EQ(cardsOnDisk(), c.after) << "the file follows every entry";
        }
    }
}

TEST_F(Validation, OnlyEnterActs) {
    QTest::keyClicks(edit, "12");
    // Tab moves focus without acting, so nothing is validated.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(cardsOf(vali()).empty());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Enter);  // the keypad's Enter too
    EXPECT_EQ(cardsOf(vali()), (Cards{12}));
    edit->clear();
    // An empty entry changes nothing; the last label still shows 12.
    type("");
    EXPECT_EQ(last->text(), "12");
}

TEST_F(Validation, RemovalQuestionYesRemovesNoKeeps) {
    validateFiveAndNine();
    // Queues No for the removal question about card 5.
    sys.fakes.dialogs.setNextAnswer(false);
    type("5");
    ASSERT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Question), 1);
    const qvtest::DialogCall* q = sys.fakes.dialogs.last();
    EXPECT_EQ(q->text, "Cartela já validada. Exclui da validação?");
    EXPECT_EQ(q->caption, "Exclusão de cartela");
    EXPECT_TRUE(q->defaultYes);
    EXPECT_EQ(cardsOf(vali()), (Cards{5, 9}));
    // Even after No, the last label drops to 0 and the field is cleared; only the table and the
    // count stay unchanged.
    EXPECT_EQ(last->text(), "0");
    EXPECT_EQ(count->text(), "2");
    EXPECT_EQ(edit->text(), "");

    sys.fakes.dialogs.setNextAnswer(true);
    type("5");
    EXPECT_EQ(cardsOf(vali()), (Cards{9}));
    EXPECT_EQ(last->text(), "0");
    EXPECT_EQ(count->text(), "1");
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(cardsOnDisk(), (Cards{9}));
    EXPECT_EQ(grid->model()->rowCount(), 1);
}

// A range that reaches past the last card stops there, and stays a range: the last card,
// already validated, is skipped without a word instead of being offered for removal.
TEST_F(Validation, RangeCutAtTheLastCardSkipsItWhenValidated) {
    type("99999");
    sys.fakes.dialogs.clear();
    sys.fakes.dialogs.setNextAnswer(true);  // a removal question would remove the card
    type("99999-100005");
    EXPECT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Question), 0);
    EXPECT_EQ(cardsOf(vali()), (Cards{99999}));
    // Nothing was added, so the last label shows 0 rather than 99999.
    EXPECT_EQ(last->text(), "0");
    EXPECT_EQ(edit->text(), "");

    // Cut to 99997..99999; 99997 and 99998 are added and 99999 is skipped, so the last label shows
    // 99998.
    type("99997-100005");
    EXPECT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Question), 0);
    EXPECT_EQ(cardsOf(vali()), (Cards{99997, 99998, 99999}));
    EXPECT_EQ(last->text(), "99998");
}

// The main window's activation closes and reopens the table; when it runs while the removal
// question is open, the card is still the one removed.
TEST_F(Validation, RemovalSurvivesAnActivationDuringTheQuestion) {
    class ActivatingDialogs : public qvtest::FakeDialogs {
    public:
        // Calls FormActivate before answering, so the table is closed and reopened while the
        // question is still pending.
        bool question(const QString& text, const QString& caption, bool defaultYes) override {
            MainForm->FormActivate();
            return FakeDialogs::question(text, caption, defaultYes);
        }
    } dialogs;
    type("1-20");
    sys.main()->state.services.dialogs = &dialogs;
    dialogs.setNextAnswer(true);
    type("13");
    sys.main()->state.services.dialogs = &sys.fakes.dialogs;
    // Card 13 is gone from 1..20, leaving 19 cards both in the table and in the file.
    EXPECT_EQ(cardsOf(vali()), range(1, 12, range(14, 20)));
    EXPECT_EQ(cardsOnDisk(), range(1, 12, range(14, 20)));
    EXPECT_EQ(count->text(), "19");
}

TEST_F(Validation, ClearingAsksWithNoAsDefault) {
    type("1-30");
    sys.fakes.dialogs.clear();
    // Count the question from zero. With no queued answer the fake gives the dialog's default,
    // which here is No.
    qvtest::click(panel, "ButtonInival");  // no answer queued: the default button, No
    ASSERT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Question), 1);
    const qvtest::DialogCall* q = sys.fakes.dialogs.last();
    EXPECT_EQ(q->text, "Quer mesmo cancelar todas as validacões existentes e iniciar o processo?");
    EXPECT_EQ(q->caption, "Inicia validação");
    EXPECT_FALSE(q->defaultYes);
    // No keeps all 30 cards and both labels.
    EXPECT_EQ(cardsOf(vali()).size(), 30u);
    EXPECT_EQ(count->text(), "30");
    EXPECT_EQ(last->text(), "30");

    // Cards another program added to the file meanwhile are cancelled with the rest.
    QFile file(sys.folder.file("Validadas.cds"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // Inserts a row for card 77 into the file behind the panel's back; the panel's table has not
    // loaded it.
    bytes.replace("</ROWDATA>", "<ROW Numero=\"77\" Lote=\"2\" Lan=\"0\" Regional=\"0\"/></ROWDATA>");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    sys.fakes.dialogs.setNextAnswer(true);
    qvtest::click(panel, "ButtonInival");
    // After Yes, card 77 is gone as well, from the table and from the file.
    EXPECT_TRUE(cardsOf(vali()).empty());
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(count->text(), "0");
    EXPECT_EQ(last->text(), "");
    EXPECT_TRUE(cardsOnDisk().empty());

    // With an empty table the question comes all the same; Yes only resets the labels.
    type("abc");
    sys.fakes.dialogs.setNextAnswer(true);
    qvtest::click(panel, "ButtonInival");
    // Three questions in all: the No, the Yes, and this one on an already empty table. The "abc"
    // entry is ignored and asks nothing.
    EXPECT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Question), 3);
    EXPECT_EQ(count->text(), "0");
}

TEST_F(Validation, GridListsTheCardsInOrderWithBatchColumnsHidden) {
    type("30");
    type("3-4");
    // Cards 30, 3 and 4 are listed in Numero order as 3, 4, 30.
    ASSERT_EQ(grid->model()->rowCount(), 3);
    const int numero = columnOf("Numero");
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, numero)).toInt(), 3);
    EXPECT_EQ(grid->model()->data(grid->model()->index(2, numero)).toInt(), 30);
    EXPECT_EQ(grid->columnWidth(numero), 59);
    for (const char* f : {"Lote", "Lan", "Regional"}) EXPECT_TRUE(grid->isColumnHidden(columnOf(f))) << f;
}

TEST(ValidationBatch, ColumnsAppearFromAFileWithALoteAndStay) {
    // The callback writes the file before the system starts, so the panel loads card 12 with Lote
    // 3.
    qvtest::System sys([](const QString&) { writeValidated({{7, 0, 0, 0}, {12, 3, 4, 5}}); });
    auto* grid = qvtest::find<QTableView>(sys.main(), "DBGrid1");
    ASSERT_NE(grid, nullptr);
    auto column = [&](const QString& field) {
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == field) return c;
        return -1;
    };
    // Activation is what loads the file and decides which batch columns to show.
    sys.main()->FormActivate();
    const std::vector<std::pair<QString, int>> widths = {
        {"Numero", 59}, {"Lote", 46}, {"Lan", 33}, {"Regional", 64}};
    auto expectShown = [&] {
        for (const auto& [field, width] : widths) {
            SCOPED_TRACE(field.toStdString());
            int c = column(field);
            ASSERT_GE(c, 0);
            EXPECT_FALSE(grid->isColumnHidden(c));
            EXPECT_EQ(grid->columnWidth(c), width);
        }
    };
    expectShown();

    // Removing the row with the batch number hides nothing again.
    sys.main()->MenuValidacao->trigger();
    auto* edit = qvtest::find<QLineEdit>(sys.main(), "EditVal");
    edit->setText("12");
    sys.fakes.dialogs.setNextAnswer(true);
    QTest::keyClick(edit, Qt::Key_Return);
    // Card 12 was the only row with a Lote; after its removal one row remains.
    EXPECT_EQ(sys.tables().TableVali.recordCount(), 1);
    sys.main()->FormActivate();
    expectShown();
    // A range lets the grid go of the table and take it up again: the columns stay as they were.
    edit->setText("20-25");
    QTest::keyClick(edit, Qt::Key_Return);
    // Card 7 plus the six cards 20..25 gives 7 rows.
    EXPECT_EQ(grid->model()->rowCount(), 7);
    expectShown();
}

TEST(ValidationBatch, ColumnsStayHiddenWithoutALote) {
    qvtest::System sys([](const QString&) { writeValidated({{7, 0, 0, 0}}); });
    auto* grid = qvtest::find<QTableView>(sys.main(), "DBGrid1");
    ASSERT_NE(grid, nullptr);
    sys.main()->FormActivate();
    int hidden = 0;
    // Counts hidden columns rather than naming them; with only Lote 0 in the file, exactly three
    // are hidden.
    for (int c = 0; c < grid->model()->columnCount(); ++c) hidden += grid->isColumnHidden(c);
    EXPECT_EQ(hidden, 3);
}

}  // namespace
