// The lucky spin: drawing validated cards, the digit animation, the list, clearing it, its
// report, and the wait that paces the animation.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "Espera.h"
#include "LayoutCheck.h"
#include "SystemFixture.h"
#include "panels/PanelGirar.h"
#include "reports/UnitRelGiro.h"
#include "reports/layer/ReportPreview.h"
#include "widgets/DBGrid.h"

using qvtest::find;

namespace {

// Each of the five digits turns seven times, so 5 × 7 = 35 random values follow the picks of every
// spin, and a spin makes 1 + 35 random calls when its first pick lands (see the check on the
// random calls below).
constexpr int kRandomDigitsPerSpin = 35;  // seven turns for each of the five digits

// Adds one validated card with its batch fields, which default to 0. A failing post is a fatal
// assertion inside a void helper, so it returns from this helper only, and the calling test goes
// on with a failure recorded.
void validate(qvtest::System& sys, int numero, int lote = 0, int lan = 0, int regional = 0) {
    qv::Table& vali = sys.tables().TableVali;
    vali.insert();
    vali.setValue("Numero", numero);
    vali.setValue("Lote", lote);
    vali.setValue("Lan", lan);
    vali.setValue("Regional", regional);
    ASSERT_TRUE(vali.post());
}

// The picks of one spin (retries included), then the turning digits.
void queueSpin(qvtest::System& sys, std::initializer_list<int> picks, int turningDigit = 9) {
    // The picks come before the digit values because the card is chosen before the animation draws
    // anything. A pick that lands on a card already drawn is followed by the next queued pick.
    for (int p : picks) sys.fakes.random.values.push_back(p);
    // Every turning draw returns the same digit (9 by default), so the in-between frames are
    // predictable and a label only shows its final digit once it settles.
    for (int i = 0; i < kRandomDigitsPerSpin; ++i) sys.fakes.random.values.push_back(turningDigit);
}

// One row of TableRod, flattened. `digits` holds what the five S fields store, kept apart from
// Numero so the tests can check that the two agree.
struct RodRow {
    int premio;
    QString numero;
    int lote, lan, regional;
    QString digits;
};

// Reads TableRod from first to eof and moves that table's cursor while it reads.
std::vector<RodRow> rodRows(qvtest::System& sys) {
    qv::Table& rod = sys.tables().TableRod;
    std::vector<RodRow> rows;
    for (rod.first(); !rod.eof(); rod.next()) {
        QString digits;
        // Joins S1..S5 in order: "0","0","3","0","5" gives "00305".
        for (int i = 1; i <= 5; ++i) digits += rod.asString(QString("S%1").arg(i));
        rows.push_back({rod.asInteger("PremioRod"), rod.asString("Numero"), rod.asInteger("Lote"),
                        rod.asInteger("Lan"), rod.asInteger("Regional"), digits});
    }
    return rows;
}

// Joins the LabelS texts in array order, so five empty labels give "".
QString shownDigits(SpinPanel* panel) {
    QString s;
    for (QLabel* l : panel->LabelS) s += l->text();
    return s;
}

// Each test builds a fresh System. SetUp opens the spin panel through the menu, so every test
// starts with the panel shown and TableRod empty.
class SpinTest : public ::testing::Test {
protected:
    void SetUp() override {
        sys.fakes.clock.step = 10;  // fewer dispatches per wait; the waits still pass 80 ms each
        panel = sys.main()->PanelGirar;
        // Triggering the menu entry shows the panel and hides the entry itself, as the panel test
        // below checks.
        sys.main()->MenuPremios->trigger();
    }
    // Finds ButtonGS by name from the main window and clicks it. The animation runs inside this
    // call and is over when it returns.
    void spin() { qvtest::click(sys.main(), "ButtonGS"); }

    qvtest::System sys;
    SpinPanel* panel = nullptr;
};

// Records the pages a preview would show instead of opening a window.
struct RecordingPresenter : qv::report::PreviewPresenter {
    void present(qv::report::Report& report, const QVector<qv::report::Page>& p) override {
        ++calls;
        title = report.name;
        pages = p;
    }
    int calls = 0;
    QString title;
    QVector<qv::report::Page> pages;
};

}  // namespace

