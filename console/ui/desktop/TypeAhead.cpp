#include "desktop/TypeAhead.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QWindow>

#include "desktop/HeldKeys.h"

namespace qv::typeahead {

namespace {

struct Waiting {
    QPointer<QWindow> window;
    bool blocked = false;
    QVector<std::function<void()>> keys;
};

QHash<const QWindow*, Waiting>& windows() {
    static QHash<const QWindow*, Waiting> all;
    return all;
}

// Hands the kept keys on, in order, until a box blocks the window again (a kept Enter may ask a
// new question): the rest wait for that box in turn.
void deliverKept(const QWindow* window) {
    auto it = windows().find(window);
    while (it != windows().end() && it->window && !it->blocked && !it->keys.isEmpty()) {
        const std::function<void()> deliver = it->keys.takeFirst();
        deliver();
        it = windows().find(window);
    }
    if (it != windows().end() && (!it->window || (!it->blocked && it->keys.isEmpty()))) windows().erase(it);
}

}  // namespace

void windowBlocked(QWindow* window, bool blocked) {
    if (!window) return;
    Waiting& w = windows()[window];
    w.window = window;
    w.blocked = blocked;
    // Once the box is gone and the code that showed it has gone on.
    if (!blocked && !w.keys.isEmpty())
        QTimer::singleShot(0, window, [window] { deliverKept(window); });
    else if (!blocked)
        windows().remove(window);
}

bool keep(QWindow* window, const KeyEvent& event, std::function<void()> deliver) {
    auto it = windows().find(window);
    if (it == windows().end() || !it->window) return false;
    // Still waiting behind earlier keys: this one goes after them.
    if (!it->blocked && it->keys.isEmpty()) return false;
    it->keys.append(std::move(deliver));
    if (event.release) heldkeys::wentUpUnheard(event.scanCode, event.timestamp);
    return true;
}

}  // namespace qv::typeahead
