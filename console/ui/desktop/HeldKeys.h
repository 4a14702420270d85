#pragma once
// Which keys are down, as far as the program can tell: the keyboard part of the keyboard's rules
// (Keyboard.h, rule 2).
//
// A held key repeats its press. Under X the repeats come as further presses, either alone or each
// after a release with the same time stamp, and Qt flags only some of them as auto-repeated (under
// a window manager fewer still). So the program follows which keys are down itself: a press of a
// key that is still down, or the press that follows a release of the same instant, is a repeat.
//
// A key may also go down or up where the program does not see it: in another program's window,
// or on its way to a window that a message box has just blocked or that has just closed (Qt drops
// such a release). So whenever a window of the program gets the focus, the keyboard is asked
// which keys are down: those it says are up are let go of, and those it says are down went down
// before the focus came, somewhere else; they act nowhere until let go of and pressed again.

#include <QtGlobal>
#include <bitset>
#include <functional>
#include <optional>

class QKeyEvent;

namespace qv {

// The keys down now, by native scan code (X key codes are 8-bit).
using KeysDown = std::bitset<256>;

// Asks the keyboard which keys are down now; no answer where the platform gives none (the keys
// are then taken as let go of when the program loses the focus, and none as down when it gets it).
// The X server's keymap by default; tests put their own (an empty one: back to the default).
using KeyboardQuery = std::function<std::optional<KeysDown>()>;
void setKeyboardQuery(KeyboardQuery query);

namespace heldkeys {

// Starts following the keys (calling it again does nothing).
void follow();

// What the keyboard says of a key event, judged once per event (a window hands it on to the
// focused control and a control to its parent: those deliveries get the same answer).
struct Judgement {
    bool repeat = false;           // a repeat of a key still down
    bool downBeforeFocus = false;  // the key went down before the focus came to the program
};
Judgement judge(const QKeyEvent* event);

// Under X a window of the program got the focus, as the window system's own events tell: they come
// before any key the window gets, and also when Qt does not report a focus that left and came back
// quickly. From the first of them on, Qt's own focus changes only let go of keys.
void nativeFocusIn();
// The keys that were down at the very moment of that focus, as the window system tells right after
// it: exact where asking the keyboard a moment later may take a key pressed since for one held before.
void keysDownAtFocus(const KeysDown& down);

// A key went down in a window of the program, which hands it to a box that does not have the
// focus yet (TypeAhead.h): when the box gets the focus, the key was not down before the focus came.
void wentDownSeen(quint32 scanCode);

// A key went up, though the window it went up in hears of it only later (TypeAhead.h).
void wentUpUnheard(quint32 scanCode, quint64 timestamp);

}  // namespace heldkeys
}  // namespace qv
