// The real sound player against a real sound server: the test starts its own PulseAudio with a
// null sink, records the sink's monitor while the draw and the lucky spin play tone files, and
// reads from the recording which tones sounded, and in which order. Where the sink must be left
// idle (a recorder keeps it running), the server's own log tells how long each stream lived.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QBuffer>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "DrawFixture.h"
#include "TestFiles.h"
#include "desktop/UiServices.h"
#include "panels/PanelGirar.h"
#include "sound/SoundPlayer.h"
#include "sound/WavFile.h"

namespace {

constexpr int kRate = 44100;

// ---- tone files ----

struct Segment {
    double hz;
    int ms;
};

QByteArray pcm16(const std::vector<Segment>& segments, int channels = 1) {
    QByteArray out;
    for (const Segment& s : segments) {
        const int n = kRate * s.ms / 1000;
        const int fade = kRate * 5 / 1000;
        for (int i = 0; i < n; ++i) {
            const double gain = std::min({1.0, double(i) / fade, double(n - i) / fade});
            const qint16 v = qint16(std::lround(0.3 * 32767 * gain * std::sin(2 * M_PI * s.hz * i / kRate)));
            for (int c = 0; c < channels; ++c) {
                char b[2];
                qToLittleEndian<qint16>(v, b);
                out.append(b, 2);
            }
        }
    }
    return out;
}

QByteArray le16(int v) {
    char b[2];
    qToLittleEndian<quint16>(quint16(v), b);
    return QByteArray(b, 2);
}
QByteArray le32(qint64 v) {
    char b[4];
    qToLittleEndian<quint32>(quint32(v), b);
    return QByteArray(b, 4);
}

// A RIFF file of the given "fmt " body and samples; `promised` is what the data chunk claims.
QByteArray riff(const QByteArray& fmt, const QByteArray& data, qint64 promised = -1) {
    if (promised < 0) promised = data.size();
    const QByteArray body = "WAVEfmt " + le32(fmt.size()) + fmt + "data" + le32(promised) + data;
    return "RIFF" + le32(body.size()) + body;
}

QByteArray fmtChunk(int tag, int channels, int bits, int blockAlign = 0, qint64 rate = kRate) {
    if (!blockAlign) blockAlign = channels * bits / 8;
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * blockAlign) + le16(blockAlign) + le16(bits);
}

// Plain 16-bit PCM whose header gives another sample rate.
QByteArray atRate(qint64 rate, const QByteArray& samples) {
    return riff(fmtChunk(1, 1, 16, 0, rate), samples);
}

QByteArray toneWav(const std::vector<Segment>& segments) { return riff(fmtChunk(1, 1, 16), pcm16(segments)); }

using qvtest::writeFile;

// A long tone file (about 100 MB) written a second at a time.
void writeHugeTone(const QString& name, double hz, int seconds) {
    const QByteArray second = pcm16({{hz, 1000}});
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(riff(fmtChunk(1, 1, 16), {}, qint64(second.size()) * seconds));
    for (int i = 0; i < seconds; ++i) ASSERT_EQ(f.write(second), second.size());
}

// ---- the sound server ----

void dieWithParent() { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }

// The environment of a sound server of the test's own: its home and runtime folder, and nothing that
// would lead it (or a client started beside it) to the machine's own server or display.
QProcessEnvironment ownServerEnvironment(const QString& home, const QString& runtime) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.remove("PULSE_SERVER");
    env.remove("DISPLAY");
    return env;
}

// A PulseAudio with a null sink on a socket of its own, set up before the tests, named to the
// player through PULSE_SERVER. A test may kill it and start it again on the same socket, as a
// sound server that crashes and is restarted.
class SoundServer : public ::testing::Environment {
public:
    void SetUp() override {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty() ||
            QStandardPaths::findExecutable("parec").isEmpty()) {
            why_ = "pulseaudio or parec is not installed";
            return;
        }
        const QString home = dir_.filePath("home"), runtime = dir_.filePath("run");
        QDir().mkpath(home);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        socket_ = runtime + "/native";
        QProcessEnvironment env = ownServerEnvironment(home, runtime);
        env.insert("PULSE_RUNTIME_PATH", runtime + "/pulse");
        env.insert("PULSE_STATE_PATH", home + "/state");
        daemon_.setProcessEnvironment(env);
        daemon_.setChildProcessModifier(dieWithParent);
        daemon_.setStandardOutputFile(QProcess::nullDevice());
        log_ = dir_.filePath("server.log");
        qputenv("PULSE_SERVER", ("unix:" + socket_).toLocal8Bit());
        usable_ = start();
    }
    void TearDown() override { kill(); }

    // Starts the server and waits until it answers; false, with why(), when it does not.
    bool start() {
        // -n: no default script, so nothing but the two modules below (no hardware, no D-Bus).
        // The log, from this start on, tells when each stream was made and freed.
        daemon_.setStandardErrorFile(log_, QIODevice::Truncate);
        daemon_.start(QStandardPaths::findExecutable("pulseaudio"),
                      {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--realtime=no",
                       "--high-priority=no", "--disable-shm=yes", "--log-level=info", "--log-time=1", "-L",
                       "module-null-sink sink_name=quorvena rate=44100 channels=2", "-L",
                       "module-native-protocol-unix auth-anonymous=1 socket=" + socket_});
        if (!daemon_.waitForStarted(10000)) {
            why_ = "pulseaudio did not start: " + daemon_.errorString();
            return false;
        }
        for (int i = 0; i < 300; ++i) {
            if (daemon_.state() != QProcess::Running) break;
            QProcess info;
            info.start("pactl", {"list", "short", "sinks"});
            if (info.waitForFinished(5000) && info.exitCode() == 0 &&
                info.readAllStandardOutput().contains("quorvena"))
                return true;
            QThread::msleep(100);
        }
        why_ = "pulseaudio did not answer on " + socket_;
        return false;
    }
    // Stops the server where it stands, as a server that stops answering for a while, and lets
    // it go on.
    void pause() { ::kill(pid_t(daemon_.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(daemon_.processId()), SIGCONT); }
    // How many playback streams the server holds, or -1 when it does not say.
    int streams() const {
        QProcess info;
        info.start("pactl", {"list", "short", "sink-inputs"});
        if (!info.waitForFinished(10000) || info.exitCode() != 0) return -1;
        return int(info.readAllStandardOutput().count('\n'));
    }
    // Stops the sink playing, as an output asleep that must wake up first, and lets it play again.
    // The server goes on answering meanwhile.
    void suspendSink(bool suspend) const {
        QProcess::execute("pactl", {"suspend-sink", "quorvena", suspend ? "1" : "0"});
    }
    // The program's streams since the server last started: when each was made and freed, in
    // seconds of the server's clock (freed: -1 while it lives).
    struct StreamLife {
        double made, freed;
        double seconds() const { return freed - made; }
    };
    std::vector<StreamLife> streamLives() const {
        QFile f(log_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        static const QRegularExpression line(
            R"(^\(\s*([0-9.]+)\|.*(Created|Freeing) input (\d+) "Quorvena")");
        std::vector<StreamLife> lives;
        std::map<int, size_t> byInput;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(raw));
            if (!m.hasMatch()) continue;
            const double at = m.captured(1).toDouble();
            const int input = m.captured(3).toInt();
            if (m.captured(2) == "Created") {
                byInput[input] = lives.size();
                lives.push_back({at, -1});
            } else if (byInput.count(input)) {
                lives[byInput[input]].freed = at;
            }
        }
        return lives;
    }
    // When each run of pactl ended, in seconds of the server's clock: what it asked was done by then.
    std::vector<double> pactlEnds() const {
        QFile f(log_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        static const QRegularExpression line(R"(^\(\s*([0-9.]+)\|.*Freed \d+ "pactl")");
        std::vector<double> ends;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(raw));
            if (m.hasMatch()) ends.push_back(m.captured(1).toDouble());
        }
        return ends;
    }
    // Ends the server at once, without a word to its clients.
    void kill() {
        if (daemon_.state() == QProcess::NotRunning) return;
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }

    bool usable() const { return usable_; }
    QString why() const { return why_; }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString socket_;
    QString log_;
    QString why_;
    bool usable_ = false;
};

