#include "desktop/HeldKeys.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "desktop/X11Keyboard.h"

namespace qv {

namespace {

// X time stamps are milliseconds on 32 bits and wrap: `a` is earlier than `b` when going back from
// `b` to `a` is the shorter way round.
bool earlier(quint64 a, quint64 b) { return qint32(quint32(a) - quint32(b)) < 0; }

// A key that is down and sends nothing for this long may have been let go of where the program
// does not see it (in another program's window): the keyboard is asked then.
constexpr int kQuietMs = 150;
// Repeats come at most this far apart; a press closer than this to the key's previous event was
// on its way while the key was held, even if the keyboard says the key is up by now.
constexpr quint64 kRepeatGapMs = 200;
// A first repeat may be stamped this much sooner than the repeat delay after its press (the
// server's timer and its stamps each round to the millisecond).
constexpr quint64 kStampSlackMs = 10;

KeyboardQuery g_query;

std::optional<KeysDown> keysDownNow() { return g_query ? g_query() : xServerKeysDown(); }

bool knownCode(quint32 scanCode) { return scanCode != 0 && scanCode < KeysDown().size(); }

class HeldKeys : public QObject {
public:
    explicit HeldKeys(QObject* parent) : QObject(parent) {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
            // Under X the window system's own focus events came first and asked already: asked
            // again now, a key pressed since the focus came would pass for one held before it.
            focusChanged(focus != nullptr, !nativeFocus_);
        });
        quiet_.setSingleShot(true);
        quiet_.setInterval(kQuietMs);
        connect(&quiet_, &QTimer::timeout, this,
                [this] { focusChanged(QGuiApplication::focusWindow() != nullptr, false, true); });
    }

    bool nativeFocus_ = false;

    // A release may have been dropped on its way, or have gone to another program (the focus may
    // even come back before the program hears of its going): the keyboard tells which keys are
    // down; without its word, keys are let go of with the focus. When the focus arrives, the keys
    // down then went down before it (`arrived`). `focus`: a window of the program has it. `quiet`:
    // no change of focus, the keys have only been quiet a while.
    void focusChanged(bool focus, bool arrived, bool quiet = false) {
        const std::optional<KeysDown> down = keysDownNow();
        bool stillDown = false;
        KeysDown pressSeen;  // down as far as the program saw
        for (Key& k : keys_) {
            if (!k.down) continue;
            if (knownCode(k.scanCode)) pressSeen[k.scanCode] = true;
            const std::optional<bool> held =
                down && knownCode(k.scanCode) ? std::optional<bool>((*down)[k.scanCode]) : std::nullopt;
            if (held ? !*held : !focus) {
                k.down = false;
                k.letGo = true;
                k.letGoUnseen = true;
            }
            stillDown = stillDown || (held && *held);
        }
        if (down) {
            seenDown_ &= *down;
            if (arrived && focus)
                downBeforeFocus_ = *down & ~seenDown_;
            else if (quiet && focus)
                // A key pressed only elsewhere, while the program kept the focus, is let go of by
                // its release, which comes behind the repeats it sent meanwhile: a stalled program
                // may not have taken them yet when the keyboard already says the key is up. A key
                // whose press the program saw may have lost its release on the way (Qt drops one
                // sent to a window that has just closed).
                downBeforeFocus_ &= *down | ~pressSeen;
            else
                downBeforeFocus_ &= *down;  // let go of where the program did not see it
        } else if (!focus) {
            downBeforeFocus_.reset();
        }
        if (stillDown || (downBeforeFocus_.any() && !quiet)) quiet_.start();
    }

    void wentUpUnheard(quint32 code, quint64 at) {
        if (!knownCode(code)) return;
        downBeforeFocus_[code] = false;
        seenDown_[code] = false;
        for (Key& k : keys_) {
            if (k.scanCode != code || !k.down || (at != 0 && k.at != 0 && earlier(at, k.at))) continue;
            k.down = false;
            k.letGo = true;
            k.letGoUnseen = false;
            k.releasedAt = at;
        }
    }
    void wentDownSeen(quint32 code) {
        if (!knownCode(code)) return;
        seenDown_[code] = true;
        downBeforeFocus_[code] = false;
    }
    void keysDownAtFocus(const KeysDown& down) {
        downBeforeFocus_ = down & ~seenDown_;
        if (downBeforeFocus_.any()) quiet_.start();
    }

    // Whether a key down since `heldSince` can have repeated by `at`. Keys sent with no pause
    // (a typing tool, a bar-code reader, a remote desktop catching up) get the X server's
    // millisecond stamps, so a release and the next press of one instant are not always a repeat;
    // but a key repeats only once held for the keyboard's repeat delay. Unknown: it may.
    static bool heldLongEnoughToRepeat(quint64 heldSince, quint64 at) {
        if (at == 0 || heldSince == 0) return true;
        const std::optional<int> delay = xServerRepeatDelayMs();
        return !delay || !earlier(at + kStampSlackMs, heldSince + quint64(*delay));
    }