// A zero wait returns at once. An 80-ms wait with a 7-ms step must reach 80 ms and overshoot by
// less than two steps: 80 ≤ elapsed < 94.
TEST(Espera, WaitsOnTheMonotonicClockDispatchingMeanwhile) {
    qvtest::FakeClock clock;
    qv::Espera(clock, 0);
    EXPECT_EQ(clock.dispatches, 0) << "a wait already over must not dispatch";

    clock.step = 7;
    const qint64 start = clock.elapsed;
    qv::Espera(clock, 80);
    EXPECT_GE(clock.elapsed - start, 80);
    EXPECT_LT(clock.elapsed - start, 80 + 2 * 7);
    // Counting dispatches shows that the wait hands events to the loop while time passes instead
    // of jumping to the end.
    EXPECT_GE(clock.dispatches, 10);
}

// Checks the panel's controls and captions. The batch columns start hidden, and showBatchColumns
// makes them visible at width 64.
TEST_F(SpinTest, PanelHoldsItsControlsAndShowsBatchColumnsOnDemand) {
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(find<QLabel>(panel, "Label29")->text(), "Giro da sorte");
    const std::pair<const char*, const char*> buttons[] = {{"ButtonGS", "Sorteia"},
                                                           {"ButtonImpGS", "Imprime"},
                                                           {"ButtonSaiGirar", "Sai"},
                                                           {"ButtonLimpaGS", "Limpa"}};
    for (auto [name, caption] : buttons) {
        auto* b = find<QPushButton>(panel, name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), caption);
        EXPECT_FALSE(b->icon().isNull()) << name;
    }
    EXPECT_EQ(find(panel, "ButtonNo")->size(), QSize(106, 76));
    EXPECT_EQ(find(panel, "ImagemGiro")->size(), QSize(231, 74));
    EXPECT_NE(find(panel, "Shape8"), nullptr);
    for (int d = 1; d <= 5; ++d) EXPECT_EQ(find<QLabel>(panel, QString("LabelS%1").arg(d))->text(), "");

    auto* grid = find<DBGrid>(panel, "DBGrid2");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->size(), QSize(386, 314));
    EXPECT_EQ(grid->gridModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "No.");
    EXPECT_EQ(grid->gridModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Cartela");
    EXPECT_EQ(grid->gridModel()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "Reg");
    // Lote, Lan and Regional are in the grid model but hidden until showBatchColumns is called.
    for (const char* f : {"Lote", "Lan", "Regional"}) EXPECT_FALSE(grid->isColumnVisible(f)) << f;
    panel->showBatchColumns();
    for (const char* f : {"Lote", "Lan", "Regional"}) {
        EXPECT_TRUE(grid->isColumnVisible(f)) << f;
        EXPECT_EQ(grid->columnWidth(grid->columnOf(f)), 64) << f;
    }

    // "Sai" and the menu entry again bring back the same panel.
    qvtest::click(panel, "ButtonSaiGirar");
    // "Sai" hides the panel and brings the menu entry back; triggering it again shows the same
    // panel object.
    EXPECT_TRUE(panel->isHidden());
    EXPECT_TRUE(sys.main()->MenuPremios->isVisible());
    sys.main()->MenuPremios->trigger();
    EXPECT_FALSE(panel->isHidden());
    EXPECT_FALSE(sys.main()->MenuPremios->isVisible());
}

// With TableVali empty, a spin only shows an information dialog: it writes no row and plays no
// sound.
TEST_F(SpinTest, NoValidatedCardIsRefusedWithAMessage) {
    spin();
    const auto* call = sys.fakes.dialogs.last();
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->kind, qvtest::DialogCall::Information);
    EXPECT_EQ(call->text, "Não há cartelas validadas para sortear.");
    EXPECT_EQ(call->caption, "Valide cartelas");
    EXPECT_EQ(sys.tables().TableRod.recordCount(), 0);
    EXPECT_TRUE(sys.fakes.sound.played.isEmpty());
}