SoundServer* const server = static_cast<SoundServer*>(::testing::AddGlobalTestEnvironment(new SoundServer));

// PipeWire's pulse server, as on a desktop that runs PipeWire: the daemon, its session manager
// (WirePlumber, which links each new stream to a sink, on a session bus of its own) and the pulse
// server, in folders of their own, with a null sink. Named to the player through PULSE_SERVER for
// as long as it lives, in place of the PulseAudio of the other tests.
class PipeWire {
public:
    enum Service { Daemon, SessionManager, PulseServer };

    PipeWire() {
        for (const char* program :
             {"dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse", "pactl", "parec"})
            if (QStandardPaths::findExecutable(program).isEmpty()) {
                missing_ = QString(program) + " is not installed";
                return;
            }
        const QString home = dir_.filePath("home"), runtime = dir_.filePath("run");
        for (const QString& folder :
             {home + "/config/pipewire/pipewire.conf.d", runtime, dir_.filePath("tmp")})
            QDir().mkpath(folder);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(home + "/config/pipewire/pipewire.conf.d/sink.conf",
                  "context.objects = [ { factory = adapter args = { factory.name = support.null-audio-sink "
                  "node.name = quorvena media.class = Audio/Sink object.linger = true "
                  "audio.position = [ FL FR ] } } ]\n");
        QProcessEnvironment env = ownServerEnvironment(home, runtime);
        env.insert("XDG_STATE_HOME", home + "/state");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("TMPDIR", dir_.filePath("tmp"));
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime + "/bus");
        const std::pair<const char*, QStringList> programs[] = {
            {"dbus-daemon",
             {"--session", "--nofork", "--nopidfile", "--address=unix:path=" + runtime + "/bus"}},
            {"pipewire", {}},
            {"wireplumber", {}},
            {"pipewire-pulse", {}}};
        const QString waitFor[] = {runtime + "/bus", runtime + "/pipewire-0", {}, runtime + "/pulse/native"};
        for (int i = 0; i < 4; ++i) {
            QProcess& p = parts_[i];
            p.setProcessEnvironment(env);
            p.setChildProcessModifier(dieWithParent);
            p.setStandardOutputFile(QProcess::nullDevice());
            p.setStandardErrorFile(dir_.filePath(QString(programs[i].first) + ".log"));
            p.start(QStandardPaths::findExecutable(programs[i].first), programs[i].second);
            if (!p.waitForStarted(10000)) {
                why_ = QString(programs[i].first) + " did not start: " + p.errorString();
                return;
            }
            if (!waitFor[i].isEmpty() &&
                !QTest::qWaitFor([&] { return QFileInfo::exists(waitFor[i]); }, 20000)) {
                why_ = QString(programs[i].first) + " made no socket";
                return;
            }
        }
        previous_ = qgetenv("PULSE_SERVER");
        named_ = true;
        qputenv("PULSE_SERVER", ("unix:" + runtime + "/pulse/native").toLocal8Bit());
        if (!QTest::qWaitFor([] { return sinkListed(); }, 20000)) why_ = "pipewire-pulse shows no sink";
    }
    ~PipeWire() {
        if (named_ && previous_.isNull())
            qunsetenv("PULSE_SERVER");
        else if (named_)
            qputenv("PULSE_SERVER", previous_);
        for (int i = 3; i >= 0; --i) {
            if (parts_[i].state() == QProcess::NotRunning) continue;
            ::kill(pid_t(parts_[i].processId()), SIGCONT);
            parts_[i].kill();
            parts_[i].waitForFinished(5000);
        }
    }

    // Why it cannot be tried here (a program missing), or empty.
    QString missing() const { return missing_; }
    // Why it did not come up, or empty.
    QString why() const { return why_; }

    void pause(Service part) { ::kill(pid_t(process(part).processId()), SIGSTOP); }
    void resume(Service part) { ::kill(pid_t(process(part).processId()), SIGCONT); }

private:
    QProcess& process(Service part) { return parts_[part + 1]; }
    static bool sinkListed() {
        QProcess info;
        info.start("pactl", {"list", "short", "sinks"});
        return info.waitForFinished(5000) && info.exitCode() == 0 &&
               info.readAllStandardOutput().contains("quorvena");
    }

    QTemporaryDir dir_;
    QProcess parts_[4];    // the session bus, then each service
    QByteArray previous_;  // PULSE_SERVER before it was named, null when unset
    bool named_ = false;
    QString missing_, why_;
};

