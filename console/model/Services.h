#pragma once
// The small doors through which the model reaches the operator and the machine.
// The UI implements them with real widgets and devices; tests hand in doubles.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace qv {

class FileSystem;

// Every message box, question and picker of the system goes through here.
class DialogService {
public:
    virtual ~DialogService() = default;
    // Every box shows its text as written (plain text, never markup): messages quote file content.
    // Modal box with the information icon and an OK button: the system's one form for every notice,
    // refusal and error it reports (a file that cannot be read or written included).
    virtual void information(const QString& text, const QString& caption) = 0;
    // Yes/No box with the question icon; returns true on Yes.
    virtual bool question(const QString& text, const QString& caption, bool defaultYes) = 0;
    // Open-file dialog. Returns the chosen path, or `previous` when cancelled.
    virtual QString openFileName(const QString& caption, const QString& folder, const QString& filter,
                                 const QString& previous) = 0;
    // Colour dialog opened on `initial` (0x00BBGGRR). Returns the chosen colour, or `initial` when cancelled.
    virtual quint32 chooseColor(quint32 initial) = 0;
};

// Plays a WAV file of the working folder without waiting; a new sound cuts the one playing.
// A missing file, or one that cannot be played, gives the program's own short default sound.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QString& fileName) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Monotonic milliseconds; never wraps.
    virtual qint64 monotonicMs() const = 0;
    // Waits without dispatching any event (the window is not repainted meanwhile).
    virtual void pauseWithoutDispatch(int ms) = 0;
    // Dispatches pending window events once (used by waits that keep the window live).
    virtual void dispatchPendingEvents() = 0;
};

// The program's one pseudo-random generator.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void reseedFromClock() = 0;
    // Uniform integer in [low, high].
    virtual int uniform(int low, int high) = 0;
};

class BrowserOpener {
public:
    virtual ~BrowserOpener() = default;
    virtual void open(const QString& url) = 0;
};

struct Services {
    DialogService* dialogs = nullptr;
    SoundPlayer* sound = nullptr;
    Clock* clock = nullptr;
    RandomSource* random = nullptr;
    BrowserOpener* browser = nullptr;
    FileSystem* files = nullptr;  // the working folder's files go through it (FileSystem.h); always given
};

}  // namespace qv
