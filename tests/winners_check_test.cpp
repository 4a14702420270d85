// The winner check: the five-ball gate, prizes in play, their order, the winners list, the
// winners rows, prizes switched off, and the winners window brought forward.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include "DrawFixture.h"
#include "DrawRecords.h"
#include "MemoList.h"
#include "Table.h"
#include "WinnerCheck.h"
#include "widgets/DBGrid.h"
#include "windows/UnitFormVenc.h"

using drawtest::Draw;

namespace {

// Two cards: 1 straight, 2 with its chances swapped.
struct TwoCards : Draw {
    TwoCards() {
        setCard(1, drawtest::straightCard());
        setCard(2, drawtest::swappedCard());
        validate(1);
        validate(2);
        open();
    }
};

}  // namespace

TEST(WinnerCheck, FourBallsCheckNothingAndTheFifthRunsTheFirstCheck) {
    TwoCards d;
    FormVenc->hide();
    d.ballRange(1, 4);
    EXPECT_TRUE(d.memo().isEmpty());
    EXPECT_EQ(d.ganha().recordCount(), 0);
    EXPECT_TRUE(d.panel->CBColuna[1]->isChecked());
    EXPECT_TRUE(FormVenc->isHidden());

    d.ball(5);
    EXPECT_EQ(d.memo(), "Cartela 00001A  coluna 1\nCartela 00002B  coluna 1");
    EXPECT_EQ(d.winners(), QStringList({"1 A Coluna 1 5", "2 B Coluna 1 5"}));
    EXPECT_FALSE(d.panel->CBColuna[1]->isChecked());
    EXPECT_TRUE(d.panel->CBColuna[2]->isChecked());
    EXPECT_FALSE(FormVenc->isHidden());

    // Unmarking the fifth ball empties the list and leaves rows and boxes alone.
    d.ball(5);
    EXPECT_TRUE(d.memo().isEmpty());
    EXPECT_EQ(d.ganha().recordCount(), 2);
    EXPECT_FALSE(d.panel->CBColuna[1]->isChecked());
}

namespace {

// Balls completing the named columns of the straight card, in order: "A2" is 6..10, "B1" 26..30.
std::vector<int> columnBalls(const QString& names) {
    std::vector<int> balls;
    for (const QString& name : names.split(' ', Qt::SkipEmptyParts)) {
        const int first = (name[0] == u'B' ? 25 : 0) + 5 * name.mid(1).toInt() - 4;
        for (int b = first; b < first + 5; ++b) balls.push_back(b);
    }
    return balls;
}

struct PrizeCase {
    const char* box;       // the one prize box ticked before the last ball ("" none)
    const char* complete;  // the columns complete, the last ball ending the last one named
    QStringList listed;    // suffixes after "Cartela 00001", in the list's order
    QStringList rows;      // winners rows "Numero Chance Tipo Pedras"
};

}  // namespace

