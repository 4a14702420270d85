/*
 * Plays short WAV sounds without blocking the caller. Each request takes a new serial from a
 * shared atomic counter and is queued to a worker on the player's own thread, which skips any
 * request that a newer one has overtaken. The worker checks the file with inspectWav, which
 * accepts only PCM of one or two channels at 8 or 16 bits, and otherwise falls back to a generated
 * tone. The data chunk is then streamed through WavData into a QAudioSink that reads it on demand.
 */
#include "SoundPlayer.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Table.h"

namespace qv {

namespace {

constexpr quint16 kFormatPcm = 1;
// Tag of an extensible format chunk; its real format code then sits at offset 24 of the chunk
// body.
constexpr quint16 kFormatExtensible = 0xFFFE;
// The tail of the sub-format identifier shared by every standard extensible format.
constexpr char kGuidTail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";

bool readExact(QIODevice& in, char* to, qint64 n) { return in.read(to, n) == n; }

// The data chunk of an open WAV, read as the output stream asks for it: a huge file costs
// nothing up front, and a file that shrinks meanwhile simply ends early.
class WavData : public QIODevice {
public:
    WavData(std::unique_ptr<QIODevice> in, qint64 begin, qint64 bytes)
        : in_(std::move(in)), begin_(begin), left_(bytes) {}

