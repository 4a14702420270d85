#include "desktop/TypeAhead.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QWindow>
#include <bitset>
#include <optional>

#include "desktop/HeldKeys.h"

namespace qv::typeahead {

namespace {

// Qt hands a key let through on as soon as the program is free: one not handed on by then was
// taken by Qt itself (an input method's dead key), and the keys after it go on.
constexpr int kHandedOnWithinMs = 300;

struct Kept {
    KeyEvent event;
    HandBack handBack;
    bool handedBack = false;  // on its way back through the window system
};

// The keys of one window: the one let through to Qt, and those that wait. Found among the
// window's children by its type.
class WindowKeys : public QObject {
    Q_OBJECT
public:
    explicit WindowKeys(QWindow* window) : QObject(window), window_(window) {
        handedOnLate_.setSingleShot(true);
        handedOnLate_.setInterval(kHandedOnWithinMs);
        connect(&handedOnLate_, &QTimer::timeout, this, [this] {
            letThrough_.reset();
            handBackNext();
        });
    }

    // A window that goes with keys kept: the keys it kept the release of were let go of all the
    // same.
    ~WindowKeys() override {
        for (const Kept& k : std::as_const(kept_))
            if (k.event.release && !k.event.button)
                heldkeys::wentUpUnheard(k.event.scanCode, k.event.timestamp);
    }
    WindowKeys(const WindowKeys&) = delete;
    WindowKeys& operator=(const WindowKeys&) = delete;

    static WindowKeys* of(QWindow* window, bool make) {
        auto* keys = window->findChild<WindowKeys*>(QString(), Qt::FindDirectChildrenOnly);
        if (!keys && make) keys = new WindowKeys(window);
        return keys;
    }

    // The modifiers down now went with a key that another program took (a window manager's
    // Alt+F4) or that showed a box: their releases are not the window's.
    void modifiersSpent() { modifiersSpent_ |= modifiersDown_; }

    void setBlocked(bool blocked) {
        if (blocked) modifiersSpent();
        blocked_ = blocked;
        if (!blocked) boxInView_ = nullptr;
        if (blocked && letThrough_) {
            // Let through before the box was shown, but not yet handed on: Qt drops it now.
            kept_.prepend(*letThrough_);
            letThrough_.reset();
            handedOnLate_.stop();
        }
        // Once the box is gone and the code that showed it has gone on.
        if (!blocked) QTimer::singleShot(0, this, [this] { handBackNext(); });
    }

    bool keep(const KeyEvent& event, bool handedBack, HandBack handBack) {
        if (event.modifier && !event.button && !handedBack && event.scanCode < modifiersDown_.size()) {
            const bool spent = modifiersSpent_[event.scanCode];
            modifiersDown_[event.scanCode] = !event.release;
            modifiersSpent_[event.scanCode] = false;
            if (event.release && spent) {
                heldkeys::wentUpUnheard(event.scanCode, event.timestamp);
                return true;
            }
        }
        if (handedBack && !kept_.isEmpty() && kept_.first().handedBack && kept_.first().event == event) {
            if (blocked_) {
                kept_.first().handedBack = false;  // a box came meanwhile: after it, again
                return true;
            }
            letThrough(kept_.takeFirst());
            return false;
        }
        if (blocked_ && boxInView_ && !handedBack) {
            if (event.button) return false;  // clicked with the box in view: refused
            // Pressed with the box in view, before it had the focus.
            if (!event.release) heldkeys::wentDownSeen(event.scanCode);
            return of(boxInView_, true)->keep(event, false, std::move(handBack));
        }
        if (!blocked_ && !waitsForFocus_ && kept_.isEmpty() && !letThrough_) {
            letThrough({event, std::move(handBack)});
            return false;
        }
        if (kept_.size() >= kMostKeysKept) return true;
        kept_.append({event, std::move(handBack)});
        // Behind a box the key is let go of now, though the window hears of it only once the box
        // is gone; a key kept only to keep its turn is judged when it comes back (the release of a
        // repeat comes back before the press of the same instant).
        if (event.release && blocked_ && !event.button)
            heldkeys::wentUpUnheard(event.scanCode, event.timestamp);
        handBackNext();
        return true;
    }

