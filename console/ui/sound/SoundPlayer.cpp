#include "sound/SoundPlayer.h"

#include <fcntl.h>
#include <pthread.h>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>

#include "Table.h"

namespace qv {

namespace {

// How far ahead of the ear the server mixes a sound: short, so a sound starts, and is cut, promptly.
constexpr pa_usec_t kMixedAheadUs = 50 * 1000;
// What the server keeps of a sound beyond that, asking for more once it holds less: the time a busy
// PC may keep the player's thread from running before the sound runs dry. Cutting the sound drops
// it at once. (Asked to fit its latency to the stream, the server mixes (tlength - 2 minreq) / 2
// ahead, keeps tlength less that, and asks for more once it keeps less than that less minreq: a
// tlength of twice kHeldAheadUs and a minreq of kHeldAheadUs - kMixedAheadUs give the two.)
constexpr pa_usec_t kHeldAheadUs = 500 * 1000;

// A server that owes an answer for longer than this (to make a stream, to say where it stands, to
// take a sound's next samples, to finish playing them) is taken not to answer, and the sound, or
// the rest of it, is dropped: heard later, it would fall in the middle of what the operator is
// doing by then.
constexpr auto kAtMostLate = std::chrono::seconds(1);
// A server that answers but is slow to begin playing (an idle output that has mixed seconds of
// silence ahead, a server just started, a sink waking up) is waited for until this long after
// the sound was asked for; a sound it has not begun by then is dropped whole, never cut.
constexpr auto kLatestStart = std::chrono::milliseconds(2500);
// While it has not begun, the server is asked this often where the stream stands (or, while it is
// still making the stream, for its own information): its answers tell a server that is slow to
// start from one that does not answer.
constexpr auto kAskEvery = std::chrono::milliseconds(250);

using SteadyClock = std::chrono::steady_clock;

// The file, only when it is a regular file. Opened without waiting, so that a FIFO put at its
// name meanwhile is seen for what it is instead of holding the thread until someone writes to it.
std::unique_ptr<QIODevice> openRegular(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    // Looked at before opening: opening a device may itself do something.
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    // Read-only on a descriptor that is open: nothing can fail, and the file closes it.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return nullptr;
    return file;
}

}  // namespace

// The player's side of the sound server, on the player's thread: one connection, made when a
// sound is asked for and none is up, and at most one stream, the sound asked for last. Nothing
// here waits on the server: the thread sleeps in the main loop until the server or a request
// wakes it, and a dead server fails a connection at once.
// A server that stops answering (busy, suspended, being debugged) neither gathers streams nor
// plays late. A stream it has not finished making cannot be taken back one by one (libpulse
// refuses to disconnect it, and it stays on the server when merely released), so a stream cut
// while being made is taken back once made, and no other is made meanwhile. When the server owes
// an answer for longer than kAtMostLate, or has not begun a sound it answers for by kLatestStart,
// the connection is given up, and with it whatever the server holds or is making of it: the
// server drops every stream of a connection that ended as soon as it reads on. So it never comes
// to libpulse's own half-minute wait, after which it fails a stream the server would still make,
// and nothing of a sound cut by a stall is heard late.
// Some servers make a stream only once it is linked to an output (PipeWire's pulse server, whose
// session manager links it): a late start shows there as a stream slow to be made. So while a
// stream is being made (the sound's, or one cut meanwhile, which goes first), the server is judged
// by its answers to the connection's other requests, and the sound waits as one slow to begin
// does, until kLatestStart.
// The sound's clock starts when the server says it began playing (its started notice, or a
// playing position past the start), not at the first samples handed over: an idle output takes
// seconds to reach a new stream, and counting from the hand-over would cut a sound that plays.
class PulseSoundPlayer::Connection {
public:
    Connection() : loop_(pa_mainloop_new()), defaultSound_(defaultSoundWav()) {}
    ~Connection() {
        if (loop_) pa_mainloop_free(loop_);
    }
    bool usable() const { return loop_ != nullptr; }