// Records the null sink's monitor, mono 16-bit, into a file.
class Recording {
public:
    explicit Recording(const QString& path) : path_(path) {
        rec_.setChildProcessModifier(dieWithParent);
        rec_.setStandardOutputFile(path_);
        rec_.start("parec", {"--device=quorvena.monitor", "--format=s16le", "--rate=44100", "--channels=1",
                             "--latency-msec=20", "--raw"});
        EXPECT_TRUE(rec_.waitForStarted(10000));
        // Running once bytes arrive: the null sink's monitor delivers silence all the time.
        for (int i = 0; i < 300 && QFileInfo(path_).size() < 4096; ++i) QTest::qWait(50);
        EXPECT_GE(QFileInfo(path_).size(), 4096) << "the recorder got nothing from the monitor";
    }
    ~Recording() { stop(); }

    // Lets the last sound run out, then stops and returns the samples.
    std::vector<qint16> stop() {
        if (rec_.state() != QProcess::NotRunning) {
            QTest::qWait(1500);
            rec_.terminate();
            if (!rec_.waitForFinished(5000)) rec_.kill();
            rec_.waitForFinished(5000);
        }
        QFile f(path_);
        std::vector<qint16> samples;
        if (!f.open(QIODevice::ReadOnly)) return samples;
        const QByteArray raw = f.readAll();
        samples.resize(size_t(raw.size() / 2));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = qFromLittleEndian<qint16>(raw.constData() + 2 * i);
        return samples;
    }

private:
    QString path_;
    QProcess rec_;
};

// ---- reading the recording ----

struct Tone {
    QString name;
    double hz;
};

struct Heard {
    QString name;
    double fromMs, toMs;
};

// Where each tone sounds: Goertzel on Hann windows of 1024 samples every 10 ms. A tone counts
// from 40 ms on, and short gaps (a dropout under load) do not split it.
std::vector<Heard> listen(const std::vector<qint16>& samples, const std::vector<Tone>& tones) {
    constexpr int n = 1024, hop = kRate / 100, minRun = 4, maxGap = 3;
    std::vector<double> window(n);
    double windowSum = 0;
    for (int i = 0; i < n; ++i) windowSum += window[size_t(i)] = 0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1));
    const int frames = samples.size() < size_t(n) ? 0 : int((samples.size() - n) / hop) + 1;

    std::vector<Heard> heard;
    for (const Tone& tone : tones) {
        const double coeff = 2 * std::cos(2 * M_PI * tone.hz / kRate);
        std::vector<bool> on(static_cast<size_t>(frames));
        for (int f = 0; f < frames; ++f) {
            double s1 = 0, s2 = 0;
            for (int i = 0; i < n; ++i) {
                const double s0 =
                    samples[size_t(f * hop + i)] / 32768.0 * window[size_t(i)] + coeff * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            const double amplitude =
                2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2)) / windowSum;
            on[size_t(f)] = amplitude > 0.06;  // the files play at 0.3 of full scale
        }
        int start = -1, last = -1;
        auto close = [&] {
            if (start >= 0 && last - start + 1 >= minRun)
                heard.push_back({tone.name, start * 10.0, (last + 1) * 10.0 + 1000.0 * n / kRate});
            start = -1;
        };
        for (int f = 0; f < frames; ++f) {
            if (!on[size_t(f)]) continue;
            if (start >= 0 && f - last > maxGap + 1) close();
            if (start < 0) start = f;
            last = f;
        }
        close();
    }
    std::sort(heard.begin(), heard.end(), [](const Heard& a, const Heard& b) { return a.fromMs < b.fromMs; });
    return heard;
}

QStringList names(const std::vector<Heard>& heard) {
    QStringList out;
    for (const Heard& h : heard) out << h.name;
    return out;
}

// The n-th stretch of a tone, or null.
const Heard* stretch(const std::vector<Heard>& heard, const QString& name, int occurrence = 0) {
    for (const Heard& h : heard)
        if (h.name == name && occurrence-- == 0) return &h;
    return nullptr;
}

// Ends the program when the UI thread stays stuck (a sound request that never returns): a
// failure with a reason instead of a hung test. The limit is far above any normal run.
class HangGuard {
public:
    explicit HangGuard(const char* what, std::chrono::seconds limit = std::chrono::seconds(120)) {
        thread_ = std::thread([this, what, limit] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
                std::fprintf(stderr, "FAILED: the UI thread is stuck: %s\n", what);
                std::fflush(stderr);
                std::_Exit(1);
            }
        });
    }
    ~HangGuard() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread thread_;
};

const Tone kDefault{"default", qv::kDefaultSoundHz};

class RealSound : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server->usable()) GTEST_SKIP() << "no sound server: " << server->why().toStdString();
    }
    QString recordingPath() const { return QDir::current().filePath("monitor.raw"); }
};

// The draw with "Som" ticked and the real player.
struct SoundDraw : drawtest::Draw {
    qv::PulseSoundPlayer player;
    SoundDraw() {
        MainForm->state.services.sound = &player;
        open();
        panel->CheckSom->setChecked(true);
    }
    // Marks a ball, which must turn red at once, then lets its sound play a while.
    void mark(int b, int playMs = 700) {
        ball(b);
        EXPECT_EQ(panel->P[size_t(b)]->palette().color(QPalette::WindowText), QColor(255, 0, 0))
            << "ball " << b;
        QTest::qWait(playMs);
    }
};

// Ball b's own tone file, a pitch of its own for balls 1 to 7.
Tone ballTone(int b) {
    static const double pitches[] = {500, 650, 800, 950, 1400, 1550, 1700};
    return {QString("sp%1").arg(b, 2, 10, QChar('0')), pitches[b - 1]};
}

// Marks the balls while the monitor is recorded; which tones sounded, in order.
QStringList markHeard(SoundDraw& d, int from, int to, const QString& recording) {
    std::vector<Tone> tones{kDefault};
    for (int b = from; b <= to; ++b) tones.push_back(ballTone(b));
    Recording rec(recording);
    for (int b = from; b <= to; ++b) d.mark(b);
    return names(listen(rec.stop(), tones));
}

// The lines the program writes on the standard error meanwhile.
class StandardError {
public:
    explicit StandardError(const QString& path) : path_(path) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StandardError() { stop(); }
    QStringList stop() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
        return said();
    }
    // What was written so far.
    QStringList said() const {
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    QString path_;
    int saved_ = -1;
};

// The sockets the process holds open.
std::set<QByteArray> openSockets() {
    std::set<QByteArray> out;
    for (const QString& fd : QDir("/proc/self/fd").entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char link[256];
        const ssize_t n = ::readlink(QFile::encodeName("/proc/self/fd/" + fd).constData(), link, sizeof link);
        if (n > 0 && QByteArray(link, qsizetype(n)).startsWith("socket:"))
            out.insert(QByteArray(link, qsizetype(n)));
    }
    return out;
}

