// Selecting the card base of a period beside its physical floor: the same bytes (99,999 rows of
// 101 bytes) copied three times with memcpy, as the reload, the rotation and the copy back do.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BaseCartelas.h"
#include "CardBaseSelection.h"

namespace {

class QuietDialogs : public qv::DialogService {
public:
    void information(const QString&, const QString&) override {}
    bool question(const QString&, const QString&, bool defaultYes) override { return defaultYes; }
    QString openFileName(const QString&, const QString&, const QString&, const QString& previous) override {
        return previous;
    }
    quint32 chooseColor(quint32 initial) override { return initial; }
};

constexpr std::size_t kBytes = static_cast<std::size_t>(kCardCount) * sizeof(RegistroCartela);

void BM_SelecionaBase(benchmark::State& state) {
    QuietDialogs dialogs;
    int month = 3;
    for (auto _ : state) {
        bool ok = qv::selecionaBase(month, 2025, dialogs, nullptr);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
        month = month % 12 + 1;  // a different offset each time, as an operator would change period
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 3 * static_cast<int64_t>(kBytes));
}
BENCHMARK(BM_SelecionaBase)->Unit(benchmark::kMillisecond);

void BM_ThreeCopiesFloor(benchmark::State& state) {
    std::vector<char> source(kBytes, '5'), base(kBytes, 0), aux(kBytes, 0);
    for (auto _ : state) {
        std::memcpy(base.data(), source.data(), kBytes);
        benchmark::ClobberMemory();
        std::memcpy(aux.data(), base.data(), kBytes);
        benchmark::ClobberMemory();
        std::memcpy(base.data(), aux.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 3 * static_cast<int64_t>(kBytes));
}
BENCHMARK(BM_ThreeCopiesFloor)->Unit(benchmark::kMillisecond);

}  // namespace
