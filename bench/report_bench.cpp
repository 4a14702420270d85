// The draw report ("Relatório do sorteio" in the winners window) of the largest draw: 99,999 cards,
// every prize box ticked again before each of 45 balls (about 950,000 winners rows, an 83 MB
// "ganhadoras.cds"). Measured as the operator sees it: the wall time from the click to the first
// page painted in the preview, the program's memory before the click, with the preview open and
// after it is closed, and the peak between. Floor: the report of the usual draw (the same cards
// and balls, the prize boxes left as the draw opens them). And the refusal of a winners file with
// more rows than a draw can write, of junk just under the size cap, and of the largest file a draw can
// write, each put there by another program; and the report asked again, as written and after an edit.
// And the ball drawn after the largest draw with the report's preview open, beside the same ball
// without it.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include "BenchCards.h"
#include "LargestDraw.h"
#include "windows/UnitFormVenc.h"

namespace {

using qvbench::statusMB;

QWidget* shownPreview() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "ReportPreview" && w->isVisible()) return w;
    return nullptr;
}

// The peak resident memory (VmHWM) starts again from the current one.
void resetPeak() {
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// Clicks "Relatório do sorteio" and, as soon as the program takes events again, paints the pages of
// the preview in view, runs `whileOpen` and closes the preview. The time from the click to the first
// page painted, in ms; negative when no preview was shown.
double clickReportToFirstPage(const std::function<void()>& whileOpen = {}) {
    QElapsedTimer clock;
    double firstPageMs = -1;
    QTimer look;  // goes with this call: nothing looks once the click is answered
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* preview = shownPreview();
        if (!preview) return;
        look.stop();
        preview->grab();
        firstPageMs = double(clock.nsecsElapsed()) / 1e6;
        if (whileOpen) whileOpen();
        preview->close();
    });
    look.start();
    clock.start();
    FormVenc->ButtonRel->click();  // returns when the preview is closed, or at once when none shows
    return firstPageMs;
}

void reportOfADraw(benchmark::State& state, bool tickAgain) {
    qvtest::System sys;
    qvbench::validateCards(sys.tables().TableVali, qvbench::kCards);
    qvbench::playDraw(tickAgain);
    const int rows = sys.tables().TableGanha.recordCount();
    double firstPageMs = 0, beforeMB = 0, openMB = 0, afterMB = 0, peakMB = 0;
    for (auto _ : state) {
        QApplication::processEvents();
        beforeMB = statusMB("VmRSS");
        resetPeak();
        firstPageMs = clickReportToFirstPage([&] {
            QApplication::processEvents();
            openMB = statusMB("VmRSS");
        });
        QApplication::processEvents();
        afterMB = statusMB("VmRSS");
        peakMB = statusMB("VmHWM");
        if (firstPageMs < 0) state.SkipWithError("no preview was shown");
        state.SetIterationTime(firstPageMs / 1e3);
    }
    state.counters["winners_rows"] = rows;
    state.counters["file_MB"] = double(QFileInfo("ganhadoras.cds").size()) / (1 << 20);
    state.counters["first_page_ms"] = firstPageMs;
    state.counters["before_MB"] = beforeMB;
    state.counters["open_MB"] = openMB;
    state.counters["open_grew_MB"] = openMB - beforeMB;
    state.counters["peak_grew_MB"] = peakMB - beforeMB;
    state.counters["after_close_MB"] = afterMB;
    state.counters["after_close_grew_MB"] = afterMB - beforeMB;
    if (!tickAgain) return;

    // Asked again with the file as the program wrote it: nothing to write.
    state.counters["again_first_page_ms"] = clickReportToFirstPage();
    // Asked again after another program changed one card number in place: the file is kept aside
    // unread and the draw's winners written again.
    {
        QFile f("ganhadoras.cds");
        if (f.open(QIODevice::ReadWrite)) {
            const QByteArray head = f.read(1 << 20);
            const qsizetype at = head.indexOf("Numero=\"");
            if (at >= 0 && f.seek(at + 8)) f.write("9");
        }
    }
    resetPeak();
    const double keptBeforeMB = statusMB("VmRSS");
    state.counters["edited_first_page_ms"] = clickReportToFirstPage();
    state.counters["edited_peak_grew_MB"] = statusMB("VmHWM") - keptBeforeMB;
    state.counters["edited_told"] =
        sys.fakes.dialogs.last() && sys.fakes.dialogs.last()->text.contains("guardado como");
}

