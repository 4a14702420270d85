#pragma once
// One press of a key is one action, however long the key is held.
//
// A held key repeats its press. Under X the repeats come as further presses, either alone or each
// after a release with the same time stamp, and Qt flags only some of them as auto-repeated (under
// a window manager fewer still). So the program follows which keys are down itself: a press of a
// key that is still down, or the press that follows a release of the same instant, is a repeat.
//
// Qt drops the release of a key sent to a window that a message box has just blocked, or that has
// just closed (a quick Enter that opens a question, an Esc that closes one). So whenever the focus
// moves to another window, the keys that the keyboard itself says are up are taken as let go of.

#include <QtGlobal>
#include <functional>
#include <optional>

class QKeyEvent;

namespace qv {

// Starts following the keys for the whole application; call before any window can take keys
// (calling it again does nothing). From then on a repeated Enter (of either kind) or Esc reaches no
// control, and a repeated Space no button: a held key neither acts again nor answers a message box
// that appeared while it was down. Only a new press does.
void followHeldKeys();

// Whether this key press repeats a key that is still down.
bool isRepeatedPress(const QKeyEvent* event);

// Asks the keyboard whether the key of a native scan code is down now; no answer where the
// platform gives none (the keys are then taken as let go of when the program loses the focus).
// The X server's keymap by default; tests put their own (an empty one: back to the default).
using KeyboardQuery = std::function<std::optional<bool>(quint32 nativeScanCode)>;
void setKeyboardQuery(KeyboardQuery query);

}  // namespace qv
