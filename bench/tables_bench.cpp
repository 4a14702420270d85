// The validated-cards file of 99,999 rows (Numero, Lote, Lan, Regional): writing it, reading it,
// a table's close/filter/reopen sequence, and the main window's activation (the file synchronised
// with the cards in memory, unchanged or edited by another program). Each runs beside its floor: the
// same bytes written or read raw, and a plain memcpy of them.
// Then start-up (the validated cards prepared) on files no operator should see but a broken
// tool may leave: every card listed twice, and a million card numbers outside the base, beside
// the same start on a good file of 99,999 cards.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstring>
#include <vector>

#include "SystemFixture.h"
#include "Table.h"

namespace {

constexpr int kRows = 99999;

// A working folder holding "Validadas.cds" with 99,999 rows, every tenth with a batch number.
struct Folder {
    Folder() : previous(QDir::currentPath()) {
        QDir::setCurrent(dir.path());
        qv::Table t("Validadas.cds", qv::realFileSystem());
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
    qv::Table t("Validadas.cds", qv::realFileSystem());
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
        qv::Table t("Validadas.cds", qv::realFileSystem());  // a fresh table: no rows kept from before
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
    qv::Table t("Validadas.cds", qv::realFileSystem());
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

// The main window's activation as the system runs it, with 99,999 cards: the file read and found
// as last seen; then the same after another program changed one batch number (read, merged,
// taken into memory, nothing to write back).
void activateOn99999Cards(benchmark::State& state, bool otherProgramEdits) {
    Folder& f = folder();
    qvtest::FakeServices fakes;
    qv::createWindows(fakes.services());
    MainForm->FormActivate();
    int lote = 1;
    for (auto _ : state) {
        if (otherProgramEdits) {
            state.PauseTiming();
            QByteArray edited = f.bytes;
            edited.replace("<ROW Numero=\"1\" Lote=\"0\"",
                           "<ROW Numero=\"1\" Lote=\"" + QByteArray::number(lote++) + "\"");
            QFile out("Validadas.cds");
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            out.write(edited);
            out.close();
            state.ResumeTiming();
        }
        MainForm->FormActivate();
    }
    if (MainForm->state.tables.TableVali.recordCount() != kRows || fakes.dialogs.calls.size() != 0)
        state.SkipWithError("wrong cards or a message");
    qv::destroyWindows();
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

void BM_ActivationWith99999Cards(benchmark::State& state) { activateOn99999Cards(state, false); }
BENCHMARK(BM_ActivationWith99999Cards)->Unit(benchmark::kMillisecond);

void BM_ActivationMergingAnotherProgramsEdit(benchmark::State& state) { activateOn99999Cards(state, true); }
BENCHMARK(BM_ActivationMergingAnotherProgramsEdit)->Unit(benchmark::kMillisecond);

// Emptying the table the way the system does it: from the first row, one by one.
void BM_DeleteAll(benchmark::State& state) {
    folder();
    qv::Table t("Validadas.cds", qv::realFileSystem());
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

// A validated-cards file in the plain form, one row per number given.
QByteArray validatedFile(const std::vector<int>& numbers) {
    QByteArray out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\n"
        "<FIELD attrname=\"Numero\" fieldtype=\"i4\"/>\n<FIELD attrname=\"Lote\" fieldtype=\"i4\"/>\n"
        "<FIELD attrname=\"Lan\" fieldtype=\"i4\"/>\n<FIELD attrname=\"Regional\" fieldtype=\"i4\"/>\n"
        "</FIELDS><PARAMS/></METADATA>\n<ROWDATA>\n";
    out.reserve(out.size() + qsizetype(numbers.size()) * 56 + 32);
    for (int n : numbers)
        out += "<ROW Numero=\"" + QByteArray::number(n) + "\" Lote=\"0\" Lan=\"0\" Regional=\"0\"/>\n";
    out += "</ROWDATA>\n</DATAPACKET>\n";
    return out;
}

// The program started on `bytes` as "Validadas.cds" until its first activation (the time until the
// window or the message), the windows and their grids built as the operator has them. The file,
// repaired and kept aside by the run, is put back between iterations.
void startOn(benchmark::State& state, const QByteArray& bytes, int expectedCards) {
    qvtest::WorkFolder folder;
    auto put = [&] {
        for (const QString& f : QDir::current().entryList(QDir::Files)) QFile::remove(f);
        QFile out("Validadas.cds");
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
    };
    put();
    int cards = -1;
    for (auto _ : state) {
        qvtest::FakeServices fakes;
        qv::createWindows(fakes.services());
        MainForm->FormActivate();
        cards = MainForm->state.tables.TableVali.recordCount();
        state.PauseTiming();
        qv::destroyWindows();
        put();
        state.ResumeTiming();
    }
    if (cards != expectedCards) state.SkipWithError("wrong number of cards");
    state.counters["rows"] = double(bytes.count('\n'));
}

void BM_StartWith99999Cards(benchmark::State& state) {
    std::vector<int> n;
    for (int c = 1; c <= kRows; ++c) n.push_back(c);
    startOn(state, validatedFile(n), kRows);
}
BENCHMARK(BM_StartWith99999Cards)->Unit(benchmark::kMillisecond);

void BM_StartWithEveryCardTwice(benchmark::State& state) {
    std::vector<int> n;
    for (int c = 1; c <= kRows; ++c) {
        n.push_back(c);
        n.push_back(c);
    }
    startOn(state, validatedFile(n), kRows);
}
BENCHMARK(BM_StartWithEveryCardTwice)->Unit(benchmark::kMillisecond);

void BM_StartWithAMillionCardsOutOfRange(benchmark::State& state) {
    std::vector<int> n;
    for (int c = 0; c < 1000000; ++c) n.push_back(100000 + c);
    startOn(state, validatedFile(n), 0);
}
BENCHMARK(BM_StartWithAMillionCardsOutOfRange)->Unit(benchmark::kMillisecond);

// Files no table holds, refused before they cost much: one row of 300,000 attributes, and
// 100,000 field definitions.
void BM_StartWithARowOf300000Attributes(benchmark::State& state) {
    QByteArray bytes = validatedFile({1});
    QByteArray row = "<ROW Numero=\"2\"";
    for (int i = 0; i < 300000; ++i) row += " a" + QByteArray::number(i) + "=\"0\"";
    bytes.replace("</ROWDATA>", row + "/>\n</ROWDATA>");
    startOn(state, bytes, 0);
}
BENCHMARK(BM_StartWithARowOf300000Attributes)->Unit(benchmark::kMillisecond);

void BM_StartWith100000Fields(benchmark::State& state) {
    QByteArray bytes = validatedFile({1});
    QByteArray fields;
    for (int i = 0; i < 100000; ++i)
        fields += "<FIELD attrname=\"F" + QByteArray::number(i) + "\" fieldtype=\"i4\"/>\n";
    bytes.replace("</FIELDS>", fields + "</FIELDS>");
    startOn(state, bytes, 0);
}
BENCHMARK(BM_StartWith100000Fields)->Unit(benchmark::kMillisecond);

// The same file arriving while the program runs: the next activation of the main window.
void BM_ActivationAfterAMillionCardsOutOfRangeArrive(benchmark::State& state) {
    std::vector<int> n;
    for (int c = 0; c < 1000000; ++c) n.push_back(100000 + c);
    const QByteArray bytes = validatedFile(n);
    qvtest::WorkFolder folder;
    qvtest::FakeServices fakes;
    qv::createWindows(fakes.services());
    MainForm->FormActivate();
    int cards = -1;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove("Validadas.cds");
        QFile out("Validadas.cds");
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        out.close();
        state.ResumeTiming();
        MainForm->FormActivate();
        cards = MainForm->state.tables.TableVali.recordCount();
    }
    qv::destroyWindows();
    if (cards != 0) state.SkipWithError("wrong number of cards");
}
BENCHMARK(BM_ActivationAfterAMillionCardsOutOfRangeArrive)->Unit(benchmark::kMillisecond);

}  // namespace