void BM_DrawReportOfTheLargestDraw(benchmark::State& state) { reportOfADraw(state, true); }

// The ball after the largest draw (the 46th, every prize box ticked again), drawn with the draw
// report's preview open, beside the same ball in a draw of its own without it: once with the report
// never asked for, once with the report shown and closed just before (so that only the open
// preview differs). The program's time for the ball and the memory it left taken.
enum class ReportAtBall { Never = 0, ShownBefore = 1, Open = 2 };

void BM_BallAfterTheLargestDraw(benchmark::State& state) {
    const auto report = ReportAtBall(state.range(0));
    qvtest::System sys;
    qvbench::validateCards(sys.tables().TableVali, qvbench::kCards);
    qvbench::playDraw(true);
    const int ball = qvbench::ballOrder()[qvbench::kBallsDrawn];
    const int rowsBefore = sys.tables().TableGanha.recordCount();
    double ballMs = 0, wallMs = 0, beforeMB = 0, afterMB = 0, peakMB = 0;
    bool drawn = false;
    auto drawTheBall = [&] {
        QApplication::processEvents();
        beforeMB = statusMB("VmRSS");
        resetPeak();
        QElapsedTimer wall;
        wall.start();
        ballMs = qvbench::drawBall(ball, true);
        wallMs = double(wall.nsecsElapsed()) / 1e6;
        QApplication::processEvents();
        afterMB = statusMB("VmRSS");
        peakMB = statusMB("VmHWM");
        drawn = true;
    };
    for (auto _ : state) {
        if (report == ReportAtBall::Never) {
            drawTheBall();
        } else {
            clickReportToFirstPage([&] {
                if (report == ReportAtBall::Open) drawTheBall();
            });
            if (report == ReportAtBall::ShownBefore) drawTheBall();
        }
        if (!drawn) state.SkipWithError("the ball was not drawn");
        state.SetIterationTime(ballMs / 1e3);
    }
    state.counters["winners_rows_before"] = rowsBefore;
    state.counters["new_rows"] = sys.tables().TableGanha.recordCount() - rowsBefore;
    state.counters["ball_cpu_ms"] = ballMs;
    state.counters["ball_wall_ms"] = wallMs;
    state.counters["kept_MB"] = afterMB - beforeMB;
    state.counters["peak_grew_MB"] = peakMB - beforeMB;
}

void BM_DrawReportOfTheUsualDraw_Floor(benchmark::State& state) { reportOfADraw(state, false); }

// The start of a winners file as the program writes it, up to its first row.
QByteArray winnersHead() {
    qv::Table t("head.cds", qv::realFileSystem());
    qv::LocalTables::defineGanha(t);
    t.createDataSet();
    QString problem;
    const QByteArray bytes = t.fileBytes(&problem);
    return bytes.left(bytes.indexOf("</ROWDATA>"));
}

// Clicks "Relatório do sorteio" with `ganhadoras.cds` put in place by another program during a draw
// of 10 cards: the time from the click to the first page of the preview, and the memory it took.
void reportOverAnotherProgramsFile(benchmark::State& state, const std::function<bool()>& putFile,
                                   const QString& told) {
    qvtest::System sys;
    qvbench::validateCards(sys.tables().TableVali, 10);
    MainForm->MenuSorteio->trigger();
    if (!putFile()) return state.SkipWithError("cannot write the file");
    const double fileMB = double(QFileInfo("ganhadoras.cds").size()) / (1 << 20);
    double firstPageMs = 0, answeredMs = 0, beforeMB = 0, peakMB = 0;
    for (auto _ : state) {
        QApplication::processEvents();
        beforeMB = statusMB("VmRSS");
        resetPeak();
        QElapsedTimer clock;
        clock.start();
        firstPageMs = clickReportToFirstPage();
        answeredMs = double(clock.nsecsElapsed()) / 1e6;
        peakMB = statusMB("VmHWM");
        state.SetIterationTime((firstPageMs < 0 ? answeredMs : firstPageMs) / 1e3);
    }
    const auto* message = sys.fakes.dialogs.last();
    state.counters["told"] = told.isEmpty() ? !message : message && message->text.contains(told);
    state.counters["winners_rows"] = sys.tables().TableGanha.recordCount();
    state.counters["file_MB"] = fileMB;
    state.counters["first_page_ms"] = firstPageMs;  // -1: no preview shown
    state.counters["answered_ms"] = answeredMs;     // the click returned (the preview closed at once)
    state.counters["peak_grew_MB"] = peakMB - beforeMB;
}

