#pragma once
// The keyboard's rules under X (Keyboard.h): what only the X server can tell.

#include <optional>

#include "desktop/HeldKeys.h"

class QWindow;

namespace qv {

// The keys the X server holds down now; no answer on another platform.
std::optional<KeysDown> xServerKeysDown();

// How long the X server waits, in milliseconds, before a held key repeats; no answer on another
// platform.
std::optional<int> xServerRepeatDelayMs();

// Under X, follows the window system's own focus and key events (calling it again, or on another
// platform, does nothing):
//  - a window of the program getting the focus asks which keys are down (HeldKeys.h), and takes
//    the exact answer that X sends with the focus to the windows that asked for it
//    (followKeysWithFocus);
//  - every key event of a window, and every press and release of its three mouse buttons, goes
//    through TypeAhead.h: one kept is handed back through the X server, to the same window, once
//    its turn comes; a close request from the window manager tells it which modifiers went with
//    it.
void followX11Keyboard();

// Asks X to tell, with every focus `window` gets, which keys were down at that moment (KeymapNotify).
void followKeysWithFocus(QWindow* window);

}  // namespace qv
