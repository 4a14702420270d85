#pragma once
// Enter and the keypad's Enter press the focused push button, as Space does.

namespace qv {

// Installs, once for the application, the rule for every push button of every window. Buttons
// of dialogs keep Qt's own handling (Enter presses the default button); entry fields and every
// other control keep their own Enter handling.
void enterPressesFocusedButton();

}  // namespace qv
