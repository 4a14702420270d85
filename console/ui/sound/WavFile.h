#pragma once
// What the sound player takes from a WAV file: the form and place of its samples, read from the
// header alone, and the program's own short sound for files it cannot play.

#include <QByteArray>
#include <QtGlobal>
#include <optional>

class QIODevice;

namespace qv {

// Sample rates taken as playable. The sound server resamples anything between them to its
// device (PulseAudio and PipeWire's pulse server take up to 384,000 a second): they span every
// rate real recordings use, 8,000 (telephony) to 192,000 (studio), with room below. A rate
// outside them (0, 5, 4,000,000) no server plays, so the file gets the default sound.
constexpr quint32 kLowestSampleRate = 1000;
constexpr quint32 kHighestSampleRate = 192000;

// Where the samples of a playable WAV file lie, and their form.
struct WavLayout {
    int sampleRate = 0;
    int channels = 0;
    int bits = 0;  // 8: unsigned, 16: signed little-endian
    qint64 dataOffset = 0;
    qint64 dataBytes = 0;

    int frameBytes() const { return channels * bits / 8; }
};

// Reads the header only. Playable: plain PCM of 8 or 16 bits, one or two channels, at a rate
// between the bounds above, whose data chunk lies wholly inside the file. Anything else (cut
// short, float, 24 bits, A-law, ADPCM, more channels, not a WAV at all) gives nothing.
std::optional<WavLayout> inspectWav(QIODevice& file);

// The program's own short sound (a complete WAV), heard when a file is missing or cannot be
// played: a tone of kDefaultSoundHz.
constexpr int kDefaultSoundHz = 1175;
QByteArray defaultSoundWav();

}  // namespace qv
