// Another program editing "Validadas.cds" (about 4 MB, 75,000 cards) while the operator's entries
// are written: a second process gives card k the batch number k by an atomic rename (read, edit,
// write beside, rename, as such tools do), and each entry is typed into the validation panel of the
// whole system, which writes the file. Counted: the other program's edits found neither on file
// nor in memory at the end, that is overwritten unseen ("lost"), out of all it made ("edits"); and
// the operator's entries missing at the end ("entries_lost": only the other program's own stale
// rewrites could remove them, by the merge's rules; it checks its file is still the one it read
// just before its rename, as the program does). Every text the operator was told is printed once.
//
// BM_ValidatedRaceSteady/<seconds>/<pause>: one edit every 0.15 s whatever the program does, the
// entries one after another (pause 0: the file's write window open most of the time) or one every
// <pause> ms (an operator typing fast). BM_ValidatedRaceSlowSync/<entries>: the write stretched by
// 0.5 s after its last check (a slow disk), the other program writing 0.25 s after each Enter.
// BM_ValidatedRaceThirdRound/<seconds>: the write stretched by 0.6 s, edits renamed in every 0.1 to
// 0.3 s, so that every round of a write, the third included, hands back an edit.
// BM_ValidatedRaceTruncate/<seconds>: the other program truncating the file and writing it again
// 10 to 400 ms later, so that the program reads it empty or cut short. The timing columns mean
// nothing here; the counters are the figures.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSet>
#include <QTest>
#include <array>
#include <vector>

#include "SafeFile.h"
#include "SystemFixture.h"
#include "Table.h"
#include "ValidatedPacket.h"
#include "panels/PanelValidacao.h"