    bool handedOn(const KeyEvent& event) {
        if (!letThrough_ || letThrough_->event != event) return false;
        letThrough_.reset();
        handedOnLate_.stop();
        // The next once this one has been taken.
        QTimer::singleShot(0, this, [this] { handBackNext(); });
        return true;
    }

    void boxMapped(QWindow* box) {
        if (box == window_) {
            waitsForFocus_ = QGuiApplication::focusWindow() != box;
        } else if (blocked_) {
            boxInView_ = box;
        }
    }

    void focusCame() {
        waitsForFocus_ = false;
        handBackNext();
    }

private:
    void letThrough(Kept key) {
        key.handedBack = false;
        letThrough_ = std::move(key);
        handedOnLate_.start();
    }

    void handBackNext() {
        if (blocked_ || waitsForFocus_ || letThrough_ || kept_.isEmpty() || kept_.first().handedBack) return;
        kept_.first().handedBack = true;
        const HandBack handBack = kept_.first().handBack;  // a copy: the call may change the queue
        handBack(window_);
    }

    QWindow* window_;
    bool blocked_ = false;
    QPointer<QWindow> boxInView_;  // blocking this window, on the screen
    bool waitsForFocus_ = false;   // a box on the screen that has not had the focus yet
    std::optional<Kept> letThrough_;
    QVector<Kept> kept_;
    QTimer handedOnLate_;
    // Modifier keys down in this window as the window system gave their events, and those of them
    // whose release the window is not to hear.
    std::bitset<256> modifiersDown_, modifiersSpent_;
};

}  // namespace

void windowBlocked(QWindow* window, bool blocked) {
    if (!window) return;
    if (WindowKeys* keys = WindowKeys::of(window, blocked)) keys->setBlocked(blocked);
}

bool keep(QWindow* window, const KeyEvent& event, bool handedBack, HandBack handBack) {
    if (!window) return false;
    return WindowKeys::of(window, true)->keep(event, handedBack, std::move(handBack));
}

void closeAsked(QWindow* window) {
    if (window) WindowKeys::of(window, true)->modifiersSpent();
}

void boxMapped(QWindow* box) {
    if (!box) return;
    WindowKeys::of(box, true)->boxMapped(box);
    for (QWindow* window : QGuiApplication::allWindows())
        if (WindowKeys* keys = WindowKeys::of(window, false); keys && window != box) keys->boxMapped(box);
}

void focusCame(QWindow* window) {
    if (WindowKeys* keys = window ? WindowKeys::of(window, false) : nullptr) keys->focusCame();
}

namespace {

void handedOn(const KeyEvent& what) {
    // Qt hands a key to the window with the focus, which may not be the one it went down in.
    for (QWindow* window : QGuiApplication::allWindows())
        if (WindowKeys* keys = WindowKeys::of(window, false); keys && keys->handedOn(what)) return;
}

}  // namespace

void handedOn(const QKeyEvent* event) {
    handedOn(KeyEvent{event->type() == QEvent::KeyRelease, event->nativeScanCode(), event->timestamp()});
}

void handedOn(const QMouseEvent* event) {
    // The window system's numbers of the three buttons kept (X's: 1 left, 2 middle, 3 right).
    quint32 number = 0;
    switch (event->button()) {
        case Qt::LeftButton:
            number = 1;
            break;
        case Qt::MiddleButton:
            number = 2;
            break;
        case Qt::RightButton:
            number = 3;
            break;
        default:
            return;
    }
    handedOn(KeyEvent{event->type() == QEvent::MouseButtonRelease, number, event->timestamp(), true});
}

}  // namespace qv::typeahead

#include "TypeAhead.moc"
