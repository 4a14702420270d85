#include "desktop/EnterKey.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>

#include "desktop/HeldKeys.h"

namespace qv {

namespace {

const char* const kCoverProperty = "qvKeysReachUnder";

bool opaque(const QWidget* w) { return w->autoFillBackground() || w->testAttribute(Qt::WA_OpaquePaintEvent); }

// Shown, and not wholly covered by the panels and pictures laid over it (`ignored` left out).
// A control's own children do not hide it, unlike QWidget::visibleRegion.
bool seenByOperator(const QWidget* w, const QWidget* ignored = nullptr) {
    if (!w->isVisible()) return false;
    QRegion seen(w->rect());
    for (const QWidget* c = w; !c->isWindow() && c->parentWidget(); c = c->parentWidget()) {
        const QWidget* p = c->parentWidget();
        seen.translate(c->pos());
        seen &= p->rect();
        const QObjectList& siblings = p->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(c)) + 1; i < siblings.size(); ++i) {
            const auto* s = qobject_cast<const QWidget*>(siblings.at(i));
            if (s && s != ignored && !s->isWindow() && s->isVisible() && opaque(s)) seen -= s->geometry();
        }
        if (seen.isEmpty()) return false;
    }
    return true;
}

QWidget* coverLetThrough(const QWidget* w) {
    return qobject_cast<QWidget*>(w->property(kCoverProperty).value<QObject*>());
}

// Seen, or under a cover that a press of it takes away.
bool reachable(const QWidget* w) {
    if (seenByOperator(w)) return true;
    const QWidget* cover = coverLetThrough(w);
    return cover && cover->isVisible() && seenByOperator(w, cover);
}

// Enter, Space and the rest with Shift, Ctrl, Alt or Meta held (the keypad's own flag aside).
bool modified(const QKeyEvent* key) { return (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier; }

bool tabStop(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible() && !w->focusProxy();
}

class KeysReachWhatIsSeen : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            passOverHiddenTabStop(watched, static_cast<QFocusEvent*>(event)->reason());
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Only a plain Enter acts: a focused box button would take Shift+Enter, a dialog not.
        if (enter && modified(key)) return true;
        auto* w = qobject_cast<QWidget*>(watched);
        // Judged once, where the window hands the key to its focused control.
        if (!w || w != w->window()->focusWidget()) return enterOnButton(watched, key, enter);
        // (A window not shown, as in tests that drive one unseen, keeps every key.)
        if (w->isVisible() && !seenByOperator(w)) {
            if (reachable(w) && pressUnderCover(w, key, enter)) return true;
            // The focus stayed on a control that a panel or a picture now covers: the key goes
            // to what the operator sees there.
            QWidget* window = w->window();
            QWidget* top = window->childAt(w->mapTo(window, w->rect().center()));
            if (top && top != w && !w->isAncestorOf(top)) QApplication::sendEvent(top, key);
            return true;
        }
        return enterOnButton(watched, key, enter);
    }

private:
    // A plain Enter (a modified one never gets here) on a focused push button outside dialogs
    // presses it, once per press.
    static bool enterOnButton(QObject* watched, QKeyEvent* key, bool enter) {
        if (!enter) return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->isEnabled()) return false;
        // A dialog's buttons are auto-default: Qt already presses them (or the default one).
        if (button->autoDefault() || button->isDefault()) return false;
        // A held key is one press: its repeats must not draw ball after ball.
        if (!isRepeatedPress(key)) button->click();
        return true;
    }

    // A button under the cover it takes away: Enter and Space press it (on the press, since the
    // cover it puts up again may hide it before the release). Other keys go to the cover.
    static bool pressUnderCover(QWidget* w, QKeyEvent* key, bool enter) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button || !(enter || key->key() == Qt::Key_Space)) return false;
        if (modified(key)) return true;
        if (button->isEnabled() && !isRepeatedPress(key)) button->click();
        return true;
    }

    // Tab and Shift+Tab go on to the next control the operator sees, in the same direction.
    static void passOverHiddenTabStop(QObject* watched, Qt::FocusReason reason) {
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) return;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w != QApplication::focusWidget() || reachable(w)) return;
        const bool forward = reason == Qt::TabFocusReason;
        for (QWidget* c = w;;) {
            c = forward ? c->nextInFocusChain() : c->previousInFocusChain();
            if (!c || c == w) return;
            if (c->window() == w->window() && tabStop(c) && reachable(c)) {
                c->setFocus(reason);
                return;
            }
        }
    }
};

}  // namespace

void enterPressesFocusedButton() {
    static KeysReachWhatIsSeen* filter = nullptr;
    if (filter || !qApp) return;
    followHeldKeys();
    filter = new KeysReachWhatIsSeen(qApp);
    qApp->installEventFilter(filter);
}

bool closesCover(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}

void keysReachUnder(QWidget* control, QWidget* cover) {
    control->setProperty(kCoverProperty, QVariant::fromValue(static_cast<QObject*>(cover)));
}

}  // namespace qv
