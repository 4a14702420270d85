#pragma once
// The keyboard's rules, for every window of the program. One application filter applies them to
// each key event in this order; the first rule that takes the event ends it.
//
//   rule                 | keys                     | what happens
//   ---------------------+--------------------------+--------------------------------------------------
//   1 a press belongs to | any                      | a key that went down in a window that a box now
//     its window         |                          | blocks waits for the box to go, then reaches that
//                        |                          | window in the order typed, before any key typed
//                        |                          | later: it never answers the box (TypeAhead.h)
//   2 held keys          | any                      | a key already down when a window of the program got
//                        |                          | the focus acts nowhere until let go of and pressed
//                        |                          | again (HeldKeys.h)
//                        | Enter, keypad Enter, Esc;| a held key is one press: its repeats reach nothing,
//                        | Space on a button        | a box it opened included
//   3 what is seen       | any                      | a control wholly under a panel or a picture takes
//                        |                          | no key: the key goes to what covers it; a control
//                        |                          | let through (keysReachUnder) takes Enter and Space
//                        | Tab, Shift+Tab           | pass over such controls
//   4 entry fields       | any that types; Enter    | the field's handler (onFieldKey) sees the key
//                        |                          | first: Enter and Shift+Enter as character 13, Enter
//                        |                          | with Ctrl, Alt or Meta as character 10 (and no
//                        |                          | further); then the field handles it
//   5 modified keys      | Enter with Shift, Ctrl,  | act nowhere: on a button, in a box, on a picture
//                        | Alt or Meta; Space with  |
//                        | them on a button         |
//   6 pictures           | Esc, Enter, keypad Enter | close a picture shown over the controls
//                        |                          | (closesOnKeys), as a click does
//   7 buttons            | Enter, keypad Enter      | press the focused push button outside dialogs, as
//                        |                          | Space does; a dialog's own buttons keep Qt's
//                        |                          | handling (Enter presses the default button)
//   8 windows            | Esc                      | closes a window that closes on Esc (closesOnEsc)
//
// Past these rules, keys are the controls' own: Qt's, and a few of the program's widgets, each in its
// key handler (the grids let Ctrl+Tab and Ctrl+Shift+Tab leave them, the winners list scrolls and
// selects). On a platform that cannot say which keys are down,
// rule 2 takes keys as let go of when the program loses the focus, and rule 1 keeps nothing.

#include <QtGlobal>
#include <functional>

#include "desktop/HeldKeys.h"

class QChar;
class QLineEdit;
class QWidget;

namespace qv {

// Installs the rules for the whole application, once (calling it again does nothing).
void installKeyboardRules();

// Rule 3: `control` keeps Enter and Space while `cover` lies over it, because a press of it takes
// the cover away ("Sortear pedra" under the ball picture it put up).
void keysReachUnder(QWidget* control, QWidget* cover);

// Rule 4: every key press in `field` reaches `handler` with its character, before the field
// handles it.
void onFieldKey(QLineEdit* field, std::function<void(QChar)> handler);

// Rule 6: Esc, Enter and the keypad's Enter on `cover` (or on what it holds) call `close`.
void closesOnKeys(QWidget* cover, std::function<void()> close);

// Rule 8: Esc closes `window`.
void closesOnEsc(QWidget* window);

}  // namespace qv