// Each prize in play alone, on chance A and on chance B: a column prize for its own column only,
// the count prizes for exactly their count, and "Cheia" for all five columns and no fewer.
TEST(WinnerCheck, EachPrizeAloneOnEitherChanceAtItsExactThreshold) {
    const std::vector<PrizeCase> cases = {
        {"Coluna 1", "B5 A1 A2 B1", {"A  coluna 1", "B  coluna 1"}, {"1 A Coluna 1 20", "1 B Coluna 1 20"}},
        {"Coluna 2", "A3 B1 B2 A2", {"A  coluna 2", "B  coluna 2"}, {"1 A Coluna 2 20", "1 B Coluna 2 20"}},
        {"Coluna 3", "A4 B2 A3 B3", {"A  coluna 3", "B  coluna 3"}, {"1 A Coluna 3 20", "1 B Coluna 3 20"}},
        {"Coluna 4", "A5 B3 B4 A4", {"A  coluna 4", "B  coluna 4"}, {"1 A Coluna 4 20", "1 B Coluna 4 20"}},
        {"Coluna 5", "A1 B4 A5 B5", {"A  coluna 5", "B  coluna 5"}, {"1 A Coluna 5 20", "1 B Coluna 5 20"}},
        {"Qualquer coluna",
         "A2 B5 A4",
         {"A  coluna 2", "A  coluna 4", "B  coluna 5"},
         {"1 A Coluna 2 15", "1 A Coluna 4 15", "1 B Coluna 5 15"}},
        {"2 colunas", "B1 B2 B3 A1 A2", {"A  2 colunas"}, {"1 A 2 colunas 25"}},
        {"2 colunas", "A1 A2 A3 B4 B5", {"B  2 colunas"}, {"1 B 2 colunas 25"}},
        {"3 colunas", "B1 B2 B3 B4 A1 A2 A3", {"A  3 colunas"}, {"1 A 3 colunas 35"}},
        {"3 colunas", "A1 A2 A3 A4 B2 B3 B4", {"B  3 colunas"}, {"1 B 3 colunas 35"}},
        {"4 colunas",
         "B1 B2 B3 B4 B5 A1 A2 A3 A4",
         {"A  4 colunas", "B  Cheia"},
         {"1 B Cheia 25", "1 A 4 colunas 45"}},
        {"4 colunas",
         "B1 B2 B3 A1 A2 A3 A4 A5 B4",
         {"B  4 colunas", "A  Cheia"},
         {"1 A Cheia 40", "1 B 4 colunas 45"}},
        {"", "A1 A2 A3 A4 B1 B2 B3 B4", {}, {}},
        {"", "A1 A2 A3 A4 A5 B1 B2 B3 B4 B5", {"A  Cheia", "B  Cheia"}, {"1 A Cheia 25", "1 B Cheia 50"}},
    };
    Draw d;
    d.setCard(1, drawtest::straightCard());
    d.validate(1);
    for (const PrizeCase& c : cases) {
        SCOPED_TRACE(QString("%1 with %2").arg(c.box, c.complete).toStdString());
        d.panel->ButtonOKTSorClick();
        qvtest::click(d.panel, "BitBtn3");
        const std::vector<int> balls = columnBalls(c.complete);
        for (size_t i = 0; i + 1 < balls.size(); ++i) d.ball(balls[i]);
        int ticked = 0;
        for (QCheckBox* box : d.panel->PanelCols->findChildren<QCheckBox*>())
            if (box->text() == c.box) {
                box->setChecked(true);
                ++ticked;
            }
        ASSERT_EQ(ticked, *c.box ? 1 : 0);
        d.ball(balls.back());
        QStringList listed;
        for (const QString& suffix : c.listed) listed << "Cartela 00001" + suffix;
        EXPECT_EQ(d.memo(), listed.join('\n'));
        EXPECT_EQ(d.winners(), c.rows);
    }
}

TEST(WinnerCheck, RowsCarryTheirFieldsAndLeavePedraEmpty) {
    TwoCards d;
    d.ballRange(1, 5);
    qv::Table& g = d.ganha();
    ASSERT_TRUE(g.locate(QStringList{"Numero", "Chance"}, QVariantList{2, "B"}));
    EXPECT_EQ(g.asString("Tipo"), "Coluna 1");
    EXPECT_EQ(g.asInteger("Pedras"), 5);
    EXPECT_EQ(g.asInteger("Lote"), 0);
    EXPECT_TRUE(g.isNull("Pedra"));
    EXPECT_TRUE(g.isNull("PedraDec"));
}

TEST(WinnerCheck, ColumnWonByTwoChancesAtOneBallEndsForEveryone) {
    TwoCards d;
    d.balls({11, 12, 13, 14});
    d.ball(15);
    EXPECT_EQ(d.memo(), "Cartela 00001A  coluna 3\nCartela 00002B  coluna 3");
    EXPECT_EQ(d.winners(), QStringList({"1 A Coluna 3 5", "2 B Coluna 3 5"}));
    EXPECT_FALSE(d.panel->CBColuna[3]->isChecked());

    // Column 3 of the other chances completes later: nothing, as long as the box stays unticked.
    d.ballRange(36, 40);
    EXPECT_TRUE(d.memo().isEmpty());
    EXPECT_EQ(d.ganha().recordCount(), 2);
}