namespace {

constexpr int kCardsOnFile = 75000;  // about 4 MB of rows
constexpr size_t kBufferSize = 32u << 20;

void sleepMs(int ms) {
    timespec t{ms / 1000, long(ms % 1000) * 1000000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

int digits(int v, char* out) {
    char tmp[16];
    int n = 0;
    do {
        tmp[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    for (int i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
    return n;
}

// The other program, in a process of its own. Only system calls and memory copies after the fork:
// buffers are taken before it.
struct OtherProgram {
    char path[4096];
    char beside[4100];
    char* in = nullptr;
    char* out = nullptr;
    bool inPlace = false;  // truncates the file and writes it again 10 to 400 ms later
    unsigned seed = 12345;

    // 0 .. n-1, from a generator of its own (nothing allocated after the fork).
    int random(int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(n));
    }

    // Writes the first `size` bytes of `out` to `fd` and closes it; true when all were written.
    bool writeAndClose(int fd, size_t size) {
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd, out + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        ::close(fd);
        return done == size;
    }

    // Gives card k the batch number k in the file as it is now; false when the file or the card
    // could not be read.
    bool edit(int k) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat seen;
        if (::fstat(fd, &seen) != 0) {
            ::close(fd);
            return false;
        }
        size_t size = 0;
        for (;;) {
            const ssize_t n = ::read(fd, in + size, kBufferSize - size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            size += size_t(n);
        }
        ::close(fd);
        char key[32] = "Numero=\"";
        int keyLen = 8 + digits(k, key + 8);
        key[keyLen++] = '"';
        const char* row = static_cast<const char*>(::memmem(in, size, key, size_t(keyLen)));
        if (!row) return false;
        const char* lote = static_cast<const char*>(::memmem(row, size_t(in + size - row), "Lote=\"", 6));
        if (!lote) return false;
        const char* valueEnd =
            static_cast<const char*>(::memchr(lote + 6, '"', size_t(in + size - lote - 6)));
        if (!valueEnd) return false;
        size_t at = size_t(lote + 6 - in);
        ::memcpy(out, in, at);
        at += size_t(digits(k, out + at));
        const size_t rest = size_t(in + size - valueEnd);
        ::memcpy(out + at, valueEnd, rest);
        at += rest;
        // Careful as the program is: the file it read must still be there, else it starts again.
        auto stillSeen = [&] {
            struct stat now;
            return ::stat(path, &now) == 0 && now.st_ino == seen.st_ino && now.st_size == seen.st_size &&
                   now.st_mtim.tv_sec == seen.st_mtim.tv_sec && now.st_mtim.tv_nsec == seen.st_mtim.tv_nsec;
        };
        if (inPlace) {
            if (!stillSeen()) return false;  // checked before it truncates
            const int w = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (w < 0) return false;
            sleepMs(10 + random(391));
            return writeAndClose(w, at);
        }
        const int w = ::open(beside, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (w < 0 || !writeAndClose(w, at) || !stillSeen()) return false;
        return ::rename(beside, path) == 0;
    }

    // Steady: an edit every 0.15 s (every 0.1 to 0.3 s when `randomPace`) until the command pipe
    // closes. Triggered: an edit 0.25 s after each byte on it. Writes the count of edits made to
    // `result`.
    [[noreturn]] void run(int commands, int result, bool triggered, bool randomPace) {
        int edits = 0;
        for (;;) {
            char c;
            if (triggered) {
                const ssize_t n = ::read(commands, &c, 1);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                sleepMs(250);
            } else {
                pollfd p{commands, POLLIN, 0};
                if (::poll(&p, 1, randomPace ? 100 + random(201) : 150) > 0) break;  // closed: over
            }
            for (int tries = 0; tries < 20; ++tries)
                if (edit(edits + 1)) {
                    ++edits;
                    break;
                }
        }
        while (::write(result, &edits, sizeof edits) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
};

// Card number -> batch number, as a table holds them.
std::vector<int> batches(qv::Table& t) {
    std::vector<int> lote(100000, -1);
    for (t.first(); !t.eof(); t.next()) {
        const int n = t.asInteger("Numero");
        if (n > 0 && n < int(lote.size())) lote[size_t(n)] = t.asInteger("Lote");
    }
    return lote;
}

// How the race is run.
struct Race {
    int stretchMs = 0;        // the replacement delayed after its last check (a slow disk)
    bool triggered = false;   // the other program edits 0.25 s after each Enter
    bool randomPace = false;  // else every 0.1 to 0.3 s (every 0.15 s when not)
    bool inPlace = false;     // it truncates the file and writes it again, instead of renaming
    int pauseMs = 0;          // between entries running for range(0) seconds; -1: range(1)
};

void race(benchmark::State& state, const Race& how) {
    std::vector<std::array<int, 4>> rows;
    for (int n = 1; n <= kCardsOnFile; ++n) rows.push_back({n, 0, 0, 0});
    const QByteArray initial = qvtest::validatedPacket(rows);
    qvtest::System sys([&](const QString& folder) {
        QFile f(folder + "/Validadas.cds");
        f.open(QIODevice::WriteOnly);
        f.write(initial);
    });
    sys.main()->show();
    sys.main()->MenuValidacao->trigger();
    QApplication::processEvents();
    QLineEdit* entry = sys.main()->PanelValidacao->EditVal;

    OtherProgram other;
    const QByteArray path = QFile::encodeName(sys.folder.file("Validadas.cds"));
    ::snprintf(other.path, sizeof other.path, "%s", path.constData());
    ::snprintf(other.beside, sizeof other.beside, "%s.outro", path.constData());
    std::vector<char> in(kBufferSize), out(kBufferSize);
    other.in = in.data();
    other.out = out.data();
    other.inPlace = how.inPlace;
    int commands[2], result[2];
    if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(result, O_CLOEXEC) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    // A slow disk: the gap between the last check and the new file taking its name.
    if (how.stretchMs > 0) sys.fakes.files.beforeNaming = [&](const QString&) { sleepMs(how.stretchMs); };

    int entries = 0;
    int nextCard = kCardsOnFile + 1;
    for (auto _ : state) {
        const pid_t child = ::fork();
        if (child < 0) {
            state.SkipWithError("no fork");
            break;
        }
        if (child == 0) {
            ::close(commands[1]);
            ::close(result[0]);
            other.run(commands[0], result[1], how.triggered, how.randomPace);
        }
        ::close(commands[0]);
        ::close(result[1]);
        auto enter = [&] {
            entry->setText(QString::number(nextCard++));
            QTest::keyClick(entry, Qt::Key_Return);
            QApplication::processEvents();
            ++entries;
        };
        if (how.triggered) {
            for (int i = 0; i < state.range(0); ++i) {
                const char c = 'x';
                if (::write(commands[1], &c, 1) != 1) break;
                enter();
                sleepMs(100);  // the other program's edit has landed by then
            }
        } else {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < state.range(0) * 1000) {
                enter();
                const int pause = how.pauseMs < 0 ? int(state.range(1)) : how.pauseMs;
                if (pause > 0) sleepMs(pause);
            }
        }
        ::close(commands[1]);
        int edits = 0;
        if (::read(result[0], &edits, sizeof edits) != sizeof edits) state.SkipWithError("no count");
        ::close(result[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        sys.fakes.files.beforeNaming = {};
        sys.main()->FormActivate();  // the last edit merged and the cards written

        qv::Table onFile("Validadas.cds", qv::realFileSystem());
        onFile.setIndexFieldNames("Numero");
        if (!onFile.open().ok) state.SkipWithError("the file cannot be read at the end");
        const std::vector<int> disk = batches(onFile);
        const std::vector<int> memory = batches(sys.tables().TableVali);
        int lost = 0;
        for (int k = 1; k <= edits; ++k)
            if (disk[size_t(k)] != k && memory[size_t(k)] != k) ++lost;
        int entriesLost = 0;
        for (int n = kCardsOnFile + 1; n < nextCard; ++n)
            if (disk[size_t(n)] < 0) ++entriesLost;
        state.counters["edits"] = edits;
        state.counters["lost"] = lost;
        state.counters["entries"] = entries;
        state.counters["entries_lost"] = entriesLost;
        state.counters["boxes"] = double(sys.fakes.dialogs.calls.size());
        // What the operator was told, each text once.
        QSet<QString> told;
        for (const qvtest::DialogCall& c : sys.fakes.dialogs.calls)
            if (!told.contains(c.text)) {
                told.insert(c.text);
                std::fprintf(stderr, "box: %s\n", qPrintable(QString(c.text).replace(u'\n', u' ')));
            }
    }
}

void BM_ValidatedRaceSteady(benchmark::State& state) { race(state, Race{.pauseMs = -1}); }
BENCHMARK(BM_ValidatedRaceSteady)
    ->Args({72, 0})
    ->Args({72, 500})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

void BM_ValidatedRaceSlowSync(benchmark::State& state) {
    race(state, Race{.stretchMs = 500, .triggered = true});
}
BENCHMARK(BM_ValidatedRaceSlowSync)->Arg(20)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Every round of the write met: the replacement delayed 0.6 s after its last check, the other
// program renaming its edits in every 0.1 to 0.3 s, entries back to back for range(0) seconds.
void BM_ValidatedRaceThirdRound(benchmark::State& state) {
    race(state, Race{.stretchMs = 600, .randomPace = true});
}
BENCHMARK(BM_ValidatedRaceThirdRound)->Arg(40)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The other program editing in place: it truncates the file and writes it again 10 to 400 ms later,
// every 0.1 to 0.3 s, while an entry is typed every 0.1 s for range(0) seconds.
void BM_ValidatedRaceTruncate(benchmark::State& state) {
    race(state, Race{.randomPace = true, .inPlace = true, .pauseMs = 100});
}
BENCHMARK(BM_ValidatedRaceTruncate)->Arg(40)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
