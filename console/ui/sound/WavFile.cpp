/*
 * Reads a WAV header to find where playable PCM samples lie, and builds the program's fallback
 * tone as a complete WAV held in memory. inspectWav checks the RIFF/WAVE signature, then walks the
 * chunks up to "data", which must come after a valid "fmt " chunk. defaultSoundWav computes the
 * samples and puts a 44-byte header from wavHeader in front of them.
 */
#include "sound/WavFile.h"

#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv {

namespace {

constexpr quint16 kFormatPcm = 1;
constexpr quint16 kFormatExtensible = 0xFFFE;
// The tail of the sub-format identifier shared by every standard extensible format.
constexpr char kGuidTail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";

// A short read counts as failure, so a file cut short gives nothing rather than stale bytes.
bool readExact(QIODevice& in, char* to, qint64 n) { return in.read(to, n) == n; }

// RIFF size is 36 + dataBytes: "WAVE" (4), the fmt chunk (8 + 16) and the data chunk's head (8)
// follow the RIFF size field. For 44100 Hz, mono, 16 bits: block 2, byte rate 88200.
QByteArray wavHeader(int rate, int channels, int bits, quint32 dataBytes) {
    QByteArray h(44, '\0');
    char* p = h.data();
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
    // The walk starts past the 12-byte RIFF header.
    qint64 pos = 12;
    // A bounded walk over the chunks up to "data"; each step reads eight bytes.
    for (int chunk = 0; chunk < 64 && pos + 8 <= size; ++chunk) {
        char head[8];
        if (!in.seek(pos) || !readExact(in, head, 8)) return std::nullopt;
        // Widened to 64 bits, so pos + 8 + length cannot overflow and can be compared with the
        // file size.
        const qint64 length = qFromLittleEndian<quint32>(head + 4);
        const qint64 body = pos + 8;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            // Zero-filled, so a fmt body of 16 to 39 bytes leaves the extension fields zero; at
            // most the 40 bytes of the extensible layout are read.
            char f[40] = {};
            if (length < 16 || !readExact(in, f, std::min<qint64>(length, 40))) return std::nullopt;
            quint16 tag = qFromLittleEndian<quint16>(f);
            channels = qFromLittleEndian<quint16>(f + 2);
            rate = qFromLittleEndian<quint32>(f + 4);
            blockAlign = qFromLittleEndian<quint16>(f + 12);
            bits = qFromLittleEndian<quint16>(f + 14);
            // The real tag sits at offset 24; the valid bits at 18 must equal the container's
            // bits, and the rest must match the standard tail.
            if (tag == kFormatExtensible) {
                if (length < 40 || qFromLittleEndian<quint16>(f + 18) != bits ||
                    std::memcmp(f + 26, kGuidTail, 14) != 0)
                    return std::nullopt;
                tag = qFromLittleEndian<quint16>(f + 24);
            }
            if (tag != kFormatPcm || channels < 1 || channels > 2 || (bits != 8 && bits != 16) ||
                blockAlign != channels * bits / 8 || rate < kLowestSampleRate || rate > kHighestSampleRate)
                return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            // The header must not promise more samples than the file holds.
            if (!haveFormat || length < blockAlign || body + length > size) return std::nullopt;
            WavLayout wav;
            wav.sampleRate = int(rate);
            wav.channels = channels;
            wav.bits = bits;
            wav.dataOffset = body;
            // A partial trailing frame is dropped: 1003 bytes at 4 bytes a frame play as 1000.
            wav.dataBytes = length - length % blockAlign;
            return wav;
        }
        // Chunks are padded to even length: a chunk of length 7 at pos 12 moves pos to 12 + 8 + 7
        // + 1 = 28.
        pos = body + length + (length & 1);
    }
    return std::nullopt;
}

QByteArray defaultSoundWav() {
    constexpr int rate = 44100;
    // 220 ms at 44100 Hz: 9702 samples, a 220-sample fade-in and a 2646-sample fade-out.
    constexpr int samples = rate * 220 / 1000;
    constexpr int fadeIn = rate * 5 / 1000;
    constexpr int fadeOut = rate * 60 / 1000;
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i) {
        double gain = 1.0;
        if (i < fadeIn) gain = double(i) / fadeIn;
        // In the fade-out this overrides the fade-in; the last sample gets gain 1/2646.
        if (samples - i < fadeOut) gain = double(samples - i) / fadeOut;
        const double v = 0.35 * gain * std::sin(2 * M_PI * kDefaultSoundHz * i / rate);
        qToLittleEndian<qint16>(qint16(std::lround(v * 32767)), pcm.data() + 2 * i);
    }
    return wavHeader(rate, 1, 16, quint32(pcm.size())) + pcm;
}

}  // namespace qv