// With one card, the pick range is (1,1). The digits settle from the units digit (LabelS5) towards
// LabelS1, and the prize is shown only after the last one settles.
TEST_F(SpinTest, SingleCardSettlesFromTheUnitsDigitAndIsDrawnOnce) {
    validate(sys, 305, 12, 3, 7);
    queueSpin(sys, {1});
    QString settleOrder;
    bool prizeShownDuringSpin = false;
    // On each dispatch, scans the labels from 5 down to 1 and records a label's index the first
    // time it shows its final digit of "00305".
    sys.fakes.clock.onDispatch = [&] {
        const QString final = "00305";
        for (int d = 5; d >= 1; --d) {
            if (panel->LabelS[d - 1]->text() == QString(final[d - 1]) &&
                !settleOrder.contains(QString::number(d)))
                settleOrder += QString::number(d);
        }
        // Set if the prize text ever shows up while the digits still turn.
        prizeShownDuringSpin |= !panel->ButtonNo->text().isEmpty();
    };
    spin();
    sys.fakes.clock.onDispatch = nullptr;

    // A label settles after the dispatches of its own turns: the last one (LabelS1) settles
    // after the final dispatch, so it is read here.
    EXPECT_EQ(settleOrder, "5432");
    EXPECT_EQ(shownDigits(panel), "00305");
    EXPECT_FALSE(prizeShownDuringSpin);
    EXPECT_EQ(panel->ButtonNo->text(), QString("1°"));
    EXPECT_EQ(sys.fakes.sound.played, QStringList(5, "cem.wav"));
    // One pick, with range (1,1) since there is one card, then 35 digit draws, each with range
    // (0,9). No reseed happens during a spin.
    ASSERT_EQ(sys.fakes.random.calls.size(), 1u + kRandomDigitsPerSpin);
    EXPECT_EQ(sys.fakes.random.calls[0], std::make_pair(1, 1));
    EXPECT_EQ(sys.fakes.random.calls[1], std::make_pair(0, 9));
    EXPECT_EQ(sys.fakes.random.reseeds, 0);

    auto rows = rodRows(sys);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].premio, 1);
    EXPECT_EQ(rows[0].numero, "00305");
    EXPECT_EQ(rows[0].digits, "00305");
    // The batch fields are copied from the validated card into the drawn row.
    EXPECT_EQ(std::tie(rows[0].lote, rows[0].lan, rows[0].regional), std::make_tuple(12, 3, 7));
    EXPECT_EQ(sys.tables().TableRod.recNo(), 1) << "the new row is the current one";

    // Every validated card is drawn: a further click does nothing and says nothing.
    sys.fakes.sound.played.clear();
    sys.fakes.dialogs.clear();
    // Once every card is drawn, a click is silent. This differs from the empty-TableVali case,
    // which shows a message.
    spin();
    EXPECT_EQ(sys.tables().TableRod.recordCount(), 1);
    EXPECT_TRUE(sys.fakes.sound.played.isEmpty());
    EXPECT_TRUE(sys.fakes.dialogs.calls.empty());
    EXPECT_EQ(panel->ButtonNo->text(), QString("1°"));
}

// Picks index the four cards 10, 20, 30, 40 by position. Spin 1: pick 2 gives 20. Spin 2: pick 2
// hits 20 again, so 4 gives 40. Spin 3: pick 1 gives 10. Spin 4: picks 2, 4 and 1 are taken, so 3
// gives 30. The prizes run 1–4 in that order.
TEST_F(SpinTest, EveryCardIsDrawnOnceWithPrizesInOrder) {
    for (int n : {10, 20, 30, 40}) validate(sys, n);
    queueSpin(sys, {2});
    queueSpin(sys, {2, 4});  // 20 again: drawn anew
    queueSpin(sys, {1});
    queueSpin(sys, {2, 4, 1, 3});  // only 30 is left
    for (int i = 0; i < 4; ++i) spin();

    auto rows = rodRows(sys);
    ASSERT_EQ(rows.size(), 4u);
    const char* expected[] = {"00020", "00040", "00010", "00030"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].premio, i + 1);
        EXPECT_EQ(rows[i].numero, expected[i]);
        EXPECT_EQ(rows[i].digits, rows[i].numero);
    }
    EXPECT_EQ(panel->ButtonNo->text(), QString("4°"));

    sys.fakes.dialogs.clear();
    // A fifth spin with all four cards drawn adds no row and shows no dialog.
    spin();
    EXPECT_EQ(sys.tables().TableRod.recordCount(), 4);
    EXPECT_TRUE(sys.fakes.dialogs.calls.empty());
}

