#pragma once
// The largest draw a day can bring: 99,999 validated cards and 45 balls, with every column box and
// "2/3/4 colunas" ticked again before each ball (about 950,000 winners rows). Shared by the
// benchmarks of the draw and of its report, with the figures they read of the process.

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <algorithm>
#include <ctime>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

#include "SystemFixture.h"
#include "panels/DrawWidgets.h"
#include "panels/PanelSorteio.h"

namespace qvbench {

constexpr int kCards = 99999;
constexpr int kBallsDrawn = 45;

// A line of /proc/self/status in MB ("VmRSS", "VmHWM").
inline double statusMB(const char* name) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// The process's own time in ms (what the program spent, whatever else the machine does).
inline double processMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The balls of the draw in the order they are drawn (kBallsDrawn of them, then the others).
inline std::vector<int> ballOrder() {
    std::vector<int> balls(qv::kBalls);
    std::iota(balls.begin(), balls.end(), 1);
    std::shuffle(balls.begin(), balls.end(), std::mt19937(20261213));
    return balls;
}

// Draws `ball` on the draw panel, with every column box and "2/3/4 colunas" ticked again first
// when `tickAgain`; the program's time for it in ms.
inline double drawBall(int ball, bool tickAgain) {
    DrawPanel* panel = MainForm->PanelSorteio;
    if (tickAgain) {
        for (int c = 1; c <= 5; ++c) panel->CBColuna[size_t(c)]->setChecked(true);
        for (int n = 2; n <= 4; ++n) panel->CBColunas[size_t(n)]->setChecked(true);
    }
    const double start = processMs();
    panel->P[size_t(ball)]->click();
    return processMs() - start;
}

// The calling thread's own time in ms (the windows' thread, whatever other threads do).
inline double threadMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Opens a draw ("Sorteio") and draws kBallsDrawn balls in ballOrder(); with `tickAgain`, every
// column box and "2/3/4 colunas" are ticked again before each ball. `ball(i, rowsBefore, ms)`
// hears the program's time of each ball and the winners rows before it.
inline void playDraw(bool tickAgain, const std::function<void(int i, int rowsBefore, double ms)>& ball = {}) {
    const std::vector<int> balls = ballOrder();
    const qv::Table& ganha = MainForm->state.tables.TableGanha;
    MainForm->MenuSorteio->trigger();
    for (int i = 0; i < kBallsDrawn; ++i) {
        const int rowsBefore = ganha.recordCount();
        const double ms = drawBall(balls[size_t(i)], tickAgain);
        if (ball) ball(i, rowsBefore, ms);
    }
}

}  // namespace qvbench
