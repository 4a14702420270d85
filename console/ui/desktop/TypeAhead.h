#pragma once
// Keys typed ahead for a window that a box now blocks (Keyboard.h, rule 1).
//
// Keys typed while the program is busy wait in the window system's queue. When the busy work
// ends by showing a box, the keys that went down in the window before the box was shown belong to
// that window, not to the box: Qt would hand them to the box (a typed Enter answering a question
// never seen) or drop them as meant for a blocked window (a typed entry gone without a trace). So
// they wait for the box to go, then reach the window in the order typed.

#include <QtGlobal>
#include <functional>

class QWindow;

namespace qv::typeahead {

// A box blocks `window`, or no longer does.
void windowBlocked(QWindow* window, bool blocked);

// A key event as the window system gave it: a press or a release, its key's native scan code and
// its time stamp.
struct KeyEvent {
    bool release = false;
    quint32 scanCode = 0;
    quint64 timestamp = 0;
};

// Keeps a key event that went down or up in `window` while a box blocks it: `deliver` hands it
// to the window once no box blocks it, in the order kept. False when the window takes keys now.
// A release kept is a key let go of all the same (HeldKeys.h): a new press of it, in the box
// included, is a press of its own.
bool keep(QWindow* window, const KeyEvent& event, std::function<void()> deliver);

}  // namespace qv::typeahead