// After cards 1–3 are drawn, card 2 is deleted and card 4 added. TableVali and TableRod both count
// 3, so the spin does nothing, even though card 4 was never drawn.
TEST_F(SpinTest, OnlyTheCountsAreComparedBeforeASpin) {
    for (int n : {1, 2, 3}) validate(sys, n);
    queueSpin(sys, {1});
    queueSpin(sys, {2});
    queueSpin(sys, {3});
    for (int i = 0; i < 3; ++i) spin();
    qv::Table& vali = sys.tables().TableVali;
    ASSERT_TRUE(vali.locate("Numero", 2));
    ASSERT_TRUE(vali.deleteCurrent());
    validate(sys, 4);

    sys.fakes.sound.played.clear();
    queueSpin(sys, {3});
    spin();
    EXPECT_EQ(sys.tables().TableRod.recordCount(), 3);
    EXPECT_TRUE(sys.fakes.sound.played.isEmpty());
}

// Clearing asks a question whose default is No. The answer No keeps the rows and the display. Yes
// empties TableRod, blanks the digits and the prize, and numbering restarts at 1.
TEST_F(SpinTest, ClearingAsksWithNoAsDefaultAndStartsOverAtPrizeOne) {
    for (int n : {7, 8}) validate(sys, n);
    queueSpin(sys, {1});
    queueSpin(sys, {2});
    spin();
    spin();

    sys.fakes.dialogs.setNextAnswer(false);
    qvtest::click(panel, "ButtonLimpaGS");
    const auto* call = sys.fakes.dialogs.last();
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->kind, qvtest::DialogCall::Question);
    EXPECT_EQ(call->text, "Limpa mesmo o arquivo de cartelas sorteadas no giro da sorte?");
    EXPECT_EQ(call->caption, "Giro da sorte");
    EXPECT_FALSE(call->defaultYes);
    EXPECT_EQ(sys.tables().TableRod.recordCount(), 2);
    EXPECT_EQ(shownDigits(panel), "00008");
    EXPECT_EQ(panel->ButtonNo->text(), QString("2°"));

    sys.fakes.dialogs.setNextAnswer(true);
    qvtest::click(panel, "ButtonLimpaGS");
    EXPECT_EQ(sys.tables().TableRod.recordCount(), 0);
    EXPECT_EQ(shownDigits(panel), "");
    EXPECT_EQ(panel->ButtonNo->text(), "");

    // A card drawn before may be drawn again, under prize 1.
    queueSpin(sys, {2});
    spin();
    auto rows = rodRows(sys);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].premio, 1);
    EXPECT_EQ(rows[0].numero, "00008");
}

TEST_F(SpinTest, ClickOnARowShowsItAgainWithoutSound) {
    // An empty list: a click changes nothing.
    panel->DBGrid2CellClick();
    EXPECT_EQ(panel->ButtonNo->text(), "");

    for (int n : {123, 4567}) validate(sys, n);
    queueSpin(sys, {1});
    queueSpin(sys, {2});
    spin();
    spin();
    // The window is shown so the grid is laid out and the cell rectangle can be computed and
    // clicked.
    sys.main()->show();
    sys.fakes.sound.played.clear();

    DBGrid* grid = panel->DBGrid2;
    const QRect cell = grid->visualRect(grid->model()->index(0, 1));
    ASSERT_TRUE(cell.isValid());
    // Clicking row 0 shows that row's prize and digits again, without sound, and makes it
    // TableRod's current record.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(panel->ButtonNo->text(), QString("1°"));
    EXPECT_EQ(shownDigits(panel), "00123");
    EXPECT_TRUE(sys.fakes.sound.played.isEmpty());
    EXPECT_EQ(sys.tables().TableRod.recordCount(), 2);
    EXPECT_EQ(sys.tables().TableRod.asString("Numero"), "00123");
}

