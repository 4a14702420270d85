#pragma once
// Whether a window's activation is a switch to it from another window of the program. A return
// to a window from a message box it opened (once the box closes, the window manager gives the
// focus back to it), or from another program, is no such switch: those returns leave the
// window as it was.

class QWidget;

namespace qv {

// Starts following the focused window of the program; call before any window can be activated
// (the windows call it from their constructors). Calling it again does nothing.
void followWindowActivation();

// For a window that has just become the active window: false when the window focused before
// it (moments without a focused window not counted) was a dialog or message box, or the window
// itself (a return from another program); true otherwise, also for the first activation.
bool activatedFromOtherWindow(const QWidget* window);

// Before a window placed at a given spot first appears: moves it left and up, as far as needed
// and never past the screen's corner, for its frame to fit the screen's available area, so
// that its title bar and close box can be reached on a smaller screen.
void keepWithinScreen(QWidget* window);

// Shows a window of the program and brings it to the front, out of the minimised state too:
// show(), raise() and activateWindow() leave a minimised window minimised. It first appears
// within the screen (keepWithinScreen).
void bringToFront(QWidget* window);

// The window the operator is looking at, for a message box to be centred on: the window they
// last pressed a key or a mouse button in (or asked to close), else the active window, else
// the main window; never a hidden or minimised one. nullptr while no window is on the screen.
QWidget* windowInView();

}  // namespace qv
