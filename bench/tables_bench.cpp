// The validated-cards file of 99,999 rows (Numero, Lote, Lan, Regional): writing it, reading it,
// and the close/filter/reopen sequence of every activation of the main window. Each runs beside
// its floor: the same bytes written or read raw, and a plain memcpy of them.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstring>

#include "Table.h"

namespace {

constexpr int kRows = 99999;

// A working folder holding "Validadas.cds" with 99,999 rows, every tenth with a batch number.
struct Folder {
    Folder() : previous(QDir::currentPath()) {
        QDir::setCurrent(dir.path());
        qv::Table t("Validadas.cds");
        for (const char* f : {"Numero", "Lote", "Lan", "Regional"}) t.addField(f, qv::FieldType::Integer);
        t.setIndexFieldNames("Numero");
        t.createDataSet();
        for (int n = 1; n <= kRows; ++n) {
            t.insert();
            t.setValue("Numero", n);
            t.setValue("Lote", n % 10 == 0 ? n / 10 : 0);
            t.setValue("Lan", 0);
            t.setValue("Regional", 0);
            t.post();
        }
        t.close();
        QFile f("Validadas.cds");
        f.open(QIODevice::ReadOnly);
        bytes = f.readAll();
    }
    ~Folder() { QDir::setCurrent(previous); }
    QTemporaryDir dir;
    QString previous;
    QByteArray bytes;
};

Folder& folder() {
    static Folder f;
    return f;
}

void BM_WriteValidadas(benchmark::State& state) {
    Folder& f = folder();
    qv::Table t("Validadas.cds");
    t.setIndexFieldNames("Numero");
    t.open();
    for (auto _ : state) {
        t.first();
        t.edit();  // one changed row: close must write the whole file
        t.setValue("Lan", 0);
        t.post();
        if (!t.close().ok) state.SkipWithError("write failed");
        state.PauseTiming();
        t.open();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}
BENCHMARK(BM_WriteValidadas)->Unit(benchmark::kMillisecond);

void BM_WriteValidadasFloorSaveFile(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        QSaveFile out("floor.cds");
        out.open(QIODevice::WriteOnly);
        out.write(f.bytes);
        out.commit();
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}
BENCHMARK(BM_WriteValidadasFloorSaveFile)->Unit(benchmark::kMillisecond);

void BM_WriteValidadasFloorRaw(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        QFile out("floor.cds");
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(f.bytes);
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}
BENCHMARK(BM_WriteValidadasFloorRaw)->Unit(benchmark::kMillisecond);

void BM_ReadValidadas(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        qv::Table t("Validadas.cds");  // a fresh table: no rows kept from before
        t.setIndexFieldNames("Numero");
        if (!t.open().ok || t.recordCount() != kRows) state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}
BENCHMARK(BM_ReadValidadas)->Unit(benchmark::kMillisecond);

void BM_ReadValidadasFloorRaw(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        QFile in("Validadas.cds");
        in.open(QIODevice::ReadOnly);
        QByteArray b = in.readAll();
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}
BENCHMARK(BM_ReadValidadasFloorRaw)->Unit(benchmark::kMillisecond);

void BM_ValidadasFloorMemcpy(benchmark::State& state) {
    Folder& f = folder();
    QByteArray copy(f.bytes.size(), Qt::Uninitialized);
    for (auto _ : state) {
        std::memcpy(copy.data(), f.bytes.constData(), size_t(f.bytes.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}
BENCHMARK(BM_ValidadasFloorMemcpy)->Unit(benchmark::kMillisecond);

// Every activation: close (unchanged), filter on Lote > 0, open, count, close, no filter, open.
void BM_ActivationSequence(benchmark::State& state) {
    folder();
    qv::Table t("Validadas.cds");
    t.setIndexFieldNames("Numero");
    t.open();
    t.addUniqueIndex("c:Validadas", "Numero");
    int withBatch = 0;
    for (auto _ : state) {
        t.close();
        t.setFilter([](const qv::Table& tb, int row) { return tb.valueAt(row, 1).toInt() > 0; });
        t.open();
        withBatch = t.recordCount();
        t.close();
        t.clearFilter();
        t.open();
        t.first();
    }
    if (withBatch != kRows / 10 || t.recordCount() != kRows) state.SkipWithError("wrong counts");
}
BENCHMARK(BM_ActivationSequence)->Unit(benchmark::kMillisecond);

// Emptying the table the way the system does it: from the first row, one by one.
void BM_DeleteAll(benchmark::State& state) {
    folder();
    qv::Table t("Validadas.cds");
    t.setIndexFieldNames("Numero");
    for (auto _ : state) {
        state.PauseTiming();
        t.open();
        state.ResumeTiming();
        t.deleteAll();
        state.PauseTiming();
        t.close();  // writes the empty table: put the rows back
        QFile::remove("Validadas.cds");
        QFile out("Validadas.cds");
        out.open(QIODevice::WriteOnly);
        out.write(folder().bytes);
        out.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteAll)->Unit(benchmark::kMillisecond);

}  // namespace