// A valid-looking "ganhadoras.cds" of 440 MiB put in place during a draw: 3,997,897 rows, more than
// any draw can write. Kept aside unread, the draw's winners written in its place.
void BM_DrawReportRefusesAFileOfMoreRowsThanADrawCanWrite(benchmark::State& state) {
    reportOverAnotherProgramsFile(
        state,
        [] {
            constexpr int kRows = 3997897;
            QFile f("ganhadoras.cds");
            if (!f.open(QIODevice::WriteOnly)) return false;
            f.write(winnersHead());
            const QByteArray row =
                "<ROW Numero=\"99999\" Chance=\"A\" Tipo=\"2 colunas\" Pedras=\"50\" Pedra=\"50\" "
                "Lote=\"9999\" Lan=\"999\" Regional=\"999\"/>\n";
            QByteArray block;
            for (int i = 0; i < 10000; ++i) block += row;
            for (int i = 0; i < kRows; i += 10000)
                f.write(i + 10000 <= kRows ? block : row.repeated(kRows - i));
            f.write("</ROWDATA></DATAPACKET>\n");
            return f.error() == QFile::NoError;
        },
        "guardado como");
}

// Junk just under the largest file a draw can write: 440 MB of "A", and a sparse file of zeros of the
// same size. Kept aside unread, the draw's winners written in its place.
void BM_DrawReportRefusesJunkUnderTheCap(benchmark::State& state) {
    const bool sparse = state.range(0) == 1;
    state.SetLabel(sparse ? "sparse zeros" : "440 MB of A");
    reportOverAnotherProgramsFile(
        state,
        [sparse] {
            QFile f("ganhadoras.cds");
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
            if (sparse) return f.resize(qint64(440) << 20);
            const QByteArray block(1 << 20, 'A');
            for (int i = 0; i < 440; ++i)
                if (f.write(block) != block.size()) return false;
            return true;
        },
        "guardado como");
}

// The largest file a draw can write (every card, both chances, every prize: 1,799,982 rows of the
// widest values), written by another program: no draw's own, kept aside unread like any other.
void BM_DrawReportKeepsAsideTheLargestFileADrawCanWrite(benchmark::State& state) {
    reportOverAnotherProgramsFile(
        state,
        [] {
            QFile f("ganhadoras.cds");
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
            f.write(winnersHead());
            QByteArray block;
            for (int n = 1; n <= qvbench::kCards; ++n) {
                for (const char* chance : {"A", "B"})
                    for (int p = int(qv::Prize::Coluna1); p <= int(qv::Prize::Cheia); ++p)
                        block += "<ROW Numero=\"" + QByteArray::number(n) + "\" Chance=\"" + chance +
                                 "\" Tipo=\"" + qv::tipoText(qv::Prize(p)).toLatin1() +
                                 "\" Pedras=\"50\" Lote=\"9999\" Lan=\"999\" Regional=\"999\"/>\n";
                if (block.size() > (1 << 20)) {
                    f.write(block);
                    block.clear();
                }
            }
            f.write(block + "</ROWDATA>\n</DATAPACKET>\n");
            return f.error() == QFile::NoError;
        },
        "guardado como");
}

BENCHMARK(BM_DrawReportOfTheUsualDraw_Floor)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawReportOfTheLargestDraw)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BallAfterTheLargestDraw)
    ->ArgName("report_never0_shown_before1_open2")
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawReportRefusesAFileOfMoreRowsThanADrawCanWrite)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawReportRefusesJunkUnderTheCap)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawReportKeepsAsideTheLargestFileADrawCanWrite)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