TEST(WinnerCheck, PrizeTickedAgainListsAllAndRecordsOnlyTheNew) {
    TwoCards d;
    d.ballRange(11, 15);
    d.ballRange(36, 39);
    d.panel->CBColuna[3]->setChecked(true);
    d.ball(40);
    EXPECT_EQ(d.memo(),
              "Cartela 00001A  coluna 3\nCartela 00001B  coluna 3\nCartela 00002A  coluna 3\n"
              "Cartela 00002B  coluna 3");
    EXPECT_EQ(d.winners(),
              QStringList({"1 A Coluna 3 5", "2 B Coluna 3 5", "1 B Coluna 3 10", "2 A Coluna 3 10"}));
    EXPECT_FALSE(d.panel->CBColuna[3]->isChecked());
}

TEST(WinnerCheck, AnyColumnRecordsEachColumnUnderItsOwnNumber) {
    Draw d;
    d.setCard(1, drawtest::straightCard());
    d.validate(1);
    d.open();
    qvtest::click(d.panel, "BitBtn3");
    EXPECT_EQ(d.panel->prizeBoxes(), qv::PrizeBoxes{});
    d.ballRange(1, 10);
    EXPECT_TRUE(d.memo().isEmpty());

    d.panel->CBQualquer->setChecked(true);
    d.ball(50);
    EXPECT_EQ(d.memo(), "Cartela 00001A  coluna 1\nCartela 00001A  coluna 2");
    EXPECT_EQ(d.winners(), QStringList({"1 A Coluna 1 11", "1 A Coluna 2 11"}));
    EXPECT_EQ(d.panel->prizeBoxes(), qv::PrizeBoxes{});
}

TEST(WinnerCheck, AnyColumnAndTheColumnBoxesExcludeEachOther) {
    Draw d;
    d.open();
    DrawPanel* p = d.panel;
    p->CBQualquer->setChecked(true);
    for (int c = 1; c <= 5; ++c) EXPECT_FALSE(p->CBColuna[size_t(c)]->isChecked());
    p->CBColuna[4]->setChecked(true);
    EXPECT_FALSE(p->CBQualquer->isChecked());
    p->CBColuna[4]->setChecked(false);  // unticking triggers nothing
    EXPECT_FALSE(p->CBQualquer->isChecked());
    p->CBColunas[3]->setChecked(true);
    p->CBQualquer->setChecked(true);
    EXPECT_TRUE(p->CBColunas[3]->isChecked());
}

TEST(WinnerCheck, TwoColumnsTickedLateGoesOnlyToExactlyTwo) {
    Draw d;
    d.setCard(1, drawtest::straightCard());
    d.setCard(3, drawtest::mixedCard());
    d.validate(1);
    d.validate(3);
    d.open();
    qvtest::click(d.panel, "BitBtn3");
    d.ballRange(1, 15);  // card 1 A: three columns; card 3 A: two, B: one
    d.panel->CBColunas[2]->setChecked(true);
    d.ball(49);
    EXPECT_EQ(d.memo(), "Cartela 00003A  2 colunas");
    EXPECT_EQ(d.winners(), QStringList({"3 A 2 colunas 16"}));
    EXPECT_FALSE(d.panel->CBColunas[2]->isChecked());
}

TEST(WinnerCheck, OneBallGivesSeveralPrizesInOrder) {
    Draw d;
    d.setCard(1, drawtest::straightCard());
    d.validate(1);
    d.open();
    d.ballRange(1, 5);
    d.balls({6, 7, 8, 9});
    d.panel->CBColunas[2]->setChecked(true);
    d.ball(10);
    EXPECT_EQ(d.memo(), "Cartela 00001A  coluna 2\nCartela 00001A  2 colunas");
    EXPECT_EQ(d.winners(), QStringList({"1 A Coluna 1 5", "1 A 2 colunas 10", "1 A Coluna 2 10"}));
}

