#include "desktop/HeldKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <memory>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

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

std::optional<bool> xServerKeyDown(quint32 scanCode) {
#if QT_CONFIG(xcb)
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || scanCode == 0 || scanCode > 255) return std::nullopt;  // X key codes are 8-bit
    const std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> keymap(
        xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr), &std::free);
    if (!keymap) return std::nullopt;
    return ((keymap->keys[scanCode / 8] >> (scanCode % 8)) & 1) != 0;
#else
    Q_UNUSED(scanCode);
    return std::nullopt;
#endif
}

KeyboardQuery g_query;

class HeldKeys : public QObject {
public:
    explicit HeldKeys(QObject* parent) : QObject(parent) {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &HeldKeys::letGoOfReleasedKeys);
        quiet_.setSingleShot(true);
        quiet_.setInterval(kQuietMs);
        connect(&quiet_, &QTimer::timeout, this,
                [this] { letGoOfReleasedKeys(QGuiApplication::focusWindow()); });
    }

    // A release may have been dropped on its way (see HeldKeys.h), or have gone to another program
    // (the focus may even come back before the program hears of its going): the keyboard tells
    // which keys are down; without its word, keys are let go of with the focus.
    void letGoOfReleasedKeys(QWindow* focus) {
        bool stillDown = false;
        for (Key& k : keys_) {
            if (!k.down) continue;
            const std::optional<bool> held = g_query ? g_query(k.scanCode) : xServerKeyDown(k.scanCode);
            if (held ? !*held : !focus) {
                k.down = false;
                k.letGo = true;
                k.letGoUnseen = true;
            }
            stillDown = stillDown || (held && *held);
        }
        if (stillDown) quiet_.start();
    }

    // Whether a press or release belongs to a repeat. Each event is judged once: the window hands
    // it on to the focused control and a control to its parent, and those deliveries (also one that
    // comes back after a message box opened by it has closed) get the same answer.
    bool repeated(const QKeyEvent* e) {
        Key& k = keys_[e->key()];
        const quint64 at = e->timestamp();
        if (e->type() == k.type && at == k.at && (at != 0 || e == k.event)) return k.repeat;
        // Still on its way after later events: an event that acted on its first delivery.
        if (at != 0 && k.at != 0 && earlier(at, k.at)) return false;
        bool repeat;
        if (e->type() == QEvent::KeyPress) {
            if (k.down || (at != 0 && at == k.releasedAt))
                repeat = true;
            else if (k.letGoUnseen && at != 0 && k.at != 0)
                repeat = !earlier(k.at + kRepeatGapMs, at);
            else
                // Qt flags the first press after a release that went to another window as a
                // repeat: the flag counts only for a key not known to have gone up since.
                repeat = e->isAutoRepeat() && !k.letGo;
            k.down = true;
            k.letGo = false;
            k.letGoUnseen = false;
        } else {
            // A release flagged as auto-repeated leaves the key down; any other may be the first
            // half of a repeat, which the press of the same instant then shows.
            repeat = e->isAutoRepeat();
            if (!repeat) {
                k.down = false;
                k.letGo = true;
                k.letGoUnseen = false;
                k.releasedAt = at;
            }
        }
        if (e->nativeScanCode() != 0) k.scanCode = e->nativeScanCode();
        k.event = e;
        k.type = e->type();
        k.at = at;
        k.repeat = repeat;
        if (k.down) quiet_.start();
        return repeat;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!repeated(key) || event->type() != QEvent::KeyPress) return false;
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
                return true;
            case Qt::Key_Space:  // in a text a held Space goes on typing blanks
                return qobject_cast<QAbstractButton*>(watched) != nullptr;
            default:
                return false;
        }
    }

private:
    struct Key {
        bool down = false;
        bool letGo = false;        // known to have gone up since its last press
        bool letGoUnseen = false;  // and only because the keyboard said so
        quint64 releasedAt = 0;
        quint32 scanCode = 0;
        // The latest event of the key and the answer it got.
        const QEvent* event = nullptr;
        QEvent::Type type = QEvent::None;
        quint64 at = 0;
        bool repeat = false;
    };
    QHash<int, Key> keys_;
    QTimer quiet_;
};

QPointer<HeldKeys> g_keys;

}  // namespace

void followHeldKeys() {
    if (g_keys || !qApp) return;
    g_keys = new HeldKeys(qApp);
    qApp->installEventFilter(g_keys);
}

void setKeyboardQuery(KeyboardQuery query) { g_query = std::move(query); }

bool isRepeatedPress(const QKeyEvent* event) {
    followHeldKeys();
    if (!g_keys) return event->isAutoRepeat();
    return event->type() == QEvent::KeyPress && g_keys->repeated(event);
}

}  // namespace qv
