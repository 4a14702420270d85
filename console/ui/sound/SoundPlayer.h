#pragma once
// The real sound player. Every request is handed to a thread of its own, which reads the file's
// header and streams its samples to the sound server over a connection of its own, so the handler
// that asked never waits on a file (cut short, huge, on a slow disk) or on the sound server.
// A lost connection (the server ended, restarted, or was not there yet) is made again at the
// next request; meanwhile requests are silent, and the loss is told once on the standard error.

#include <memory>
#include <thread>

#include "Services.h"
#include "sound/WavFile.h"

namespace qv {

// Plays a WAV file of the working folder without waiting. Each request starts its sound from
// the beginning on a fresh stream and cuts the one playing, the same file included.
class PulseSoundPlayer : public SoundPlayer {
public:
    PulseSoundPlayer();
    ~PulseSoundPlayer() override;
    PulseSoundPlayer(const PulseSoundPlayer&) = delete;
    PulseSoundPlayer& operator=(const PulseSoundPlayer&) = delete;

    void play(const QString& fileName) override;

private:
    class Connection;
    std::unique_ptr<Connection> connection_;  // used by thread_ alone, but for handing requests over
    std::thread thread_;
};

}  // namespace qv
