#pragma once
// The real sound player. Every request is handed to a thread of its own, which reads the file's
// header, opens a fresh output stream and streams the samples from the file, so the handler that
// asked never waits on a file (cut short, huge, on a slow disk) or on the sound server.

#include <QAudioFormat>
#include <QByteArray>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>

#include "Services.h"

class QIODevice;

namespace qv {

// Where the samples of a playable WAV file lie, and their form.
struct WavLayout {
    QAudioFormat format;
    qint64 dataOffset = 0;
    qint64 dataBytes = 0;
};

// Reads the header only. Playable: plain PCM of 8 or 16 bits, one or two channels, whose data
// chunk lies wholly inside the file. Anything else (cut short, float, 24 bits, A-law, ADPCM,
// more channels, not a WAV at all) gives nothing.
std::optional<WavLayout> inspectWav(QIODevice& file);

// The program's own short sound (a complete WAV), heard when a file is missing or cannot be
// played: a tone of kDefaultSoundHz.
constexpr int kDefaultSoundHz = 1175;
QByteArray defaultSoundWav();

class SoundWorker;

// Plays a WAV file of the working folder without waiting. Each request starts its sound from
// the beginning on a fresh stream and cuts the one playing, the same file included.
class QtSoundPlayer : public SoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;
    QtSoundPlayer(const QtSoundPlayer&) = delete;
    QtSoundPlayer& operator=(const QtSoundPlayer&) = delete;

    void play(const QString& fileName) override;

private:
    QThread thread_;
    SoundWorker* worker_ = nullptr;  // lives on thread_; deleted there when it finishes
    // Number of the latest request: the thread skips requests that a newer one already cuts.
    std::shared_ptr<std::atomic<quint64>> latest_;
};

}  // namespace qv