TEST(WinnerCheck, FullChanceIsRecordedOnceListedAgainAndRecordedAgainAfterRemoval) {
    TwoCards d;
    d.ballRange(1, 24);
    FormVenc->hide();
    d.ball(25);
    EXPECT_EQ(
        d.memo(),
        "Cartela 00001A  coluna 5\nCartela 00001A  Cheia\nCartela 00002B  coluna 5\nCartela 00002B  Cheia");
    EXPECT_EQ(d.ganha().recordCount(), 12);
    EXPECT_FALSE(FormVenc->isHidden());

    // Later checks list the full chances again without new rows, and do not raise the window.
    FormVenc->hide();
    d.ball(50);
    EXPECT_EQ(d.memo(), "Cartela 00001A  Cheia\nCartela 00002B  Cheia");
    EXPECT_EQ(d.ganha().recordCount(), 12);
    EXPECT_TRUE(FormVenc->isHidden());

    // A removed full chance comes back at the next check with that check's ball count.
    qv::Table& g = d.ganha();
    ASSERT_TRUE(g.locate(QStringList{"Numero", "Chance", "Tipo"}, QVariantList{2, "B", "Cheia"}));
    ASSERT_TRUE(g.deleteCurrent().ok);
    d.ball(49);
    EXPECT_TRUE(d.winners().contains("2 B Cheia 27"));
    EXPECT_TRUE(d.winners().contains("1 A Cheia 25"));
    EXPECT_EQ(d.ganha().recordCount(), 12);
}

TEST(WinnerCheck, BatchLineOnlyWhenLoteAboveZero) {
    Draw d;
    d.setCard(1, drawtest::straightCard());
    d.setCard(2, drawtest::straightCard());
    d.validate(1, 12, 3, 0);
    d.validate(2, 0, 5, 6);
    d.open();
    d.ballRange(1, 5);
    EXPECT_EQ(d.memo(), "Cartela 00001A  coluna 1\n    Lote:12 Lan:3 Reg:0\nCartela 00002A  coluna 1");
    qv::Table& g = d.ganha();
    ASSERT_TRUE(g.locate("Numero", 1));
    EXPECT_EQ(g.asInteger("Lote"), 12);
    EXPECT_EQ(g.asInteger("Lan"), 3);
}

TEST(WinnerCheck, RegistraGanhadoraInsertsOnce) {
    Draw d;
    d.open();
    d.state().QtdeSorteadas = 7;
    qv::WinnersTable& winners = d.sys.tables().winners;
    EXPECT_TRUE(winners.RegistraGanhadora(d.state(), 42, "A", "Cheia", 0, 0, 0));
    EXPECT_TRUE(d.state().NovaGanhadora);
    d.state().NovaGanhadora = false;
    EXPECT_FALSE(winners.RegistraGanhadora(d.state(), 42, "A", "Cheia", 1, 1, 1));
    EXPECT_FALSE(d.state().NovaGanhadora);
    EXPECT_TRUE(winners.RegistraGanhadora(d.state(), 42, "A", "cheia", 0, 0, 0));  // letter case counts
    EXPECT_EQ(d.winners().size(), 2);
    EXPECT_TRUE(d.winners().contains("42 A cheia 7"));
}

TEST(WinnerCheck, WindowStaysBackWhenUntickedAndComesForwardWhenTickedLater) {
    TwoCards d;
    FormVenc->hide();
    d.panel->CheckCV->setChecked(false);
    d.ballRange(1, 5);
    EXPECT_EQ(d.ganha().recordCount(), 2);
    EXPECT_TRUE(FormVenc->isHidden());

    d.ganha().first();
    d.panel->CheckCV->setChecked(true);
    EXPECT_FALSE(FormVenc->isHidden());
    EXPECT_EQ(d.ganha().recNo(), 2);
}

// ---- the model alone, over records written directly

namespace {

qv::DrawState stateWith(const std::vector<QByteArray>& records) {
    qv::DrawState st;
    for (const QByteArray& r : records) {
        qv::CartelaSorteio c;
        std::memcpy(c.text, r.constData(), qv::kRecordLength);
        st.CartelasSorteio.push_back(c);
    }
    st.QtdeCartelas = int(records.size());
    return st;
}

void draw(qv::DrawState& st, std::initializer_list<int> balls) {
    for (int b : balls) qv::toggleBall(st, b);
}

}  // namespace

