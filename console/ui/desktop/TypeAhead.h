#pragma once
// Keys typed ahead for a window that a box now blocks (Keyboard.h, rule 1).
//
// Keys typed while the program is busy wait in the window system's queue, and the program takes
// them all at once when it is free again. If one of them shows a box (an Enter asking a question),
// the keys typed after it went down in the window before the box was shown: they belong to that
// window, not to the box. Qt would hand them to the box (a typed Enter answering a question never
// seen) or drop them as meant for a blocked window (a typed entry gone without a trace). So:
//  - the window system hands a window one key at a time: the next waits until Qt has handed the
//    one before on, so that a key showing a box is known to do so before the next is let through;
//  - keys of a window that a box blocks, and every key after them, wait, and reach the window once
//    no box blocks it, one by one and in the order typed, before any key typed later;
//  - keys pressed once the box is on the screen are the box's, even those that reach the window
//    before the box has the focus.
// Clicks go the same way, in one order with the keys: Qt drops a click for a window that a box
// blocks by the time it is handed on, so a click made before the box came (while the program was
// busy) would be lost while the keys typed after it reach the window, and another control than the
// one the click chose. A click made once the box is on the screen is Qt's to refuse, as always.
// A modifier down when the window system asks the window to close (the window manager's Alt+F4),
// or when a box comes to block it, went with that request: its release is not the window's. Handed
// on after the box, alone, it would read as the modifier tapped by itself, and Alt tapped alone
// gives the keyboard to the menu bar. (The modifiers held come with every key event anyway.)
// What waits is the window's own (a child object of the window): it goes with the window, and a
// window keeps at most kMostKeysKept of them.

#include <QtGlobal>
#include <functional>

class QKeyEvent;
class QMouseEvent;
class QWindow;

namespace qv::typeahead {

// More keys than an operator types ahead of any question; further keys are dropped.
constexpr int kMostKeysKept = 512;

// A key event as the window system gave it: a press or a release, its key's native scan code and
// its time stamp. Or a mouse button's (`button`): the button's number in place of the scan code.
// `modifier`: the key is Shift, Ctrl, Alt or another modifier (what the event is, not which one).
struct KeyEvent {
    bool release = false;
    quint32 scanCode = 0;
    quint64 timestamp = 0;
    bool button = false;
    bool modifier = false;
    bool operator==(const KeyEvent& o) const {
        return release == o.release && scanCode == o.scanCode && timestamp == o.timestamp &&
               button == o.button;
    }
};

// Hands a kept key event to the window system again, for `window`; it comes back through
// `keep` with `handedBack` set.
using HandBack = std::function<void(QWindow* window)>;

// A box blocks `window`, or no longer does.
void windowBlocked(QWindow* window, bool blocked);

// The window system gives `window` a key event (`handedBack`: one this unit handed back). False:
// Qt takes it now. True: it is kept, and handed back once its turn comes. A release kept behind a
// box is a key let go of all the same (HeldKeys.h): a new press of it, in the box included, is a
// press of its own.
bool keep(QWindow* window, const KeyEvent& event, bool handedBack, HandBack handBack);

// A box that blocks the program's other windows is on the screen now: a key those windows get
// from now on was pressed with the box in view, and is the box's. The window system gives the box
// the focus a moment after showing it; keys pressed meanwhile go to the window that had the focus,
// and wait for the box to get it.
void boxMapped(QWindow* box);
// The window system asks `window` to close (after the keys it gave before, before those after).
void closeAsked(QWindow* window);
// The window system gave `window` the focus.
void focusCame(QWindow* window);

// Qt hands a key event to a window (seen at the window, before its controls): the key let through
// has been taken, and the next may follow.
void handedOn(const QKeyEvent* event);
// The same for a press or release of a mouse button.
void handedOn(const QMouseEvent* event);

}  // namespace qv::typeahead