// The processor time, in clock ticks, that the thread of that name has used; -1 when there is none.
qint64 threadCpuTicks(const QByteArray& name) {
    for (const QString& tid : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + tid + "/comm"), stat("/proc/self/task/" + tid + "/stat");
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name) continue;
        if (!stat.open(QIODevice::ReadOnly)) return -1;
        // After the name in parentheses: state is the first field, utime and stime the 12th and 13th.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
    }
    return -1;
}

// Threads other than the windows' that moved the program to another working folder.
std::atomic<int> chdirsOffTheMainThread{0};

}  // namespace

// Seen here for every caller in the process, then done as ever.
extern "C" int chdir(const char* path) {
    if (::gettid() != ::getpid()) ++chdirsOffTheMainThread;
    return int(::syscall(SYS_chdir, path));
}

TEST_F(RealSound, BallSoundsSoundInTheOrderOfTheBallsEachCuttingTheOneBefore) {
    HangGuard guard("marking balls with sounds");
    SoundDraw d;
    writeFile("sp01.wav", toneWav({{600, 4000}}));
    writeFile("sp02.wav", toneWav({{800, 300}}));
    writeHugeTone("sp03.wav", 1000, 1200);  // about 100 MB
    writeFile("sompedra.wav", toneWav({{1400, 250}}));
    writeFile("sp07.wav", toneWav({{1800, 300}}));
    Recording rec(recordingPath());

    d.mark(1);
    d.mark(2);
    d.mark(3);
    d.mark(4);  // no sound of its own: "sompedra.wav", the same file three times running
    d.mark(5);
    d.mark(6);
    d.mark(7);
    const auto heard =
        listen(rec.stop(),
               {{"sp01", 600}, {"sp02", 800}, {"sp03", 1000}, {"sompedra", 1400}, {"sp07", 1800}, kDefault});

    EXPECT_EQ(names(heard),
              QStringList({"sp01", "sp02", "sp03", "sompedra", "sompedra", "sompedra", "sp07"}));
    // A long sound stops when the next ball's starts.
    const Heard *first = stretch(heard, "sp01"), *second = stretch(heard, "sp02");
    const Heard *huge = stretch(heard, "sp03"), *fallback = stretch(heard, "sompedra");
    ASSERT_TRUE(first && second && huge && fallback);
    EXPECT_LT(first->toMs, second->fromMs + 250) << "sp01.wav went on under sp02.wav";
    EXPECT_LT(huge->toMs, fallback->fromMs + 250) << "sp03.wav went on under sompedra.wav";
}

TEST_F(RealSound, TheSpinSoundStartsAgainAtEachOfTheFiveDigitsOfEverySpin) {
    HangGuard guard("spinning");
    qvtest::System sys;
    qv::PulseSoundPlayer player;
    qv::SystemClock clock;
    qv::MtRandom random;
    MainForm->state.services.sound = &player;
    MainForm->state.services.clock = &clock;
    MainForm->state.services.random = &random;
    for (int n = 1; n <= 5; ++n) {
        qv::Table& vali = sys.tables().TableVali;
        vali.insert();
        vali.setValue("Numero", 100 * n);
        ASSERT_TRUE(vali.post().ok);
    }
    // A start marker, then a body longer than a digit's turn: every start must sound the marker.
    writeFile("cem.wav", toneWav({{2000, 150}, {700, 1500}}));
    MainForm->MenuPremios->trigger();
    Recording rec(recordingPath());

    for (int spin = 0; spin < 3; ++spin) {
        qvtest::click(MainForm, "ButtonGS");
        QTest::qWait(1500);
    }
    EXPECT_EQ(sys.tables().TableRod.recordCount(), 3);
    const auto heard = listen(rec.stop(), {{"start", 2000}, {"body", 700}});

    QStringList starts = names(heard).filter("start");
    EXPECT_EQ(starts.size(), 15) << names(heard).join(' ').toStdString();
    // The body never outlasts the next start: each start cut the sound before.
    for (size_t i = 0; i + 1 < heard.size(); ++i)
        if (heard[i].name == "body" && heard[i + 1].name == "start") {
            EXPECT_LT(heard[i].toMs, heard[i + 1].fromMs + 250) << "at " << heard[i + 1].fromMs << " ms";
        }
}

TEST_F(RealSound, SoundComesBackWhenTheServerDoesAndIsLostWithOneLineOnTheStandardError) {
    HangGuard guard("marking balls while the sound server is gone");
    SoundDraw d;
    for (int b = 1; b <= 7; ++b) writeFile(ballTone(b).name + ".wav", toneWav({{ballTone(b).hz, 300}}));
    EXPECT_EQ(markHeard(d, 1, 1, "before.raw"), QStringList({"sp01"}));

    // Gone for longer than a restart takes: the draw goes on, silent, with one line at most.
    StandardError err("stderr.txt");
    server->kill();
    d.mark(2);
    QTest::qWait(5000);
    const QStringList said = err.stop();
    EXPECT_EQ(said.size(), 1) << said.join('\n').toStdString();
    ASSERT_TRUE(server->start()) << server->why().toStdString();

    EXPECT_EQ(markHeard(d, 3, 7, "after.raw"), QStringList({"sp03", "sp04", "sp05", "sp06", "sp07"}));
    EXPECT_EQ(d.panel->LabelSorteadas->text(), "7");
}

TEST_F(RealSound, ALossToldWhereNobodyReadsAnyMoreDoesNotEndTheProgram) {
    HangGuard guard("losing the sound server with a broken standard error");
    qvtest::WorkFolder folder;
    writeFile("sp01.wav", toneWav({{600, 3000}}));
    qv::PulseSoundPlayer player;
    player.play("sp01.wav");
    ASSERT_TRUE(QTest::qWaitFor([] { return server->streams() == 1; }, 10000));
    // The standard error a pipe whose reader has gone: a line written there raises SIGPIPE,
    // which would end this whole test program.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(ends[1], 2);
    ::close(ends[1]);
    ::close(ends[0]);
    server->kill();
    QTest::qWait(1000);
    player.play("sp01.wav");
    QTest::qWait(500);
    ::dup2(saved, 2);
    ::close(saved);
    ASSERT_TRUE(server->start()) << server->why().toStdString();
    player.play("sp01.wav");
    EXPECT_TRUE(QTest::qWaitFor([] { return server->streams() == 1; }, 10000)) << "no sound after the loss";
}