TEST(WinnerCheckModel, BrokenRecordsNeverCrashAndBrokenPairsAreNeverDrawn) {
    QByteArray broken = drawtest::straightCard() +
                        "00077"
                        "00x1"
                        "003"
                        "abc";
    broken.replace(0, 2, "99");   // column 1 of A holds a number outside 1..50
    broken.replace(10, 2, "x7");  // so does column 2 (not digits at all)
    qv::DrawState st = stateWith({broken});
    draw(st, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    qv::PrizeBoxes boxes;
    boxes.qualquer = true;
    qv::CheckOutcome out;
    qv::collectWinners(st, boxes, out);  // no masks built: worked out from the records
    ASSERT_EQ(out.winners.size(), 1u);
    EXPECT_EQ(out.winners[0].prize, qv::Prize::Coluna3);
    const qv::RecordValues v = qv::recordValues(st.CartelasSorteio[0]);
    EXPECT_EQ(v.numero, 77);
    EXPECT_EQ(v.lote, 0);  // "00x1" is not a whole number
    EXPECT_EQ(v.lan, 3);
    EXPECT_EQ(v.regional, 0);
    EXPECT_EQ(qv::memoText(st, out), "Cartela 00077A  coluna 3");
}

TEST(WinnerCheckModel, FlagsAndBoxesAfterTheCheck) {
    qv::DrawState st = stateWith({drawtest::straightCard() + "00001"
                                                             "0000000000"});
    draw(st, {26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40});
    qv::PrizeBoxes boxes;
    boxes.coluna[1] = true;
    boxes.colunas[2] = true;
    boxes.colunas[3] = true;
    qv::CheckOutcome out;
    qv::collectWinners(st, boxes, out);
    // Column flags whatever the boxes; count flags only for the count met while in play.
    EXPECT_EQ(out.columnFlag, (std::array<bool, 6>{false, true, true, true, false, false}));
    EXPECT_EQ(out.countFlag, (std::array<bool, 5>{false, false, false, true, false}));
    ASSERT_EQ(out.winners.size(), 2u);
    EXPECT_EQ(out.winners[0].chance, 'B');
    EXPECT_EQ(out.winners[0].prize, qv::Prize::Coluna1);
    EXPECT_EQ(out.winners[1].prize, qv::Prize::Colunas3);
    const qv::PrizeBoxes after = qv::boxesAfterCheck(boxes, out);
    EXPECT_FALSE(after.coluna[1]);
    EXPECT_TRUE(after.colunas[2]);
    EXPECT_FALSE(after.colunas[3]);

    // With "Qualquer coluna" ticked only that box goes off.
    qv::PrizeBoxes any;
    any.qualquer = true;
    any.coluna[5] = true;  // not reachable through the boxes' rules, but the rule must not touch it
    qv::collectWinners(st, any, out);
    const qv::PrizeBoxes afterAny = qv::boxesAfterCheck(any, out);
    EXPECT_FALSE(afterAny.qualquer);
    EXPECT_TRUE(afterAny.coluna[5]);
}

// Cards 1 to `count`, each with the same straight card, validated.
static void validateStraightCards(Draw& d, int count) {
    for (int n = 1; n <= count; ++n) {
        d.setCard(n, drawtest::straightCard());
        d.validate(n);
    }
}

TEST(WinnerCheck, ManyWinnersAtOneCheckAreRecordedOnceEach) {
    Draw d;
    validateStraightCards(d, 80);
    d.open();
    d.ballRange(1, 5);
    ASSERT_EQ(d.ganha().recordCount(), 80);
    EXPECT_EQ(d.memo().count('\n'), 79);
    qv::Table& g = d.ganha();
    EXPECT_EQ(g.asInteger("Numero"), 80);  // the latest insertion is the current row

    // Again: every chance is known; the last one is still looked up and becomes current.
    ASSERT_TRUE(g.locate("Numero", 80));
    ASSERT_TRUE(g.deleteCurrent().ok);
    g.first();
    FormVenc->hide();
    d.panel->CBColuna[1]->setChecked(true);
    d.ball(6);
    EXPECT_EQ(g.recordCount(), 80);
    EXPECT_TRUE(d.winners().contains("80 A Coluna 1 6"));
    EXPECT_EQ(g.asInteger("Numero"), 80);
    EXPECT_FALSE(FormVenc->isHidden());

    FormVenc->hide();
    g.first();
    d.panel->CBColuna[1]->setChecked(true);
    d.ball(7);
    EXPECT_EQ(g.recordCount(), 80);
    EXPECT_EQ(g.asInteger("Numero"), 80);
    EXPECT_TRUE(FormVenc->isHidden());
    EXPECT_FALSE(d.panel->CBColuna[1]->isChecked());
}

// With the winners window in view, the new rows of a check reach its grid together, in index order,
// the last winner selected; rows already recorded are found without placing anything again.
TEST(WinnerCheck, ManyNewWinnersReachTheShownGridAsOneInsertion) {
    Draw d;
    validateStraightCards(d, 80);
    d.open();
    d.ballRange(1, 4);
    FormVenc->show();
    QAbstractItemModel* model = FormVenc->DBGrid1->model();
    int insertions = 0;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, model, [&] { ++insertions; });
    d.ball(5);
    EXPECT_EQ(insertions, 1);
    ASSERT_EQ(model->rowCount(), 80);
    const QStringList rows = d.winners();
    for (int n = 1; n <= 80; ++n) EXPECT_EQ(rows[n - 1], QString("%1 A Coluna 1 5").arg(n));
    EXPECT_EQ(FormVenc->DBGrid1->currentIndex().row(), 79);
    EXPECT_EQ(FormVenc->LabelColuna->text(), "80");

    d.panel->CBColuna[1]->setChecked(true);
    d.ball(6);
    EXPECT_EQ(insertions, 1);
    EXPECT_EQ(d.ganha().recordCount(), 80);
}

