// A whole draw with 99,999 validated cards in which the operator ticks every column box and
// "2/3/4 colunas" again before each of 45 balls (the winners window in view): the program's time
// of the first and of the last ball, the winners rows recorded, and the winners file read back by
// the draw report; and the last ball's winners list copied whole.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <cstring>
#include <memory>

#include "BenchCards.h"
#include "LargestDraw.h"
#include "widgets/WinnersList.h"

namespace {

using qvbench::kBallsDrawn;
using qvbench::kCards;
using qvbench::processMs;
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

// The operator copies the largest list (the last ball's, 766,863 lines) whole: Ctrl+A and Ctrl+C
// on the list, then pastes it at once, the text taken from the clipboard in UTF-8 as another
// program takes it (made on a thread of its own from the copy on). Read: the windows' thread's own
// time for the keys and for the paste, the paste's wall time, the program's time for it all, and
// the text held. The floor is a plain copy of the text's bytes.
void BM_CopyTheWholeLargestList(benchmark::State& state) {
    qvtest::System sys;
    qvbench::validateCards(sys.tables().TableVali, kCards);
    qvbench::playDraw(true);
    WinnersList* list = MainForm->PanelSorteio->Memo1;
    list->setFocus();
    auto press = [&](QKeySequence::StandardKey key) {
        const QKeyCombination k = QKeySequence(key)[0];
        QKeyEvent event(QEvent::KeyPress, k.key(), k.keyboardModifiers());
        QApplication::sendEvent(list, &event);
    };
    double keys = 0, pasteThread = 0, pasteWall = 0, all = 0, floor = 0;
    QByteArray text;
    for (auto _ : state) {
        QGuiApplication::clipboard()->clear();
        const double start = processMs();
        const double threadStart = qvbench::threadMs();
        press(QKeySequence::SelectAll);
        press(QKeySequence::Copy);
        const double copiedThread = qvbench::threadMs();
        QElapsedTimer wall;
        wall.start();
        text = QGuiApplication::clipboard()->mimeData()->data("text/plain");
        pasteWall = double(wall.nsecsElapsed()) / 1e6;
        pasteThread = qvbench::threadMs() - copiedThread;
        keys = copiedThread - threadStart;
        all = processMs() - start;
        state.SetIterationTime(pasteWall / 1e3);
        // The floor gets fresh memory as the paste does, so that both pay for its first touch.
        const size_t size = size_t(text.size());
        const double floorStart = processMs();
        std::unique_ptr<char[]> bytes(new char[size]);
        std::memcpy(bytes.get(), text.constData(), size);
        benchmark::DoNotOptimize(bytes.get());
        floor = processMs() - floorStart;
    }
    state.counters["lines"] = list->lineCount();
    state.counters["ctrl_a_ctrl_c_windows_thread_ms"] = keys;
    state.counters["paste_windows_thread_ms"] = pasteThread;
    state.counters["paste_wall_ms"] = pasteWall;
    state.counters["copy_and_paste_program_ms"] = all;
    state.counters["text_MB"] = double(text.size()) / (1 << 20);
    state.counters["floor_ms"] = floor;
    state.counters["copy_is_the_list"] = QString::fromUtf8(text) == list->toPlainText();
}
BENCHMARK(BM_CopyTheWholeLargestList)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
