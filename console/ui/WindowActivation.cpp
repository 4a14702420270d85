#include "WindowActivation.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace qv {

namespace {

// The last window of the program that had the focus. The widgets hear of an activation before
// the focus-window signal is sent, so while a window handles its activation this still names
// the window focused before it.
struct LastFocus {
    QPointer<QWindow> window;
    bool dialog = false;  // kept as well: a message box is gone by the time its owner is back
    bool seen = false;
    bool following = false;
};

LastFocus& lastFocus() {
    static LastFocus last;
    return last;
}

void remember(QWindow* window) {
    if (!window) return;  // focus left the program, or is passing between two windows
    LastFocus& last = lastFocus();
    last.window = window;
    last.dialog = window->type() == Qt::Dialog || window->modality() != Qt::NonModal;
    last.seen = true;
}

}  // namespace

void followWindowActivation() {
    LastFocus& last = lastFocus();
    if (last.following || !qGuiApp) return;
    last.following = true;
    remember(QGuiApplication::focusWindow());
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, &remember);
}

bool activatedFromOtherWindow(const QWidget* window) {
    const LastFocus& last = lastFocus();
    if (!last.seen) return true;
    if (last.dialog) return false;
    return !(last.window && window && last.window == window->windowHandle());
}

}  // namespace qv
