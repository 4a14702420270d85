// The draw report ("Relatório do sorteio" in the winners window) of the largest draw: 99,999 cards,
// every prize box ticked again before each of 45 balls (about 950,000 winners rows, an 83 MB
// "ganhadoras.cds"). Measured as the operator sees it: the wall time from the click to the first
// page painted in the preview, the program's memory before the click, with the preview open and
// after it is closed, and the peak between. Floor: the report of the usual draw (the same cards
// and balls, the prize boxes left as the draw opens them). And the refusal of a winners file with
// more rows than a draw can write. And the ball drawn after the largest draw with the report's
// preview open, beside the same ball without it.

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

// Runs `then` on the preview as soon as the program takes events again and shows one.
void whenPreviewShows(const std::function<void(QWidget*)>& then) {
    QWidget* preview = shownPreview();
    if (!preview) {
        QTimer::singleShot(0, [then] { whenPreviewShows(then); });
        return;
    }
    then(preview);
}

// The peak resident memory (VmHWM) starts again from the current one.
void resetPeak() {
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly)) f.write("5");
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
        QElapsedTimer clock;
        bool seen = false;
        // Paints the pages in view as soon as the preview shows, and closes it.
        whenPreviewShows([&](QWidget* preview) {
            preview->grab();
            firstPageMs = double(clock.nsecsElapsed()) / 1e6;
            seen = true;
            QApplication::processEvents();
            openMB = statusMB("VmRSS");
            preview->close();
        });
        clock.start();
        FormVenc->ButtonRel->click();  // returns when the preview is closed
        QApplication::processEvents();
        afterMB = statusMB("VmRSS");
        peakMB = statusMB("VmHWM");
        if (!seen) state.SkipWithError("no preview was shown");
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
}

void BM_DrawReportOfTheLargestDraw(benchmark::State& state) { reportOfADraw(state, true); }

// A valid-looking "ganhadoras.cds" of 440 MiB put in place during a draw: 3,997,897 rows, more than
// any draw can write. The time from the click to the refusal, and the memory it took.
void BM_DrawReportRefusesAFileOfMoreRowsThanADrawCanWrite(benchmark::State& state) {
    qvtest::System sys;
    qvbench::validateCards(sys.tables().TableVali, 10);
    MainForm->MenuSorteio->trigger();
    constexpr int kRows = 3997897;
    {
        QFile f("ganhadoras.cds");
        if (!f.open(QIODevice::WriteOnly)) return state.SkipWithError("cannot write the file");
        QByteArray head =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
        for (const qv::FieldDef& field : qv::LocalTables::ganhaFields())
            head += field.type == qv::FieldType::Integer
                        ? "<FIELD attrname=\"" + field.name.toUtf8() + "\" fieldtype=\"i4\"/>"
                        : "<FIELD attrname=\"" + field.name.toUtf8() + "\" fieldtype=\"string\" WIDTH=\"" +
                              QByteArray::number(field.size) + "\"/>";
        f.write(head + "</FIELDS><PARAMS/></METADATA><ROWDATA>\n");
        const QByteArray row =
            "<ROW Numero=\"99999\" Chance=\"A\" Tipo=\"2 colunas\" Pedras=\"50\" Pedra=\"50\" "
            "Lote=\"9999\" Lan=\"999\" Regional=\"999\"/>\n";
        QByteArray block;
        for (int i = 0; i < 10000; ++i) block += row;
        for (int i = 0; i < kRows; i += 10000) f.write(i + 10000 <= kRows ? block : row.repeated(kRows - i));
        f.write("</ROWDATA></DATAPACKET>\n");
    }
    double refusalMs = 0, beforeMB = 0, peakMB = 0;
    for (auto _ : state) {
        QApplication::processEvents();
        beforeMB = statusMB("VmRSS");
        resetPeak();
        QElapsedTimer clock;
        clock.start();
        FormVenc->ButtonRel->click();
        refusalMs = double(clock.nsecsElapsed()) / 1e6;
        peakMB = statusMB("VmHWM");
        state.SetIterationTime(refusalMs / 1e3);
    }
    const auto* told = sys.fakes.dialogs.last();
    state.counters["refused"] = told && told->text.contains("mais do que um sorteio pode gravar");
    state.counters["previews"] = shownPreview() != nullptr;
    state.counters["file_MB"] = double(QFileInfo("ganhadoras.cds").size()) / (1 << 20);
    state.counters["refusal_ms"] = refusalMs;
    state.counters["peak_grew_MB"] = peakMB - beforeMB;
}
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
            whenPreviewShows([&](QWidget* preview) {
                preview->grab();
                if (report == ReportAtBall::Open) drawTheBall();
                preview->close();
            });
            FormVenc->ButtonRel->click();  // returns when the preview is closed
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

}  // namespace