TEST_F(RealSound, AServerThatStallsKeepsOneStreamAtMostAndPlaysNothingStaleWhenItResumes) {
    HangGuard guard("marking balls while the sound server does not answer");
    SoundDraw d;
    for (int b = 1; b <= 7; ++b) writeFile(ballTone(b).name + ".wav", toneWav({{ballTone(b).hz, 300}}));
    std::vector<Tone> tones{kDefault};
    for (int b = 1; b <= 7; ++b) tones.push_back(ballTone(b));
    Recording rec(recordingPath());
    d.mark(1);
    EXPECT_EQ(server->streams(), 0) << "a sound that played out leaves nothing";

    // Balls drawn while the server does not answer: each one's sound is given up for the next.
    server->pause();
    for (int b = 2; b <= 5; ++b) d.mark(b, 1200);
    server->resume();
    QTest::qWait(1500);
    EXPECT_EQ(server->streams(), 0) << "streams left on the server by the balls of the stall";

    // A stall shorter than that: the sound is heard once the server answers.
    server->pause();
    d.mark(6, 200);
    server->resume();
    QTest::qWait(700);
    d.mark(7);
    EXPECT_EQ(names(listen(rec.stop(), tones)), QStringList({"sp01", "sp06", "sp07"}));
    EXPECT_EQ(server->streams(), 0);
}

// Stopped once the stream is made, before the idle sink begins it: the player's question of where
// the stream stands goes unanswered, and the sound is dropped rather than begun late when the
// server wakes. Nobody records the sink: it must stay idle for the stream to wait on it.
TEST_F(RealSound, AServerThatStopsBeforeASoundBeginsDoesNotPlayItWhenItWakes) {
    HangGuard guard("marking a ball while the sound server stops before playing it");
    SoundDraw d;
    writeFile("sp01.wav", toneWav({{ballTone(1).hz, 3000}}));
    const size_t before = server->streamLives().size();
    QElapsedTimer sinceBall;
    sinceBall.start();
    d.mark(1, 0);
    ASSERT_TRUE(QTest::qWaitFor([] { return server->streams() == 1; }, 5000));
    server->pause();
    QTest::qWait(1800);
    server->resume();
    const double stoppedUntil = sinceBall.elapsed() / 1000.0;
    QTest::qWait(4000);

    const auto lives = server->streamLives();
    ASSERT_EQ(lives.size(), before + 1);
    // Freed as the server wakes (what it held may sound for a moment); played, it lives on 3 s.
    EXPECT_LT(lives.back().seconds(), stoppedUntil + 0.25)
        << "the sound went on after the server woke " << stoppedUntil << " s after the ball";
    EXPECT_EQ(server->streams(), 0);
}

TEST_F(RealSound, AStallLongerThanTheClientLibraryWaitsLeavesNoStreamBehind) {
    HangGuard guard("marking balls while the sound server does not answer for long");
    SoundDraw d;
    for (int b = 1; b <= 4; ++b) writeFile(ballTone(b).name + ".wav", toneWav({{ballTone(b).hz, 300}}));
    d.mark(1);

    // libpulse waits 30 s for the server's answers, then fails what it waited for: a stream the
    // server makes all the same once it answers again.
    server->pause();
    d.mark(2, 2000);  // its stream was asked for when the server stopped answering
    d.mark(3, 31000);
    server->resume();
    QTest::qWait(1500);
    EXPECT_EQ(server->streams(), 0) << "streams left on the server by the balls of the stall";

    EXPECT_EQ(markHeard(d, 4, 4, "after.raw"), QStringList({"sp04"}));
    EXPECT_EQ(server->streams(), 0);
}

TEST_F(RealSound, TheRestOfASoundCutByAStallIsNotHeardWhenTheServerResumes) {
    HangGuard guard("playing a sound while the sound server stalls");
    SoundDraw d;
    writeFile("sp01.wav", toneWav({{ballTone(1).hz, 8000}}));
    writeFile("sp02.wav", toneWav({{ballTone(2).hz, 300}}));
    Recording rec(recordingPath());
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    d.mark(1, 0);
    ASSERT_TRUE(QTest::qWaitFor([] { return server->streams() == 1; }, 10000));
    QTest::qWait(300);
    server->pause();
    const qint64 beforeStall = sinceAsked.elapsed();  // at most this much could be heard before it
    QTest::qWait(3000);
    server->resume();
    QTest::qWait(3000);
    d.mark(2);
    const auto heard = listen(rec.stop(), {ballTone(1), ballTone(2), kDefault});

    EXPECT_EQ(names(heard), QStringList({"sp01", "sp02"}));
    // The recording holds nothing of the stall itself: the rest would follow at once. What the
    // server held when it stopped (under a second) may still sound as it catches up on waking.
    double sp01Ms = 0;
    for (const Heard& h : heard)
        if (h.name == "sp01") sp01Ms += h.toMs - h.fromMs;
    EXPECT_LT(sp01Ms, beforeStall + 1500)
        << "the rest of sp01.wav was heard after the resume; the stall came " << beforeStall << " ms in";
}

TEST_F(RealSound, BallsMarkedQuicklyDuringAStallLeaveNoStreamBehind) {
    HangGuard guard("marking balls quickly while the sound server does not answer");
    SoundDraw d;
    for (int b = 1; b <= 7; ++b) writeFile(ballTone(b).name + ".wav", toneWav({{ballTone(b).hz, 300}}));
    d.mark(1);

    // Several balls within the time the server is given to answer for one stream.
    server->pause();
    for (int b = 2; b <= 12; ++b) d.mark(b, 300);
    server->resume();
    EXPECT_TRUE(QTest::qWaitFor([] { return server->streams() == 0; }, 6000))
        << server->streams() << " streams left on the server by the balls of the stall";
}

TEST_F(RealSound, AStallPastTheBoundMidSoundGivesTheServerUpAndLeavesThePlayerIdle) {
    HangGuard guard("playing a sound while the sound server stalls for long");
    qvtest::WorkFolder folder;
    writeFile("sp01.wav", toneWav({{600, 8000}}));
    const std::set<QByteArray> before = openSockets();
    qv::PulseSoundPlayer player;
    player.play("sp01.wav");
    ASSERT_TRUE(QTest::qWaitFor([] { return server->streams() == 1; }, 10000));
    QTest::qWait(1000);
    std::vector<QByteArray> connection;
    for (const QByteArray& socket : openSockets())
        if (!before.count(socket)) connection.push_back(socket);
    ASSERT_EQ(connection.size(), 1u) << "the player's connection to the server";

    server->pause();
    // Given up while the server still does not answer: nothing of it is left to play when it wakes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !openSockets().count(connection[0]); }, 4000))
        << "the player still holds its connection to a server that stopped answering";
    const qint64 idleFrom = threadCpuTicks("quorvena-sound");
    ASSERT_GE(idleFrom, 0) << "no sound thread";
    QTest::qWait(2000);
    server->resume();
    QTest::qWait(1000);
    EXPECT_EQ(server->streams(), 0);
    // Nothing is owed any more: the thread sleeps until the next sound.
    EXPECT_LE(threadCpuTicks("quorvena-sound") - idleFrom, 5) << "the sound thread went on running";
}

