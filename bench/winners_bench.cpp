// A whole draw with 99,999 validated cards in which the operator ticks every column box and
// "2/3/4 colunas" again before each of 45 balls (the winners window in view): the program's time
// of the first and of the last ball, the winners rows recorded, and the winners file read back by
// the draw report.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>

#include "BenchCards.h"
#include "LargestDraw.h"
#include "widgets/WinnersList.h"

namespace {

using qvbench::kBallsDrawn;
using qvbench::kCards;
using qvbench::statusMB;

void BM_DrawWithEveryBoxTickedAgain(benchmark::State& state) {
    qvtest::System sys;
    qv::Table& vali = sys.tables().TableVali;
    qvbench::validateCards(vali, kCards);
    DrawPanel* panel = MainForm->PanelSorteio;
    // The first ball checks nothing (a check needs five balls), and a ball's work grows with the
    // chances its check finds (hundreds of thousands at the end) and the rows it adds. So beside
    // first and last: the fifth ball (the first check), and the first ball whose check finds 50,000
    // chances, against which the last ball's cost per chance found is set: near 1 when the rows
    // already recorded cost nothing.
    constexpr int kFirstCheck = 4;
    constexpr int kMidChances = 50000;
    double first = 0, last = 0, firstCheck = 0, mid = 0;
    int midBall = 0, midChances = 0, lastChances = 0, lastNewRows = 0;
    qv::Table& ganha = sys.tables().TableGanha;
    for (auto _ : state) {
        qvbench::playDraw(true, [&](int i, int rowsBefore, double spent) {
            if (i == 0) first = spent;
            if (i == kFirstCheck) firstCheck = spent;
            if (midBall == 0 && panel->Memo1->lineCount() >= kMidChances) {
                midBall = i + 1;
                mid = spent;
                midChances = panel->Memo1->lineCount();
            }
            if (i == kBallsDrawn - 1) {
                last = spent;
                lastChances = panel->Memo1->lineCount();
                lastNewRows = ganha.recordCount() - rowsBefore;
            }
        });
        state.SetIterationTime(last / 1e3);
    }
    const double drawPeakMB = statusMB("VmHWM");
    const double drawRssMB = statusMB("VmRSS");
    const int rows = ganha.recordCount();
    const bool reportRead = sys.tables().reportOpen();
    sys.tables().reportClose();
    state.counters["first_ball_ms"] = first;
    state.counters["last_ball_ms"] = last;
    state.counters["winners_rows"] = rows;
    state.counters["last_ball_list_lines"] = lastChances;
    state.counters["last_ball_new_rows"] = lastNewRows;
    state.counters["first_check_ms"] = firstCheck;
    state.counters["mid_ball"] = midBall;
    state.counters["mid_ball_ms"] = mid;
    state.counters["mid_ball_list_lines"] = midChances;
    state.counters["per_chance_ratio"] =
        mid > 0 && lastChances > 0 ? (last / lastChances) / (mid / midChances) : 0;
    state.counters["file_MB"] = double(QFileInfo("ganhadoras.cds").size()) / (1 << 20);
    state.counters["report_reads_it"] = reportRead;
    state.counters["draw_peak_MB"] = drawPeakMB;
    state.counters["draw_end_rss_MB"] = drawRssMB;
    state.counters["ratio_last_first"] = first > 0 ? last / first : 0;
}
BENCHMARK(BM_DrawWithEveryBoxTickedAgain)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
