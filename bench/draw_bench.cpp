// The draw with 99,999 validated cards: building the draw records at the opening, the winner
// check after one ball mid-draw, and the whole ball toggle through the draw panel; each beside
// its floor (a plain memcpy of the same record bytes).

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "BenchCards.h"
#include "CardBaseSelection.h"
#include "DrawRecords.h"
#include "MemoList.h"
#include "SystemFixture.h"
#include "WinnerCheck.h"
#include "panels/DrawWidgets.h"
#include "panels/PanelSorteio.h"

namespace {

constexpr int kCards = 99999;
constexpr size_t kRecordBytes = size_t(kCards) * qv::kRecordLength;

void selectBase() {
    static bool done = false;
    if (done) return;
    qvtest::FakeDialogs dialogs;
    qv::selecionaBase(12, 2026, dialogs, nullptr);
    done = true;
}

std::vector<qv::ValidatedCard> allCards() {
    std::vector<qv::ValidatedCard> cards;
    for (int n = 1; n <= kCards; ++n) cards.push_back({n, 0, 0, 0});
    return cards;
}

// 25 balls in a fixed pseudo-random order.
std::vector<int> ballOrder() {
    std::vector<int> balls(qv::kBalls);
    std::iota(balls.begin(), balls.end(), 1);
    std::shuffle(balls.begin(), balls.end(), std::mt19937(20261213));
    return balls;
}

void BM_RecordBytesMemcpyFloor(benchmark::State& state) {
    std::vector<char> from(kRecordBytes, '1'), to(kRecordBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kRecordBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kRecordBytes));
}
BENCHMARK(BM_RecordBytesMemcpyFloor)->Unit(benchmark::kMicrosecond);

// The records and their column masks from 99,999 validated cards and the card base.
void BM_BuildDrawRecords(benchmark::State& state) {
    selectBase();
    const std::vector<qv::ValidatedCard> cards = allCards();
    qv::DrawState st;
    for (auto _ : state) {
        auto leftOut = qv::buildDrawRecords(cards, st);
        benchmark::DoNotOptimize(leftOut.data());
        benchmark::DoNotOptimize(st.CartelasSorteio.data());
        benchmark::ClobberMemory();
    }
    if (st.QtdeCartelas != kCards) state.SkipWithError("records missing");
    state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_BuildDrawRecords)->Unit(benchmark::kMicrosecond);

// The whole opening's model side: the validated-cards table read, then the records built.
void BM_OpeningFromTable(benchmark::State& state) {
    selectBase();
    qvtest::WorkFolder folder;
    qv::Table vali("Validadas.cds", qv::realFileSystem());
    qv::LocalTables::defineVali(vali);
    vali.setIndexFieldNames("Numero");
    vali.createDataSet();
    qvbench::validateCards(vali, kCards);
    qv::DrawState st;
    for (auto _ : state) {
        auto leftOut = qv::buildDrawRecords(qv::readValidatedCards(vali), st);
        benchmark::DoNotOptimize(leftOut.data());
    }
    if (st.QtdeCartelas != kCards) state.SkipWithError("records missing");
    state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_OpeningFromTable)->Unit(benchmark::kMillisecond);

// The check's scan over 99,999 records with 25 balls drawn. Arg 1: every prize box ticked
// (thousands of chances meet a column at 25 balls); arg 0: only "Cheia" in play, as a draw
// usually stands by then.
void BM_WinnerCheckCore(benchmark::State& state) {
    selectBase();
    qv::DrawState st;
    qv::buildDrawRecords(allCards(), st);
    const std::vector<int> order = ballOrder();
    for (int i = 0; i < 25; ++i) qv::toggleBall(st, order[size_t(i)]);
    qv::PrizeBoxes boxes;
    if (state.range(0)) {
        for (int c = 1; c <= 5; ++c) boxes.coluna[size_t(c)] = true;
        for (int n = 2; n <= 4; ++n) boxes.colunas[size_t(n)] = true;
    }
    qv::CheckOutcome out;
    for (auto _ : state) {
        qv::collectWinners(st, boxes, out);
        benchmark::DoNotOptimize(out.winners.data());
        benchmark::ClobberMemory();
    }
    state.counters["winners"] = double(out.winners.size());
    state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_WinnerCheckCore)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The winners list text for the outcome above with every box ticked.
void BM_WinnersListText(benchmark::State& state) {
    selectBase();
    qv::DrawState st;
    qv::buildDrawRecords(allCards(), st);
    const std::vector<int> order = ballOrder();
    for (int i = 0; i < 25; ++i) qv::toggleBall(st, order[size_t(i)]);
    qv::PrizeBoxes boxes;
    for (int c = 1; c <= 5; ++c) boxes.coluna[size_t(c)] = true;
    qv::CheckOutcome out;
    qv::collectWinners(st, boxes, out);
    for (auto _ : state) {
        QString text = qv::memoText(st, out);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["winners"] = double(out.winners.size());
}
BENCHMARK(BM_WinnersListText)->Unit(benchmark::kMillisecond);

// One toggle through the draw panel's handler with the windows built offscreen: 99,999 validated
// cards, 24 balls drawn in a real draw (its winners recorded on the way), then the 25th ball is
// marked and unmarked in turn. Arg 1: "Coluna 1".."Coluna 5" ticked again before each toggle.
void BM_ToggleThroughHandler(benchmark::State& state) {
    qvtest::System sys;
    qv::Table& vali = sys.tables().TableVali;
    qvbench::validateCards(vali, kCards);
    MainForm->MenuSorteio->trigger();
    DrawPanel* panel = MainForm->PanelSorteio;
    panel->CheckCV->setChecked(false);
    const std::vector<int> order = ballOrder();
    for (int i = 0; i < 24; ++i) panel->P[size_t(order[size_t(i)])]->click();
    ClickLabel* ball = panel->P[size_t(order[24])];
    for (auto _ : state) {
        if (state.range(0)) {
            state.PauseTiming();
            for (int c = 1; c <= 5; ++c) panel->CBColuna[size_t(c)]->setChecked(true);
            state.ResumeTiming();
        }
        ball->click();
    }
    state.counters["winners_rows"] = double(sys.tables().TableGanha.recordCount());
}
BENCHMARK(BM_ToggleThroughHandler)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