// During the animation every control is disabled. The handlers, called directly, must also do
// nothing: no question, no preview, the panel stays and only one row is written.
TEST_F(SpinTest, ClicksDuringTheAnimationChangeNothing) {
    for (int n : {11, 22}) validate(sys, n);
    queueSpin(sys, {1});
    sys.main()->show();
    RecordingPresenter presenter;
    qv::report::ScopedPreviewPresenter hook(&presenter);

    bool controlsDisabled = true;
    int interrupts = 0;
    sys.fakes.clock.onDispatch = [&] {
        // Acts only on the first dispatch, so the handlers run once while the digits turn.
        if (interrupts++ > 0) return;
        for (const char* name : {"ButtonGS", "ButtonImpGS", "ButtonSaiGirar", "ButtonLimpaGS", "DBGrid2"})
            controlsDisabled &= !find(panel, name)->isEnabled();
        // A Yes is queued so that a clear, had it asked, would have wiped TableRod and shown up in
        // the row count.
        sys.fakes.dialogs.setNextAnswer(true);
        panel->ButtonGSClick();
        panel->ButtonLimpaGSClick();
        panel->ButtonImpGSClick();
        panel->ButtonSaiGirarClick();
        panel->DBGrid2CellClick();
    };
    spin();
    sys.fakes.clock.onDispatch = nullptr;

    EXPECT_TRUE(controlsDisabled);
    EXPECT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Question), 0);
    EXPECT_EQ(presenter.calls, 0);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(sys.main()->isVisible());
    EXPECT_TRUE(find(panel, "ButtonGS")->isEnabled());
    auto rows = rodRows(sys);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].numero, "00011");
    EXPECT_EQ(rows[0].digits, "00011");

    // The unused Yes is dropped so it cannot answer some later question.
    sys.fakes.dialogs.answers.clear();
    queueSpin(sys, {2});
    spin();
    rows = rodRows(sys);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].premio, 2);
    EXPECT_EQ(rows[1].numero, "00022");
}

// Closing during the animation asks nothing while the digits turn. A single exit question comes
// after the row is written. Yes leaves the program and hides the main window; No keeps it.
TEST_F(SpinTest, ACloseDuringTheAnimationIsAnsweredOnceTheRowIsWritten) {
    validate(sys, 11);
    sys.main()->show();
    // {answer, the program leaves}
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        // Emptied at the start of each pass so the second pass also writes exactly one row.
        sys.tables().TableRod.deleteAll();
        sys.fakes.dialogs.clear();
        queueSpin(sys, {1});
        sys.fakes.dialogs.setNextAnswer(yes);
        int rowsWhenAsked = -1;
        int dispatches = 0;
        sys.fakes.clock.onDispatch = [&] {
            // The close box (twice: one question), then nothing may be asked while the digits turn.
            if (dispatches++ == 0) {
                sys.main()->close();
                sys.main()->close();
            }
            // Records the row count when the first question appears. If it appears during the
            // dispatches, this fails the check below.
            if (sys.fakes.dialogs.count(qvtest::DialogCall::Question) > 0 && rowsWhenAsked < 0)
                rowsWhenAsked = sys.tables().TableRod.recordCount();
        };
        spin();
        sys.fakes.clock.onDispatch = nullptr;

        EXPECT_EQ(rowsWhenAsked, -1) << "asked while the digits turned";
        ASSERT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Question), 1);
        EXPECT_EQ(sys.fakes.dialogs.last()->text, "Quer mesmo sair do sistema?");
        auto rows = rodRows(sys);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].digits, "00011");
        EXPECT_EQ(sys.main()->isVisible(), !yes);
    }
}

// Emptying TableVali mid-spin keeps the drawn row and brings the no-cards message in the same
// spin.
TEST_F(SpinTest, CardsRemovedDuringTheSpinKeepTheRowAndBringTheMessage) {
    validate(sys, 9);
    queueSpin(sys, {1});
    sys.fakes.clock.onDispatch = [&] {
        // The guard makes the delete run only while cards remain.
        if (sys.tables().TableVali.recordCount() > 0) sys.tables().TableVali.deleteAll();
    };
    spin();
    sys.fakes.clock.onDispatch = nullptr;
    EXPECT_EQ(sys.tables().TableRod.recordCount(), 1);
    const auto* call = sys.fakes.dialogs.last();
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->text, "Não há cartelas validadas para sortear.");
}