// Nobody records the sink in these: a recorder keeps it running, and the idle sink is what is tried.
// The server's log tells how long each stream of the program lived: at least its sound's length
// when the sound played whole.
TEST_F(RealSound, OnAnIdleOutputEveryBallsSoundPlaysWhole) {
    HangGuard guard("marking balls on an idle sound output");
    SoundDraw d;
    for (int b = 1; b <= 5; ++b) writeFile(ballTone(b).name + ".wav", toneWav({{ballTone(b).hz, 3000}}));
    const size_t before = server->streamLives().size();
    for (int b = 1; b <= 5; ++b) d.mark(b, 5000);
    QTest::qWait(2000);

    const auto lives = server->streamLives();
    ASSERT_EQ(lives.size(), before + 5);
    for (size_t i = before; i < lives.size(); ++i)
        EXPECT_GE(lives[i].seconds(), 3.0) << "ball " << i - before + 1 << "'s sound was cut";
}

TEST_F(RealSound, TheFirstBallAfterTheServerRestartsPlaysWhole) {
    HangGuard guard("marking a ball as the sound server comes back");
    SoundDraw d;
    for (int b = 1; b <= 3; ++b) writeFile(ballTone(b).name + ".wav", toneWav({{ballTone(b).hz, 3000}}));
    d.mark(1, 3500);
    StandardError err("stderr.txt");  // the loss's line
    for (const int afterMs : {0, 1000}) {
        SCOPED_TRACE(QString("a ball %1 ms after the server is back").arg(afterMs).toStdString());
        server->kill();
        ASSERT_TRUE(server->start()) << server->why().toStdString();
        QTest::qWait(afterMs);
        d.mark(afterMs ? 3 : 2, 6000);
        const auto lives = server->streamLives();
        ASSERT_EQ(lives.size(), 1u);
        EXPECT_GE(lives[0].seconds(), 3.0) << "the sound was cut";
    }
}

// A sink that takes a while to wake (a suspended output): a sound it starts late is heard whole;
// one it cannot start soon enough is dropped before any of it is heard, never cut; one it starts
// just before the bound is either, never a fragment.
TEST_F(RealSound, ASinkThatWakesLateGetsTheWholeSoundOrNoneOfIt) {
    HangGuard guard("marking balls while the sound output sleeps");
    SoundDraw d;
    for (int b = 1; b <= 3; ++b) writeFile(ballTone(b).name + ".wav", toneWav({{ballTone(b).hz, 3000}}));
    enum Gets { Whole, Nothing, WholeOrNothing };
    struct Case {
        int asleepMs;
        Gets gets;
    };
    int b = 0;
    for (const Case c : {Case{1500, Whole}, Case{2300, WholeOrNothing}, Case{4000, Nothing}}) {
        SCOPED_TRACE(QString("the sink sleeps %1 ms").arg(c.asleepMs).toStdString());
        const size_t before = server->streamLives().size();
        server->suspendSink(true);
        d.mark(++b, c.asleepMs);
        const size_t pactlRuns = server->pactlEnds().size();
        server->suspendSink(false);
        QTest::qWait(5000);
        const auto lives = server->streamLives();
        ASSERT_EQ(lives.size(), before + 1);
        const auto ends = server->pactlEnds();
        ASSERT_GT(ends.size(), pactlRuns);
        const double woke = ends[pactlRuns];  // by the end of the run that woke the sink
        // Whole: it lived its length once the sink woke; nothing: it was gone before the sink woke.
        const bool whole = lives.back().freed >= woke + 3.0 - 0.2, nothing = lives.back().freed < woke;
        const QString life = QString("the stream lived %1 s, the sink woke %2 s after it was made")
                                 .arg(lives.back().seconds())
                                 .arg(woke - lives.back().made);
        if (c.gets == Whole)
            EXPECT_TRUE(whole) << "the sound was cut: " << life.toStdString();
        else if (c.gets == Nothing)
            EXPECT_TRUE(nothing) << "the sink woke while it held the sound: " << life.toStdString();
        else
            EXPECT_TRUE(whole || nothing) << "a fragment of the sound was heard: " << life.toStdString();
        EXPECT_EQ(server->streams(), 0);
    }
}

// On PipeWire the pulse server makes a stream only once its session manager has linked it to a
// sink: a session manager that is slow to link (busy, just restarted) leaves the stream being made
// while the server answers everything else. Its sound is waited for as on a sink slow to start:
// whole when it can begin within 2.5 s of the ball, else not at all; a pulse server that answers
// nothing for a second has the sound dropped, as any server.
TEST(PipeWireSound, AStreamLinkedLateIsWaitedForAndAServerThatDoesNotAnswerIsNot) {
    PipeWire pw;
    if (!pw.missing().isEmpty()) GTEST_SKIP() << pw.missing().toStdString();
    ASSERT_TRUE(pw.why().isEmpty()) << pw.why().toStdString();
    HangGuard guard("marking balls on PipeWire while its session manager or pulse server is stopped");
    SoundDraw d;
    struct Case {
        std::optional<PipeWire::Service> stopped;
        int forMs;
        bool twoBalls;  // a first one half a second before, cut while its stream is being made
        bool heard;     // the last ball's sound, whole
    };
    // Each stop while the connection is up, as in a draw under way: a ball with nothing stopped
    // makes it (again, after one given up).
    const Case cases[] = {{{}, 0, false, true},
                          {PipeWire::SessionManager, 1500, false, true},
                          {PipeWire::SessionManager, 1500, true, true},
                          {PipeWire::SessionManager, 4000, false, false},
                          {{}, 0, false, true},
                          {PipeWire::PulseServer, 1500, false, false}};
    std::vector<Tone> tones{kDefault};
    QStringList expected;
    int balls = 0;
    for (const Case& c : cases) {
        balls += c.twoBalls ? 2 : 1;
        if (c.heard) expected << ballTone(balls).name;
    }
    for (int b = 1; b <= balls; ++b) {
        writeFile(ballTone(b).name + ".wav", toneWav({{ballTone(b).hz, 3000}}));
        tones.push_back(ballTone(b));
    }
    // Linked before anything stops: the sink runs, so what is tried is the link alone.
    Recording rec(QDir::current().filePath("monitor.raw"));
    int b = 0;
    for (const Case& c : cases) {
        if (c.stopped) pw.pause(*c.stopped);
        if (c.twoBalls) d.mark(++b, 500);
        d.mark(++b, c.forMs - (c.twoBalls ? 500 : 0));
        if (c.stopped) pw.resume(*c.stopped);
        QTest::qWait(4000);
        EXPECT_EQ(server->streams(), 0) << "ball " << b << "'s stream was left on the server";
    }
    // A dropout on a loaded machine splits a tone: what counts is which were heard, and how much.
    QStringList order;
    std::map<QString, double> heardMs;
    for (const Heard& h : listen(rec.stop(), tones)) {
        if (order.isEmpty() || order.last() != h.name) order << h.name;
        heardMs[h.name] += h.toMs - h.fromMs;
    }
    EXPECT_EQ(order, expected);
    for (const auto& [name, ms] : heardMs) EXPECT_GE(ms, 2500) << name.toStdString() << " was cut";
}

