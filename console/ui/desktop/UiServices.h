#pragma once
// The real services: message boxes, pickers, sound, clock, random source, browser and the machine's files.

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <random>

#include "Services.h"
#include "WindowsFileSystem.h"
#include "sound/SoundPlayer.h"

namespace qv {

class QtDialogService : public DialogService {
public:
    // Installs the keyboard's rules (Keyboard.h): a key that was already down when a box appeared,
    // such as the Enter that opened it, or that went down before the box was shown, never answers
    // the box; only a new press does.
    QtDialogService();
    void information(const QString& text, const QString& caption) override;
    bool question(const QString& text, const QString& caption, bool defaultYes) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter,
                         const QString& previous) override;
    quint32 chooseColor(quint32 initial) override;
};

class SystemClock : public Clock {
public:
    SystemClock();
    QDateTime now() const override;
    qint64 monotonicMs() const override;
    void pauseWithoutDispatch(int ms) override;
    void dispatchPendingEvents() override;

private:
    QElapsedTimer timer_;
};

class MtRandom : public RandomSource {
public:
    MtRandom();  // seeded from the clock at start
    void reseedFromClock() override;
    int uniform(int low, int high) override;

private:
    std::mt19937 engine_;
};

class DesktopBrowser : public BrowserOpener {
public:
    void open(const QString& url) override;
};

// Owns one of each real service.
struct RealServices {
    QtDialogService dialogs;
    PulseSoundPlayer sound;
    SystemClock clock;
    MtRandom random;
    DesktopBrowser browser;
    WindowsFileSystem files;
    Services services() { return {&dialogs, &sound, &clock, &random, &browser, &files}; }
};

}  // namespace qv