    heldkeys::Judgement judge(const QKeyEvent* e) {
        Key& k = keys_[e->key()];
        const quint64 at = e->timestamp();
        if (e->type() == k.type && at == k.at && (at != 0 || e == k.event)) return k.judgement;
        // Still on its way after later events: an event that acted on its first delivery.
        if (at != 0 && k.at != 0 && earlier(at, k.at)) return {};
        heldkeys::Judgement j;
        const quint32 code = e->nativeScanCode();
        if (knownCode(code)) seenDown_[code] = false;  // judged from now on as any other
        if (knownCode(code) && downBeforeFocus_[code]) {
            j.downBeforeFocus = true;
            // Let go of, unless the release is the first half of a repeat.
            if (e->type() == QEvent::KeyRelease && !e->isAutoRepeat()) downBeforeFocus_[code] = false;
        }
        if (e->type() == QEvent::KeyPress) {
            // A key repeats only once held for the keyboard's repeat delay: a press sooner than that
            // after the key's own press is a new one, its release gone where the program did not
            // hear of it (to a box that closed on the press, or to another program's window). The
            // delay is asked of the X server only for a press that may be a repeat.
            if ((k.down || (at != 0 && at == k.releasedAt)) && heldLongEnoughToRepeat(k.heldSince, at))
                j.repeat = true;
            else if (k.letGoUnseen && at != 0 && k.at != 0)
                j.repeat = !earlier(k.at + kRepeatGapMs, at) && heldLongEnoughToRepeat(k.heldSince, at);
            else
                // Qt flags the first press after a release that went to another window as a
                // repeat: the flag counts only for a key not known to have gone up since.
                j.repeat = e->isAutoRepeat() && !k.letGo;
            // A key pressed before the focus came went down at a time the program never saw.
            if (!j.repeat) k.heldSince = j.downBeforeFocus ? 0 : at;
            k.down = true;
            k.letGo = false;
            k.letGoUnseen = false;
        } else {
            // A release flagged as auto-repeated leaves the key down; any other may be the first
            // half of a repeat, which the press of the same instant then shows. Qt flags a release
            // followed by a press of the same instant, which a burst of keys also gives.
            j.repeat = e->isAutoRepeat() && heldLongEnoughToRepeat(k.heldSince, at);
            if (!j.repeat) {
                k.down = false;
                k.letGo = true;
                k.letGoUnseen = false;
                k.releasedAt = at;
            }
        }
        if (code != 0) k.scanCode = code;
        k.event = e;
        k.type = e->type();
        k.at = at;
        k.judgement = j;
        if (k.down || downBeforeFocus_.any()) quiet_.start();
        return j;
    }

private:
    struct Key {
        quint64 heldSince = 0;  // the press that put the key down
        bool down = false;
        bool letGo = false;        // known to have gone up since its last press
        bool letGoUnseen = false;  // and only because the keyboard said so
        quint64 releasedAt = 0;
        quint32 scanCode = 0;
        // The latest event of the key and the answer it got.
        const QEvent* event = nullptr;
        QEvent::Type type = QEvent::None;
        quint64 at = 0;
        heldkeys::Judgement judgement;
    };
    QHash<int, Key> keys_;
    KeysDown downBeforeFocus_;
    KeysDown seenDown_;  // went down in a window of the program, not judged yet
    QTimer quiet_;
};

QPointer<HeldKeys> g_keys;

}  // namespace

void setKeyboardQuery(KeyboardQuery query) { g_query = std::move(query); }

namespace heldkeys {

void follow() {
    if (g_keys || !qApp) return;
    g_keys = new HeldKeys(qApp);
}

Judgement judge(const QKeyEvent* event) {
    follow();
    if (!g_keys) return {event->isAutoRepeat(), false};
    return g_keys->judge(event);
}

void nativeFocusIn() {
    follow();
    if (!g_keys) return;
    g_keys->nativeFocus_ = true;
    g_keys->focusChanged(true, true);
}

void wentUpUnheard(quint32 scanCode, quint64 timestamp) {
    if (g_keys) g_keys->wentUpUnheard(scanCode, timestamp);
}

void keysDownAtFocus(const KeysDown& down) {
    if (g_keys) g_keys->keysDownAtFocus(down);
}

void wentDownSeen(quint32 scanCode) {
    if (g_keys) g_keys->wentDownSeen(scanCode);
}

}  // namespace heldkeys
}  // namespace qv