namespace {

void wheelDown(QWidget* w, int notches) {
    QWidget* target = static_cast<QAbstractScrollArea*>(w)->viewport();
    const QPointF at(10, 10);
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

}  // namespace

// The list is drawn and scrolled by the wheel as the read-only text box that showed it before:
// at the top, after a few notches and at the very end, with card and batch lines.
TEST(WinnerCheck, TheWinnersListLooksAndScrollsAsTheTextBoxDid) {
    Draw d;
    for (int n = 1; n <= 40; ++n) {
        d.setCard(n, n % 2 ? drawtest::straightCard() : drawtest::swappedCard());
        d.validate(n, n % 3 ? 0 : 1200 + n, n % 3 ? 0 : 7, n % 3 ? 0 : 31);
    }
    d.open();
    MainForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    d.ballRange(1, 5);
    QWidget* list = d.panel->Memo1;
    ASSERT_EQ(d.memo().count(u'\n') + 1, d.panel->Memo1->lineCount());
    ASSERT_GT(d.panel->Memo1->lineCount(), 40);
    QPlainTextEdit* box = drawtest::textBoxLike(list, d.memo());
    list->raise();
    EXPECT_EQ(list->focusPolicy(), box->focusPolicy());
    EXPECT_EQ(d.panel->Memo1->viewport()->cursor().shape(), box->viewport()->cursor().shape());
    auto same = [&](const char* after) {
        EXPECT_TRUE(list->grab().toImage() == box->grab().toImage()) << "differs after " << after;
    };
    same("the check");
    for (int notches : {2, 5, 40}) {
        wheelDown(list, notches);
        wheelDown(box, notches);
        same(QString("%1 notches of the wheel").arg(notches).toUtf8().constData());
    }
    const std::pair<Qt::Key, const char*> keys[] = {{Qt::Key_Home, "Home"},
                                                    {Qt::Key_Down, "Down"},
                                                    {Qt::Key_Space, "Space"},
                                                    {Qt::Key_PageDown, "Page Down"},
                                                    {Qt::Key_PageDown, "Page Down"},
                                                    {Qt::Key_PageDown, "Page Down"},
                                                    {Qt::Key_Up, "Up"},
                                                    {Qt::Key_PageUp, "Page Up"},
                                                    {Qt::Key_End, "End"},
                                                    {Qt::Key_PageUp, "Page Up"},
                                                    {Qt::Key_PageUp, "Page Up"},
                                                    {Qt::Key_PageUp, "Page Up"},
                                                    {Qt::Key_PageUp, "Page Up"}};
    for (const auto& [key, name] : keys) {
        QTest::keyClick(list, key);
        QTest::keyClick(box, key);
        same(name);
    }
    delete box;
}