TEST_F(RealSound, ThePlayersThreadLeavesTheWorkingFolderAlone) {
    HangGuard guard("playing from a working folder made again");
    qvtest::WorkFolder folder;
    const QString path = QDir::currentPath();
    qv::PulseSoundPlayer player;
    // Removed and made again: the next file looked for moves the program back into it.
    ASSERT_TRUE(QDir(path).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(path));
    writeFile(path + "/sp01.wav", toneWav({{600, 2000}}));
    chdirsOffTheMainThread = 0;
    player.play("sp01.wav");
    EXPECT_TRUE(QTest::qWaitFor([] { return server->streams() == 1; }, 5000)) << "the sound was not found";
    EXPECT_EQ(chdirsOffTheMainThread, 0) << "the player's thread moved the program";
}

TEST_F(RealSound, LeavingDoesNotWaitOnAServerThatIsGoneOrDoesNotAnswer) {
    qvtest::WorkFolder folder;
    writeFile("sp01.wav", toneWav({{600, 2000}}));
    for (const bool gone : {true, false}) {
        SCOPED_TRACE(gone ? "the server is gone" : "the server does not answer");
        auto player = std::make_unique<qv::PulseSoundPlayer>();
        player->play("sp01.wav");
        QTest::qWait(300);
        if (gone) {
            // Once the player knows: the sound asked for next makes it try again.
            StandardError err("stderr.txt");
            server->kill();
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return err.said().join('\n').contains("sem servidor de som"); }, 10000))
                << "the loss was not told: " << err.said().join('\n').toStdString();
        } else {
            // A stream the server is making, then, once the player has given up waiting on it, a
            // connection the server is making.
            server->pause();
            player->play("sp01.wav");
            QTest::qWait(1500);
        }
        player->play("sp01.wav");
        QTest::qWait(1500);
        {
            HangGuard guard(
                gone ? "leaving without a sound server" : "leaving while the sound server is stopped",
                std::chrono::seconds(10));
            player.reset();
        }
        if (gone)
            ASSERT_TRUE(server->start()) << server->why().toStdString();
        else
            server->resume();
    }
}

