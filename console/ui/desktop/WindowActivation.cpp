#include "desktop/WindowActivation.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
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

bool onScreen(const QWidget* window) { return window && window->isVisible() && !window->isMinimized(); }

// The window the operator last acted in. Without a window manager a click does not make its
// window the active one, and a hidden window may stay active: the input tells where they are.
class OperatorInput : public QObject {
public:
    using QObject::QObject;
    QPointer<QWidget> window;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
                break;
            case QEvent::Close:
                if (event->spontaneous()) break;  // the close box or the window manager's close command
                return false;
            default:
                return false;
        }
        if (!watched->isWidgetType()) return false;
        QWidget* w = static_cast<QWidget*>(watched)->window();
        // A menu's popup belongs to the window of its menu bar.
        if (w->windowType() == Qt::Popup && w->parentWidget()) w = w->parentWidget()->window();
        // Message boxes and pickers are gone once answered; the window that opened them stays.
        if (w->windowType() != Qt::Dialog && w->windowType() != Qt::Popup) window = w;
        return false;
    }
};

OperatorInput* operatorInput = nullptr;

}  // namespace

void followWindowActivation() {
    LastFocus& last = lastFocus();
    if (last.following || !qGuiApp) return;
    last.following = true;
    remember(QGuiApplication::focusWindow());
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, &remember);
    operatorInput = new OperatorInput(qGuiApp);
    qGuiApp->installEventFilter(operatorInput);
}

bool activatedFromOtherWindow(const QWidget* window) {
    const LastFocus& last = lastFocus();
    if (!last.seen) return true;
    if (last.dialog) return false;
    return !(last.window && window && last.window == window->windowHandle());
}

void keepWithinScreen(QWidget* window) {
    if (!window || window->testAttribute(Qt::WA_WState_Created) || !window->testAttribute(Qt::WA_Moved))
        return;
    const QScreen* screen = QGuiApplication::screenAt(window->pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The window manager's frame is known only once a window is shown: take the main window's.
    QMargins frame;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == window || !qobject_cast<QMainWindow*>(w) || !onScreen(w)) continue;
        const QRect g = w->geometry(), f = w->frameGeometry();
        frame =
            QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
        break;
    }
    const QSize outer = window->size().grownBy(frame);
    QPoint p = window->pos();
    p.setX(qMax(area.left(), qMin(p.x(), area.right() + 1 - outer.width())));
    p.setY(qMax(area.top(), qMin(p.y(), area.bottom() + 1 - outer.height())));
    if (p != window->pos()) window->move(p);
}

void bringToFront(QWidget* window) {
    if (!window) return;
    keepWithinScreen(window);
    // Leaving the minimised state maps the window again; the activation below waits for that.
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* windowInView() {
    if (operatorInput && onScreen(operatorInput->window)) return operatorInput->window;
    if (QWidget* active = QApplication::activeWindow(); onScreen(active) && active->windowType() != Qt::Popup)
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && onScreen(w)) return w;
    return nullptr;
}

}  // namespace qv