// With no rows, the report has one page with the header alone and no detail item, on a 215.9 ×
// 279.4 mm page with the standard preview mode.
TEST_F(SpinTest, ReportListsThePrizesWithTheirBatchLines) {
    RecordingPresenter presenter;
    qv::report::ScopedPreviewPresenter hook(&presenter);

    // An empty list: the header alone, on one page.
    qvtest::click(panel, "ButtonImpGS");
    ASSERT_EQ(presenter.calls, 1);
    EXPECT_EQ(FormRelGiro->QuickRep1.previewMode, qv::report::PreviewMode::Standard);
    EXPECT_EQ(FormRelGiro->QuickRep1.page.sizeMm, QSizeF(215.9, 279.4));
    ASSERT_EQ(presenter.pages.size(), 1);
    const qv::report::Page& empty = presenter.pages[0];
    ASSERT_NE(empty.item("LabelNome"), nullptr);
    EXPECT_EQ(empty.item("LabelNome")->text, "Giro da Sorte");
    EXPECT_EQ(empty.item("QRSysData1")->text, "Emissão:13/12/2026");
    EXPECT_EQ(empty.item("QRLabel1")->text, "No.");
    EXPECT_EQ(empty.item("QRLabel2")->text, "Cartela");
    EXPECT_EQ(empty.item("QRDBText1"), nullptr);
    // The report's LabelLote element is read directly and is empty, because there is no detail
    // row.
    EXPECT_EQ(FormRelGiro->QuickRep1.element("LabelLote")->text, "");

    validate(sys, 10);
    validate(sys, 20, 12, 3, 7);
    queueSpin(sys, {1});
    queueSpin(sys, {2});
    spin();
    spin();
    qvtest::click(panel, "ButtonImpGS");
    ASSERT_EQ(presenter.calls, 2);
    ASSERT_EQ(presenter.pages.size(), 1);
    const qv::report::Page& page = presenter.pages[0];
    struct Line {
        const char* premio;
        const char* numero;
        const char* lote;
    } lines[] = {{"1", "00010", ""}, {"2", "00020", "Lote:12   Lan:3   Regional:7"}};
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(page.item("QRDBText1", i), nullptr);
        EXPECT_EQ(page.item("QRDBText1", i)->text, lines[i].premio);
        EXPECT_EQ(page.item("QRDBText6", i)->text, lines[i].numero);
        EXPECT_EQ(page.item("LabelLote", i)->text, lines[i].lote);
    }
    // Detail lines sit under the 32-mm header, 12.2 mm apart.
    EXPECT_NEAR(page.item("QRDBText1", 1)->rectMm.top() - page.item("QRDBText1", 0)->rectMm.top(), 12.2,
                0.01);

    // Places on the paper (10-mm margins), fonts and texts.
    qvtest::expectTexts(
        page, {
                  {"LabelNome", -1, 14.5, 16.1, 80.7, "Arial", 24, true, "Giro da Sorte"},
                  {"QRSysData1", -1, 168.2, 26.7, 0, "Arial", 10, false, "Emissão:13/12/2026"},
                  {"QRLabel1", -1, 13.2, 33.5, 0, "Consolas", 18, true, "No."},
                  {"QRLabel2", -1, 33.0, 33.5, 0, "Consolas", 18, true, "Cartela"},
                  {"QRDBText1", 0, 11.6, 43.6, 11.6, "Consolas", 18, true, "1", Qt::AlignRight},
                  {"QRDBText6", 0, 32.0, 43.6, 28.0, "Consolas", 18, true, "00010"},
                  {"LabelLote", 1, 63.7, 55.8, 0, "Consolas", 18, true, "Lote:12   Lan:3   Regional:7"},
              });
    // Frames and bands are Rect items placed in millimetres. An invalid QColor() means no fill;
    // the column header band is filled grey.
    struct Shape {
        const char* name;
        QRectF rect;
        QColor fill;
    } shapes[] = {{"QRShape1", {10.3, 10.3, 195.3, 30.2}, QColor()},
                  {"QRShape2", {10.3, 32.8, 195.3, 9.3}, QColor(192, 192, 192)},
                  {"DetailBand1", {10, 42.0, 195.8, 12.2}, QColor()}};
    for (const Shape& sh : shapes) {
        SCOPED_TRACE(sh.name);
        const qv::report::LaidOutItem* it = page.item(sh.name);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->kind, qv::report::ItemKind::Rect);
        // All four edges are compared within 1e-6 mm, so a layout change of any size shows up
        // here.
        for (auto [got, want] : {std::pair{it->rectMm.left(), sh.rect.left()},
                                 {it->rectMm.top(), sh.rect.top()},
                                 {it->rectMm.width(), sh.rect.width()},
                                 {it->rectMm.height(), sh.rect.height()}})
            EXPECT_NEAR(got, want, 1e-6);
        EXPECT_EQ(it->fill, sh.fill);
    }
}
