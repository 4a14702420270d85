// The entry "1-99999" into an empty validated-cards table, typed into the validation panel of
// the whole system (grid attached, file written after the entry), beside its floor: 99,999
// appends of a four-integer row to a plain vector.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <array>
#include <vector>

#include "SystemFixture.h"
#include "panels/PanelValidacao.h"

namespace {

void BM_ValidateWholeRange(benchmark::State& state) {
    qvtest::System sys;
    sys.main()->show();
    sys.main()->MenuValidacao->trigger();
    QApplication::processEvents();
    auto* panel = sys.main()->PanelValidacao;
    for (auto _ : state) {
        state.PauseTiming();
        sys.tables().TableVali.deleteAll();
        sys.tables().saveValidated();
        panel->EditVal->setText("1-99999");
        state.ResumeTiming();
        QTest::keyClick(panel->EditVal, Qt::Key_Return);
        QApplication::processEvents();  // the grid's repaint belongs to the entry
    }
    if (sys.tables().TableVali.recordCount() != 99999)
        state.SkipWithError("the range was not validated whole");
    state.SetItemsProcessed(state.iterations() * 99999);
}
BENCHMARK(BM_ValidateWholeRange)->Unit(benchmark::kMillisecond);

void BM_AppendFloor(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::array<int, 4>> rows;
        for (int c = 1; c <= 99999; ++c) rows.push_back({c, 0, 0, 0});
        benchmark::DoNotOptimize(rows.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 99999);
}
BENCHMARK(BM_AppendFloor)->Unit(benchmark::kMillisecond);

}  // namespace