    // From the UI thread: the latest request replaces one not yet taken, which it would cut.
    void post(const QString& path) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_ = Request{path, SteadyClock::now()};
        }
        pa_mainloop_wakeup(loop_);
    }
    void finish() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        pa_mainloop_wakeup(loop_);
    }

    void run() {
        // Named, so that the thread is found among the program's (a debugger, top -H, the tests).
        pthread_setname_np(pthread_self(), "quorvena-sound");
        // A loss is told on the standard error: when that is a pipe nobody reads any more, the
        // line is lost, not the program (SIGPIPE would end it, silently, in the middle of a draw).
        sigset_t brokenPipe;
        sigemptyset(&brokenPipe);
        sigaddset(&brokenPipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
        for (;;) {
            std::optional<Request> request;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (quit_) break;
                request.swap(pending_);
            }
            if (request) start(request->path, request->at);
            settle();
            if (!iterate()) break;
        }
        stopSound();
        disconnect();
    }

private:
    // Sleeps until the server or a request wakes the thread, until an answer the server owes is
    // late, or until the server is to be asked again where a stream that has not begun stands.
    bool iterate() {
        std::optional<SteadyClock::time_point> wake = lateAt();
        if (awaitingStart() && !askedSince_ && (!wake || nextAskAt_ < *wake)) wake = nextAskAt_;
        if (makingStream() && !pingedSince_ && (!wake || nextPingAt_ < *wake)) wake = nextPingAt_;
        int timeoutUs = -1;
        if (wake) {
            const auto wait = std::chrono::ceil<std::chrono::microseconds>(*wake - SteadyClock::now());
            timeoutUs = int(std::clamp<qint64>(wait.count(), 0, 60 * 1000 * 1000));
        }
        return pa_mainloop_prepare(loop_, timeoutUs) >= 0 && pa_mainloop_poll(loop_) >= 0 &&
               pa_mainloop_dispatch(loop_) >= 0;
    }

    void start(const QString& path, SteadyClock::time_point askedAt) {
        stopSound();
        if (!load(path)) return;
        askedAt_ = askedAt;
        if (!context_) connect();
    }

    // When the server is late with what it owes, if it owes anything: while it makes a stream, the
    // answer to the connection's question, and the stream itself (the sound's, or the one cut
    // before it) by the sound's start bound; for the sound, its connection, the answer to where it
    // stands and its start, its next samples once playing, or the end of its playing.
    std::optional<SteadyClock::time_point> lateAt() const {
        std::optional<SteadyClock::time_point> at;
        auto sooner = [&at](SteadyClock::time_point t) {
            if (!at || t < *at) at = t;
        };
        if (makingStream() && pingedSince_) sooner(*pingedSince_ + kAtMostLate);
        // One cut while being made goes before another is made: the sound waits on it.
        if (leaving_) sooner((sound_ ? askedAt_ : streamSince_) + kLatestStart);
        if (sound_ && !ended_) {
            if (startedAt_) {
                // The server asks for more once it holds less than heldAheadUs_; at the end, all plays out.
                const pa_usec_t handed = pa_bytes_to_usec(quint64(handed_), &spec_);
                const pa_usec_t ahead = draining_ ? 0 : std::min(heldAheadUs_, handed);
                sooner(*startedAt_ + std::chrono::microseconds(qint64(handed - ahead)) + kAtMostLate);
            } else if (awaitingStart()) {
                sooner(askedAt_ + kLatestStart);
                if (askedSince_) sooner(*askedSince_ + kAtMostLate);
            } else if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) {
                sooner(askedAt_ + kLatestStart);  // its stream, or the one cut before it, is being made
            } else {
                sooner(askedAt_ + kAtMostLate);  // the connection is still being made
            }
        }
        return at;
    }
    // The server has made the sound's stream and has not yet begun playing it.
    bool awaitingStart() const {
        return sound_ && !startedAt_ && !ended_ && stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY;
    }
    // The server is making a stream of ours: the sound's, or one cut meanwhile.
    bool makingStream() const {
        return (sound_ && !ended_ && stream_ && pa_stream_get_state(stream_) == PA_STREAM_CREATING) ||
               (leaving_ && pa_stream_get_state(leaving_) == PA_STREAM_CREATING);
    }
    bool late() const {
        const std::optional<SteadyClock::time_point> at = lateAt();
        return at && SteadyClock::now() >= *at;
    }

    // Opens the file, or the default sound when it cannot be played, at its first sample.
    bool load(const QString& path) {
        std::unique_ptr<QIODevice> in = openRegular(path);
        std::optional<WavLayout> wav;
        if (in) wav = inspectWav(*in);
        if (!wav) {
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(defaultSound_);
            buffer->open(QIODevice::ReadOnly);
            wav = inspectWav(*buffer);
            in = std::move(buffer);
        }
        if (!wav || !in->seek(wav->dataOffset)) return false;
        sound_ = std::move(in);
        left_ = wav->dataBytes;
        frameBytes_ = wav->frameBytes();
        spec_.format = wav->bits == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
        spec_.rate = quint32(wav->sampleRate);
        spec_.channels = quint8(wav->channels);
        return true;
    }

    void connect() {
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "Quorvena");
        // No autospawn: the desktop session owns the sound server, the program never starts one.
        if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            lost(context_ ? pa_context_errno(context_) : PA_ERR_INTERNAL);
            stopSound();
            disconnect();
        }
    }

    // Brings the stream in line with the connection after anything happened.
    void settle() {
        if (context_) {
            switch (pa_context_get_state(context_)) {
                case PA_CONTEXT_READY:
                    lostTold_ = false;
                    takeBackLeaving();
                    if (sound_ && !stream_ && !leaving_ && !late()) openStream();
                    if (awaitingStart() && !askedSince_ && SteadyClock::now() >= nextAskAt_)
                        askWhereItStands();
                    if (makingStream() && !pingedSince_ && SteadyClock::now() >= nextPingAt_) ping();
                    break;
                case PA_CONTEXT_FAILED:
                case PA_CONTEXT_TERMINATED:
                    lost(pa_context_errno(context_));
                    stopSound();
                    disconnect();
                    break;
                default:  // still connecting: the sound waits for it
                    break;
            }
        }
        // Failed while the connection holds: the server may still make what libpulse gave up on.
        if ((stream_ && pa_stream_get_state(stream_) == PA_STREAM_FAILED) ||
            (leaving_ && pa_stream_get_state(leaving_) == PA_STREAM_FAILED))
            giveUp(false);
        else if (stream_ && (ended_ || pa_stream_get_state(stream_) == PA_STREAM_TERMINATED))
            stopSound();
        if (late()) {
            // Late with the stream given up alone, a sound asked since then still has its chance.
            if (stream_ || leaving_)
                giveUp(sound_ && !startedAt_ && SteadyClock::now() < askedAt_ + kAtMostLate);
            else
                stopSound();  // never started: the connection is still being made
        }
    }

    // The server does not answer: the connection goes, with what the server holds or is making of
    // it. A sound kept waits for the next connection.
    void giveUp(bool keepSound) {
        releaseStream();
        if (!keepSound) stopSound();
        disconnect();
        if (sound_) connect();
    }

    // The stream given up while the server was making it, once the server has answered for it.
    void takeBackLeaving() {
        if (!leaving_) return;
        const pa_stream_state_t state = pa_stream_get_state(leaving_);
        if (state == PA_STREAM_CREATING || state == PA_STREAM_FAILED) return;  // failed: see settle()
        if (state == PA_STREAM_READY) pa_stream_disconnect(leaving_);
        pa_stream_unref(leaving_);
        leaving_ = nullptr;
    }

    // Asks the server for the stream's timing: the answer shows it is there, and whether it began.
    void askWhereItStands() {
        const SteadyClock::time_point now = SteadyClock::now();
        nextAskAt_ = now + kAskEvery;  // asked again then, even if this one could not be sent
        if (pa_operation* op = pa_stream_update_timing_info(stream_, &Connection::answered, this)) {
            pa_operation_unref(op);
            askedSince_ = now;
        }
    }

    // Asks the server a question of the connection's own (its name and version): the answer shows
    // it is there while it makes the stream. One at a time, so an answer is always to the last.
    void ping() {
        const SteadyClock::time_point now = SteadyClock::now();
        nextPingAt_ = now + kAskEvery;
        // Counted as asked even when it could not be sent: the connection is failing then.
        pingedSince_ = now;
        if (pa_operation* op = pa_context_get_server_info(context_, &Connection::pinged, this))
            pa_operation_unref(op);
    }

    static void pinged(pa_context* context, const pa_server_info*, void* self) {
        auto* c = static_cast<Connection*>(self);
        if (context == c->context_) c->pingedSince_.reset();
    }

    static void answered(pa_stream* stream, int success, void* self) {
        auto* c = static_cast<Connection*>(self);
        if (stream != c->stream_) return;
        c->askedSince_.reset();
        const pa_timing_info* timing = success ? pa_stream_get_timing_info(stream) : nullptr;
        // Some servers say little of a stream's start; a playing position past it says as much.
        if (timing && timing->read_index > 0 && !c->startedAt_)
            c->startedAt_ =
                SteadyClock::now() -
                std::chrono::microseconds(qint64(pa_bytes_to_usec(quint64(timing->read_index), &c->spec_)));
    }

    static void began(pa_stream* stream, void* self) {
        auto* c = static_cast<Connection*>(self);
        if (stream == c->stream_ && !c->startedAt_) c->startedAt_ = SteadyClock::now();
    }

    void openStream() {
        stream_ = pa_stream_new(context_, "Quorvena", &spec_, nullptr);
        if (!stream_) {
            stopSound();
            return;
        }
        pa_stream_set_write_callback(stream_, &Connection::writable, this);
        pa_stream_set_started_callback(stream_, &Connection::began, this);
        nextAskAt_ = SteadyClock::now() + kAskEvery;
        nextPingAt_ = SteadyClock::now();
        streamSince_ = SteadyClock::now();
        pa_buffer_attr attr;
        attr.maxlength = attr.prebuf = attr.fragsize = quint32(-1);
        attr.tlength = quint32(pa_usec_to_bytes(2 * kHeldAheadUs, &spec_));
        attr.minreq = quint32(pa_usec_to_bytes(kHeldAheadUs - kMixedAheadUs, &spec_));
        const auto flags = PA_STREAM_ADJUST_LATENCY;
        if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) stopSound();
    }

    static void writable(pa_stream* stream, size_t bytes, void* self) {
        static_cast<Connection*>(self)->write(stream, bytes);
    }

    // Reads from the file as much as the server asks for; at the end, lets what it holds play out.
    void write(pa_stream* stream, size_t bytes) {
        if (stream != stream_ || draining_) return;
        // Too late: nothing more of it is given, and the stream is dropped afterwards.
        if (late()) return;
        if (handed_ == 0) {
            // What the server was asked to keep may not be what it granted.
            if (const pa_buffer_attr* attr = pa_stream_get_buffer_attr(stream_))
                heldAheadUs_ =
                    pa_bytes_to_usec(attr->tlength - std::min(attr->minreq, attr->tlength), &spec_);
        }
        while (bytes > 0 && left_ > 0) {
            void* data = nullptr;
            size_t size = std::min<qint64>(qint64(bytes), left_);
            if (pa_stream_begin_write(stream_, &data, &size) < 0) return;
            qint64 n = sound_->read(static_cast<char*>(data), std::min<qint64>(qint64(size), left_));
            n -= std::max<qint64>(n, 0) % frameBytes_;
            if (n <= 0) {
                // The file shrank meanwhile: it simply ends early.
                pa_stream_cancel_write(stream_);
                left_ = 0;
                break;
            }
            pa_stream_write(stream_, data, size_t(n), nullptr, 0, PA_SEEK_RELATIVE);
            left_ -= n;
            handed_ += n;
            bytes -= size_t(std::min<qint64>(n, qint64(bytes)));
        }
        if (left_ == 0) {
            draining_ = true;
            if (pa_operation* op = pa_stream_drain(stream_, &Connection::drained, this))
                pa_operation_unref(op);
        }
    }

    static void drained(pa_stream* stream, int, void* self) {
        auto* c = static_cast<Connection*>(self);
        if (stream == c->stream_) c->ended_ = true;
    }

    // Cuts the sound playing: the server drops what it holds of it at once.
    void stopSound() {
        releaseStream();
        sound_.reset();
        left_ = handed_ = 0;
        draining_ = ended_ = false;
        startedAt_.reset();
        askedSince_.reset();
    }

    // A stream the server is still making is taken back once it is made.
    void releaseStream() {
        if (!stream_) return;
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_started_callback(stream_, nullptr, nullptr);
        // There is none leaving already: none is made while one is.
        if (pa_stream_get_state(stream_) == PA_STREAM_CREATING) {
            leaving_ = stream_;
        } else {
            if (pa_stream_get_state(stream_) == PA_STREAM_READY) pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        stream_ = nullptr;
    }

    // The server drops every stream of a connection that ends.
    void disconnect() {
        if (leaving_) {
            pa_stream_unref(leaving_);
            leaving_ = nullptr;
        }
        pingedSince_.reset();
        if (!context_) return;
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }

    // One line for each loss, however many sounds go unheard until the server is back.
    void lost(int error) {
        if (lostTold_) return;
        lostTold_ = true;
        std::fprintf(stderr, "Quorvena: sem servidor de som (%s); o som volta quando ele voltar.\n",
                     pa_strerror(error));
        std::fflush(stderr);
    }

    pa_mainloop* loop_;
    const QByteArray defaultSound_;
    std::mutex mutex_;
    struct Request {
        QString path;
        SteadyClock::time_point at;
    };
    std::optional<Request> pending_;  // guarded by mutex_
    bool quit_ = false;               // guarded by mutex_

    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_stream* leaving_ = nullptr;      // given up while the server was still making it
    std::unique_ptr<QIODevice> sound_;  // the samples of the sound asked for last, from where they stand
    qint64 left_ = 0;
    qint64 handed_ = 0;  // of the sound's samples, given to the server
    int frameBytes_ = 1;
    SteadyClock::time_point askedAt_;
    std::optional<SteadyClock::time_point> startedAt_;   // when the server began playing it, if it did
    std::optional<SteadyClock::time_point> askedSince_;  // when asked where it stands, until answered
    SteadyClock::time_point nextAskAt_;
    // When the connection was asked its question, until answered: one at a time, whatever the sound.
    std::optional<SteadyClock::time_point> pingedSince_;
    SteadyClock::time_point nextPingAt_;
    pa_usec_t heldAheadUs_ = kHeldAheadUs;  // what the server keeps of it beyond what it mixes
    // When the stream, or the one leaving, was asked of the server: none is made while one leaves.
    SteadyClock::time_point streamSince_;
    pa_sample_spec spec_{};
    bool draining_ = false;  // every sample is with the server
    bool ended_ = false;     // and has been played
    bool lostTold_ = false;
};

PulseSoundPlayer::PulseSoundPlayer() : connection_(std::make_unique<Connection>()) {
    if (connection_->usable()) thread_ = std::thread([c = connection_.get()] { c->run(); });
}

PulseSoundPlayer::~PulseSoundPlayer() {
    if (!thread_.joinable()) return;
    connection_->finish();
    thread_.join();
}

void PulseSoundPlayer::play(const QString& fileName) {
    // Found here, on the caller's thread: finding a file may move the program back into a working
    // folder made again, and only the windows' thread moves the program.
    if (thread_.joinable()) connection_->post(workingFilePath(fileName));
}

}  // namespace qv
