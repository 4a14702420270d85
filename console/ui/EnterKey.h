#pragma once
// Enter and the keypad's Enter press the focused push button, as Space does, once per press; and
// neither key reaches a button that the operator cannot see.

namespace qv {

// Installs, once for the application, the rule for every push button of every window. Buttons
// of dialogs keep Qt's own handling (Enter presses the default button); entry fields and every
// other control keep their own Enter handling. A held key is one press (HeldKeys.h). A button
// that lies under a panel or a picture shown over it takes neither Enter nor Space.
void enterPressesFocusedButton();

}  // namespace qv