TEST_F(RealSound, ASoundFileSwappedForAFifoDoesNotHoldThePlayer) {
    HangGuard guard("asking for a sound file that a FIFO takes the place of");
    qvtest::WorkFolder folder;
    writeFile("sp01.wav", toneWav({{600, 300}}));
    ASSERT_EQ(::mkfifo("swap", 0600), 0);
    if (::renameat2(AT_FDCWD, "sp01.wav", AT_FDCWD, "swap", RENAME_EXCHANGE) != 0)
        GTEST_SKIP() << "the temporary folder cannot swap two names: " << std::strerror(errno);
    qv::PulseSoundPlayer player;
    // The name is a regular file and a FIFO by turns while the sound is asked for again and again:
    // some requests find a regular file when they look and the FIFO when they open it.
    std::atomic<bool> swapping{true};
    std::thread swapper([&] {
        while (swapping) ::renameat2(AT_FDCWD, "sp01.wav", AT_FDCWD, "swap", RENAME_EXCHANGE);
    });
    for (int i = 0; i < 2000; ++i) {
        player.play("sp01.wav");
        QThread::usleep(500);
    }
    swapping = false;
    swapper.join();
    QTest::qWait(500);

    // A reader waiting on the FIFO lets a writer open it without waiting (and is let go by it).
    struct stat st;
    const char* fifo = ::lstat("swap", &st) == 0 && S_ISFIFO(st.st_mode) ? "swap" : "sp01.wav";
    const int writer = ::open(fifo, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
    EXPECT_LT(writer, 0) << "the player's thread was waiting on the FIFO";
}

TEST_F(RealSound, AFifoAFolderOrADeviceAtABallsSoundNameGivesTheMissingSoundsOne) {
    HangGuard guard("marking balls whose sound names are not regular files");
    SoundDraw d;
    ASSERT_EQ(::mkfifo("sp01.wav", 0600), 0);
    ASSERT_TRUE(QDir().mkdir("sp02.wav"));
    ASSERT_EQ(::symlink("/dev/zero", "sp03.wav"), 0);
    writeFile("sp04.wav", toneWav({{ballTone(4).hz, 300}}));
    ASSERT_EQ(::symlink("sp04.wav", "sp05.wav"), 0);  // a link to a regular file is that file
    writeFile("sompedra.wav", toneWav({{ballTone(6).hz, 300}}));
    std::vector<Tone> tones{ballTone(4), {"sompedra", ballTone(6).hz}, kDefault};
    Recording rec(recordingPath());
    for (int b = 1; b <= 5; ++b) d.mark(b);
    // At the missing sound's own name, the program's tone.
    QFile::remove("sompedra.wav");
    ASSERT_EQ(::mkfifo("sompedra.wav", 0600), 0);
    d.mark(6);

    EXPECT_EQ(names(listen(rec.stop(), tones)),
              QStringList({"sompedra", "sompedra", "sompedra", "sp04", "sp04", "default"}));
}

TEST_F(RealSound, SoundStartsWhenTheServerAppearsAfterTheProgram) {
    HangGuard guard("marking balls before there is a sound server");
    server->kill();
    SoundDraw d;
    for (int b = 1; b <= 7; ++b) writeFile(ballTone(b).name + ".wav", toneWav({{ballTone(b).hz, 300}}));
    d.mark(1);
    d.mark(2);
    ASSERT_TRUE(server->start()) << server->why().toStdString();

    EXPECT_EQ(markHeard(d, 3, 7, "after.raw"), QStringList({"sp03", "sp04", "sp05", "sp06", "sp07"}));
}

TEST_F(RealSound, ACutShortFileGivesTheDefaultSoundAndDoesNotHoldTheNextBall) {
    HangGuard guard("marking a ball after one whose sound file is cut short");
    SoundDraw d;
    const QByteArray tone = pcm16({{1500, 600}});
    writeFile("sp01.wav", toneWav({{600, 300}}));
    writeFile("sp02.wav",
              riff(fmtChunk(1, 1, 16), tone.left(tone.size() - 2), tone.size()));  // 2 bytes short
    writeFile("sp03.wav", toneWav({{800, 300}}));
    writeFile("sp04.wav", riff(fmtChunk(1, 1, 16), {}, tone.size()));  // a bare header
    writeFile("sp05.wav", toneWav({{1000, 300}}));
    writeFile("sp06.wav", riff(fmtChunk(1, 1, 16), tone).left(30));  // cut inside the header
    writeFile("sp07.wav", toneWav({{1800, 300}}));
    Recording rec(recordingPath());

    for (int b = 1; b <= 7; ++b) d.mark(b);
    d.mark(8);  // neither its own sound nor "sompedra.wav"
    const auto heard =
        listen(rec.stop(),
               {{"sp01", 600}, {"sp03", 800}, {"sp05", 1000}, {"sp07", 1800}, {"cut short", 1500}, kDefault});

    EXPECT_EQ(names(heard),
              QStringList({"sp01", "default", "sp03", "default", "sp05", "default", "sp07", "default"}));
    EXPECT_EQ(d.panel->LabelSorteadas->text(), "8");
}

TEST_F(RealSound, FilesThePlayerCannotDecodeGiveTheDefaultSound) {
    HangGuard guard("playing files that cannot be decoded");
    qvtest::WorkFolder folder;
    qv::PulseSoundPlayer player;
    const QByteArray floats = [] {
        QByteArray out;
        for (int i = 0; i < kRate / 2; ++i) {
            const float v = float(0.3 * std::sin(2 * M_PI * 2400 * i / kRate));
            char b[4];
            qToLittleEndian<float>(v, b);
            out.append(b, 4);
        }
        return out;
    }();
    const QByteArray pcmGuid = QByteArray::fromHex("0100000000001000800000aa00389b71");
    const std::vector<std::pair<QString, QByteArray>> files = {
        {"float32.wav", riff(fmtChunk(3, 1, 32), floats)},
        {"extensible24.wav", riff(fmtChunk(0xFFFE, 1, 24) + le16(22) + le16(24) + le32(4) + pcmGuid,
                                  floats.left(floats.size() / 4 * 3))},
        {"alaw.wav", riff(fmtChunk(6, 1, 8), floats.left(kRate / 2))},
        {"adpcm.wav",
         riff(fmtChunk(2, 1, 4, 256) + le16(32) + QByteArray(32, '\x01'), floats.left(kRate / 4))},
        {"four-channels.wav", riff(fmtChunk(1, 4, 16), pcm16({{2400, 500}}, 4))},
        {"rate-0.wav", atRate(0, pcm16({{2400, 500}}))},
        {"rate-5.wav", atRate(5, pcm16({{2400, 500}}))},
        {"rate-4000000.wav", atRate(4000000, pcm16({{2400, 500}}))},
        {"renamed-mp3.wav", QByteArray("ID3\x04\0\0\0\0\0\0", 10) + QByteArray("\xFF\xFB\x90\x64", 4) +
                                QByteArray(4000, '\x55')},
        {"missing.wav", {}},
    };
    for (const auto& [name, bytes] : files)
        if (!bytes.isEmpty()) writeFile(name, bytes);
    writeFile("between.wav", toneWav({{600, 250}}));
    Recording rec(recordingPath());

    QStringList expected;
    for (const auto& file : files) {
        player.play(file.first);
        QTest::qWait(600);
        player.play("between.wav");
        QTest::qWait(600);
        expected << "default"
                 << "between";
    }
    const auto heard = listen(rec.stop(), {{"between", 600}, {"undecoded", 2400}, kDefault});
    EXPECT_EQ(names(heard), expected);
}

// The header check alone, without a server: which files the player takes as they are.
TEST(WavHeader, OnlyCompletePcmOfEightOrSixteenBitsInOneOrTwoChannelsIsPlayable) {
    const QByteArray second = pcm16({{440, 1000}});
    struct Case {
        const char* what;
        QByteArray bytes;
        bool playable;
    };
    const Case cases[] = {
        {"16-bit mono", riff(fmtChunk(1, 1, 16), second), true},
        {"8-bit stereo", riff(fmtChunk(1, 2, 8), second), true},
        {"a list chunk before the data",
         [&] {
             QByteArray w = riff(fmtChunk(1, 1, 16), second);
             return w.insert(36, "LIST" + le32(5) + "INFOx" + '\0');
         }(),
         true},
        {"one byte short", riff(fmtChunk(1, 1, 16), second.left(second.size() - 1), second.size()), false},
        {"a bare header", riff(fmtChunk(1, 1, 16), {}, second.size()), false},
        {"no data chunk", "RIFF" + le32(28) + "WAVEfmt " + le32(16) + fmtChunk(1, 1, 16), false},
        {"data of nothing", riff(fmtChunk(1, 1, 16), {}), false},
        {"24-bit", riff(fmtChunk(1, 1, 24), second), false},
        {"32-bit float", riff(fmtChunk(3, 1, 32), second), false},
        {"three channels", riff(fmtChunk(1, 3, 16), second), false},
        {"8,000 Hz, telephony's", atRate(8000, second), true},
        {"192,000 Hz, a studio's", atRate(192000, second), true},
        {"a rate of 0", atRate(0, second), false},
        {"5 Hz", atRate(5, second), false},
        {"4,000,000 Hz", atRate(4000000, second), false},
        {"not a WAV", QByteArray(100, 'x'), false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        QBuffer buffer;
        buffer.setData(c.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(qv::inspectWav(buffer).has_value(), c.playable) << c.what;
    }
    QBuffer own;
    own.setData(qv::defaultSoundWav());
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_TRUE(qv::inspectWav(own).has_value()) << "the default sound plays through the same path";
}
