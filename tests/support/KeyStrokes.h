#pragma once
// Key presses and releases handed to a window as the window system hands them over: each with a
// time stamp of its own, so that a held key repeats as it does under X (the first repeat after the
// keyboard's delay, then one at each tick of its rate).

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <optional>

#include "desktop/Keyboard.h"
#include "desktop/TypeAhead.h"

namespace qvtest {

// How a held key repeats under X: further presses alone, or each after a release of the same
// instant; Qt flags some of either kind as auto-repeated and not others.
enum class Repeats { PressesAlone, ReleasePressPairs, Flagged };
inline constexpr Repeats kEveryRepeat[] = {Repeats::PressesAlone, Repeats::ReleasePressPairs,
                                           Repeats::Flagged};

inline const char* repeatsName(Repeats r) {
    switch (r) {
        case Repeats::PressesAlone:
            return "presses alone";
        case Repeats::ReleasePressPairs:
            return "release and press pairs";
        case Repeats::Flagged:
            return "flagged as auto-repeated";
    }
    return "";
}

class KeyStrokes {
public:
    // X's defaults: 660 ms, 25 a second (desktops set 250 to 660 ms).
    static constexpr quint64 kRepeatDelayMs = 500;
    static constexpr quint64 kRepeatMs = 40;

    // Sends one event to the window of `w` (shown), which hands it to its focused control.
    void send(QWidget* w, QEvent::Type type, int key, bool autoRepeat = false,
              Qt::KeyboardModifiers held = Qt::NoModifier) {
        if (key == Qt::Key_Enter) held |= Qt::KeypadModifier;
        QKeyEvent e(type, key, held, scanCodeOf(key), 0, 0, textOf(key), autoRepeat);
        e.setTimestamp(now);
        QWindow* window = w->window()->windowHandle();
        if (window) QApplication::sendEvent(window, &e);
    }
    void press(QWidget* w, int key) {
        now += 300;
        goesDown(key);
        send(w, QEvent::KeyPress, key);
    }
    // The key goes down where the program does not see it (in another program's window).
    void pressElsewhere(int key) {
        now += 300;
        goesDown(key);
    }
    // A new press that Qt flags as auto-repeated: the first one after a release of the key in
    // another window.
    void pressFlagged(QWidget* w, int key) {
        now += 300;
        goesDown(key);
        send(w, QEvent::KeyPress, key, true);
    }
    // A press and its release with Shift, Ctrl... held.
    void tapWith(QWidget* w, int key, Qt::KeyboardModifiers held) {
        now += 300;
        send(w, QEvent::KeyPress, key, false, held);
        now += 100;
        send(w, QEvent::KeyRelease, key, false, held);
    }
    void release(QWidget* w, int key) {
        now += 300;
        down.remove(scanCodeOf(key));
        send(w, QEvent::KeyRelease, key);
    }
    // The key goes up, but the program never hears of it: Qt dropped the release (sent to a
    // window that a message box had just blocked, or that had just closed), or the release went
    // to another program's window.
    void releaseDropped(int key) {
        now += 300;
        down.remove(scanCodeOf(key));
    }
    // Whether the keyboard holds the key of an X key code down.
    bool isDown(quint32 scanCode) const { return down.contains(scanCode); }
    // What a key still held sends after its first press, `count` times.
    void repeat(QWidget* w, int key, Repeats kind, int count = 6) {
        for (int i = 0; i < count; ++i) {
            now = std::max(now + kRepeatMs, pressedAt.value(scanCodeOf(key)) + kRepeatDelayMs);
            if (kind != Repeats::PressesAlone) send(w, QEvent::KeyRelease, key, kind == Repeats::Flagged);
            send(w, QEvent::KeyPress, key, kind == Repeats::Flagged);
        }
    }
    // A press, its repeats and the release.
    void hold(QWidget* w, int key, Repeats kind) {
        press(w, key);
        repeat(w, key, kind);
        release(w, key);
    }

    // Milliseconds, as X counts them: one clock for the whole run, which never goes back.
    static inline quint64 now = 5'000'000;

    // Typed while the program is busy: the key goes down and up in the window of `w`, and the
    // program hears of it only now. As Qt does, the event goes to the window that has the focus
    // now (a box that appeared meanwhile), unless the program keeps it for the window it went
    // down in. Both events, or only one of them.
    void typeAhead(QWidget* w, int key, std::optional<QEvent::Type> only = std::nullopt) {
        QPointer<QWindow> window = w->window()->windowHandle();
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            if (only && type != *only) continue;
            now += 30;
            const quint64 at = now;
            if (type == QEvent::KeyPress)
                goesDown(key);
            else
                down.remove(scanCodeOf(key));
            auto deliver = [type, key, at](QWindow* to) {
                if (!to) return;
                QKeyEvent e(type, key, Qt::NoModifier, scanCodeOf(key), 0, 0, textOf(key));
                e.setTimestamp(at);
                QApplication::sendEvent(to, &e);
            };
            const qv::typeahead::KeyEvent event{type == QEvent::KeyRelease, scanCodeOf(key), at};
            if (!qv::typeahead::keep(window, event, false,
                                     [event, deliver](QWindow* to) { handBack(to, event, deliver); }))
                deliver(QGuiApplication::focusWindow());
        }
    }

private:
    QSet<quint32> down;
    QHash<quint32, quint64> pressedAt;

    // A key handed back comes back to the program, which takes it or keeps it again.
    static void handBack(QWindow* to, const qv::typeahead::KeyEvent& event,
                         const std::function<void(QWindow*)>& deliver) {
        if (!qv::typeahead::keep(to, event, true,
                                 [event, deliver](QWindow* w) { handBack(w, event, deliver); }))
            deliver(to);
    }

    void goesDown(int key) {
        down.insert(scanCodeOf(key));
        pressedAt.insert(scanCodeOf(key), now);
    }

    // X key codes of a PC keyboard.
    static quint32 scanCodeOf(int key) {
        switch (key) {
            case Qt::Key_Return:
                return 36;
            case Qt::Key_Enter:
                return 104;
            case Qt::Key_Space:
                return 65;
            case Qt::Key_Escape:
                return 9;
            default:
                return 0;
        }
    }
    static QString textOf(int key) {
        switch (key) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                return "\r";
            case Qt::Key_Escape:
                return "\x1b";
            default:
                return key >= 0x20 && key < 0x7f ? QString(QChar(key)) : QString();
        }
    }
};

// While it lives, the program asks `keys` which keys are down, as it asks the X server's keymap.
class AskedKeyboard {
public:
    explicit AskedKeyboard(const KeyStrokes& keys) {
        qv::setKeyboardQuery([&keys] {
            qv::KeysDown down;
            for (std::size_t code = 0; code < down.size(); ++code) down[code] = keys.isDown(quint32(code));
            return std::optional<qv::KeysDown>(down);
        });
    }
    ~AskedKeyboard() { qv::setKeyboardQuery({}); }
    AskedKeyboard(const AskedKeyboard&) = delete;
    AskedKeyboard& operator=(const AskedKeyboard&) = delete;
};

}  // namespace qvtest
