#pragma once
// Enter and the keypad's Enter press the focused push button, as Space does, once per press; and
// keys reach only what the operator sees.

class QEvent;
class QWidget;

namespace qv {

// Installs, once for the application, the keyboard rules of every window:
//  - Enter presses the focused push button. Buttons of dialogs keep Qt's own handling (Enter
//    presses the default button); entry fields and every other control keep their own Enter.
//    A held key is one press (HeldKeys.h).
//  - A control that lies wholly under a panel or a picture shown over it takes no key: the key
//    goes to what covers it (Esc or Enter there closes a picture that closes on a click).
//  - Tab and Shift+Tab pass over such controls.
//  - Enter with Shift, Ctrl, Alt or Meta held does nothing anywhere, message boxes included:
//    only a plain Enter acts.
void enterPressesFocusedButton();

// `control` keeps its keys while `cover` lies over it, because a press of it takes the cover
// away ("Sortear pedra" under the ball picture it put up). Enter and Space press it.
void keysReachUnder(QWidget* control, QWidget* cover);

// Whether `event` is a press of Esc or either Enter: the keys that close a picture shown over the
// controls (the ball picture, the card models), as a click on it does.
bool closesCover(const QEvent* event);

}  // namespace qv