    // Seeking to the data chunk first means a failed seek fails open(), so the header bytes are
    // never played as sound.
    bool open(OpenMode mode) override { return in_->seek(begin_) && QIODevice::open(mode); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return left_ + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return left_ == 0 && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (left_ == 0) return -1;
        const qint64 n = in_->read(data, std::min(maxSize, left_));
        // A failed or empty read ends the stream for good: left_ drops to zero, so atEnd() turns
        // true.
        if (n <= 0) {
            left_ = 0;
            return -1;
        }
        left_ -= n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<QIODevice> in_;
    qint64 begin_;
    qint64 left_;
};

QByteArray wavHeader(int rate, int channels, int bits, quint32 dataBytes) {
    QByteArray h(44, '\0');
    char* p = h.data();
    // For 44100 Hz mono 16-bit, the block is 2 bytes, the byte rate is 88200, and the RIFF size is
    // 36 plus the data bytes.
    const int block = channels * bits / 8;
    std::memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(36 + dataBytes, p + 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(kFormatPcm, p + 20);
    qToLittleEndian<quint16>(quint16(channels), p + 22);
    qToLittleEndian<quint32>(quint32(rate), p + 24);
    qToLittleEndian<quint32>(quint32(rate * block), p + 28);
    qToLittleEndian<quint16>(quint16(block), p + 32);
    qToLittleEndian<quint16>(quint16(bits), p + 34);
    std::memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, p + 40);
    return h;
}

}  // namespace

std::optional<WavLayout> inspectWav(QIODevice& in) {
    const qint64 size = in.size();
    char riff[12];
    if (!in.seek(0) || !readExact(in, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return std::nullopt;

    bool haveFormat = false;
    quint16 channels = 0, blockAlign = 0, bits = 0;
    quint32 rate = 0;
    qint64 pos = 12;
    // A bounded walk over the chunks up to "data"; each step reads eight bytes.
    for (int chunk = 0; chunk < 64 && pos + 8 <= size; ++chunk) {
        char head[8];
        if (!in.seek(pos) || !readExact(in, head, 8)) return std::nullopt;
        // The unsigned 32-bit length, widened to qint64, is never negative, so the position sums
        // below cannot wrap.
        const qint64 length = qFromLittleEndian<quint32>(head + 4);
        const qint64 body = pos + 8;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            char f[40] = {};
            // A 16-byte chunk fills only the start of the zeroed f; up to 40 bytes are read so
            // that an extensible chunk's sub-format is covered.
            if (length < 16 || !readExact(in, f, std::min<qint64>(length, 40))) return std::nullopt;
            quint16 tag = qFromLittleEndian<quint16>(f);
            channels = qFromLittleEndian<quint16>(f + 2);
            rate = qFromLittleEndian<quint32>(f + 4);
            blockAlign = qFromLittleEndian<quint16>(f + 12);
            bits = qFromLittleEndian<quint16>(f + 14);
            if (tag == kFormatExtensible) {
                // An extensible chunk must have its full 40 bytes, valid bits equal to the
                // container bits, and the standard identifier tail before its sub-format code is
                // used.
                if (length < 40 || qFromLittleEndian<quint16>(f + 18) != bits ||
                    std::memcmp(f + 26, kGuidTail, 14) != 0)
                    return std::nullopt;
                tag = qFromLittleEndian<quint16>(f + 24);
            }
            if (tag != kFormatPcm || channels < 1 || channels > 2 || (bits != 8 && bits != 16) ||
                blockAlign != channels * bits / 8 || rate < 1000 || rate > 192000)
                return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            // The header must not promise more samples than the file holds.
            if (!haveFormat || length < blockAlign || body + length > size) return std::nullopt;
            WavLayout wav;
            wav.format.setSampleRate(int(rate));
            wav.format.setChannelCount(channels);
            wav.format.setSampleFormat(bits == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
            wav.dataOffset = body;
            // Only whole frames play: 1001 data bytes at a block of 4 become 1000.
            wav.dataBytes = length - length % blockAlign;
            return wav;
        }
        // Chunks are padded to an even length, so a 17-byte body puts the next header 18 bytes
        // after it.
        pos = body + length + (length & 1);
    }
    return std::nullopt;
}

QByteArray defaultSoundWav() {
    constexpr int rate = 44100;
    // At 44100 Hz, 220 ms gives 9702 samples, with a 220-sample fade-in and a 2646-sample
    // fade-out.
    constexpr int samples = rate * 220 / 1000;
    constexpr int fadeIn = rate * 5 / 1000;
    constexpr int fadeOut = rate * 60 / 1000;
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i) {
        double gain = 1.0;
        if (i < fadeIn) gain = double(i) / fadeIn;
        // In the last 2646 samples the fade-out wins, falling to 1/2646 on the final sample.
        if (samples - i < fadeOut) gain = double(samples - i) / fadeOut;
        const double v = 0.35 * gain * std::sin(2 * M_PI * kDefaultSoundHz * i / rate);
        // The peak is 0.35 of full scale, at two little-endian bytes per sample, so pcm holds
        // 19404 bytes.
        qToLittleEndian<qint16>(qint16(std::lround(v * 32767)), pcm.data() + 2 * i);
    }
    return wavHeader(rate, 1, 16, quint32(pcm.size())) + pcm;
}

// Lives on the player's thread: everything that may wait (the file, the sound server) runs here.
class SoundWorker : public QObject {
public:
    explicit SoundWorker(std::shared_ptr<std::atomic<quint64>> latest)
        : latest_(std::move(latest)), defaultSound_(defaultSoundWav()) {}
    ~SoundWorker() override { stop(); }

    void play(const QString& fileName, quint64 serial) {
        if (serial != latest_->load()) return;  // a newer request is queued and would cut it at once
        stop();
        const QAudioDevice output = QMediaDevices::defaultAudioOutput();
        if (output.isNull()) return;  // no sound server, no sound card: nothing can be heard
        const QString path = workingFilePath(fileName);
        std::unique_ptr<QIODevice> in = std::make_unique<QFile>(path);
        std::optional<WavLayout> wav;
        // Only a regular file: opening a pipe named like a sound would wait for a writer.
        if (QFileInfo(path).isFile() && in->open(QIODevice::ReadOnly)) wav = inspectWav(*in);
        // A missing, non-regular, unreadable or unsupported file falls back to the built-in tone,
        // whose header inspectWav accepts.
        if (!wav) {
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(defaultSound_);
            buffer->open(QIODevice::ReadOnly);
            wav = inspectWav(*buffer);
            in = std::move(buffer);
        }
        source_ = std::make_unique<WavData>(std::move(in), wav->dataOffset, wav->dataBytes);
        if (!source_->open(QIODevice::ReadOnly)) {
            source_.reset();
            return;
        }
        // The sink and its source both stay members, so the sound keeps playing after play()
        // returns.
        sink_ = std::make_unique<QAudioSink>(output, wav->format);
        sink_->start(source_.get());
    }

    void stop() {
        // The sink is stopped before the source it reads from is released.
        if (sink_) sink_->stop();
        sink_.reset();
        source_.reset();
    }

private:
    std::shared_ptr<std::atomic<quint64>> latest_;
    QByteArray defaultSound_;
    std::unique_ptr<QIODevice> source_;
    std::unique_ptr<QAudioSink> sink_;  // after source_: it goes first
};

QtSoundPlayer::QtSoundPlayer() : latest_(std::make_shared<std::atomic<quint64>>(0)) {
    worker_ = new SoundWorker(latest_);
    worker_->moveToThread(&thread_);
    // The worker is deleted on its own thread once the loop ends, so its destructor's stop() runs
    // there.
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.setObjectName("sound");
    thread_.start();
}

QtSoundPlayer::~QtSoundPlayer() {
    ++*latest_;  // requests still queued are dropped
    thread_.quit();
    thread_.wait();
}

void QtSoundPlayer::play(const QString& fileName) {
    // If A takes serial 5 and B takes serial 6 before the worker reaches A, then A sees 6 and is
    // skipped, and only B plays.
    const quint64 serial = ++*latest_;
    QMetaObject::invokeMethod(
        worker_, [w = worker_, fileName, serial] { w->play(fileName, serial); }, Qt::QueuedConnection);
}

}  // namespace qv
