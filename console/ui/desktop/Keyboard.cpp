#include "desktop/Keyboard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlatformSurfaceEvent>
#include <QPushButton>
#include <QWindow>

#include "desktop/TypeAhead.h"
#include "desktop/X11Keyboard.h"

namespace qv {

namespace {

const char* const kCoverProperty = "qvKeysReachUnder";

// What a widget asked of the rules (4, 6 and 8), held by the widget itself: it goes with the
// widget, and a later widget never finds it. Found among the widget's children by its type.
class AskedOfKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    std::function<void(QChar)> fieldKey;
    std::function<void()> closeCover;
    bool closeOnEsc = false;

    static const AskedOfKeys* of(const QObject* o) {
        return o->findChild<const AskedOfKeys*>(QString(), Qt::FindDirectChildrenOnly);
    }
    static AskedOfKeys& at(QObject* o) {
        auto* asked = o->findChild<AskedOfKeys*>(QString(), Qt::FindDirectChildrenOnly);
        return asked ? *asked : *new AskedOfKeys(o);
    }
};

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

bool tabStop(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible() && !w->focusProxy();
}

// Shift, Ctrl, Alt or Meta held (the keypad's own flag aside).
Qt::KeyboardModifiers held(const QKeyEvent* key) { return key->modifiers() & ~Qt::KeypadModifier; }

bool isEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

// The character a field's handler sees (rule 4); none for keys that type nothing.
QChar fieldCharacter(const QKeyEvent* key) {
    if (isEnter(key)) return QChar((held(key) & ~Qt::ShiftModifier) ? 10 : 13);
    if (key->text().isEmpty() || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return QChar();
    return key->text().at(0);
}

// What `w`, or the widget of its window that holds it, asked for (`wanted` says which).
template <typename Wanted>
const AskedOfKeys* askedAt(const QObject* w, Wanted wanted) {
    for (const QObject* o = w; o; o = o->parent()) {
        const AskedOfKeys* asked = AskedOfKeys::of(o);
        if (asked && wanted(*asked)) return asked;
        if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()) break;
    }
    return nullptr;
}

class KeyboardRules : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::WindowBlocked:
            case QEvent::WindowUnblocked:
                if (auto* window = qobject_cast<QWindow*>(watched))
                    typeahead::windowBlocked(window, event->type() == QEvent::WindowBlocked);
                return false;
            case QEvent::PlatformSurface:
                if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                    QPlatformSurfaceEvent::SurfaceCreated)
                    followKeysWithFocus(qobject_cast<QWindow*>(watched));
                return false;
            case QEvent::FocusIn:
                passOverHiddenTabStop(watched, static_cast<QFocusEvent*>(event)->reason());
                return false;
            case QEvent::ShortcutOverride:
                if (watched->isWindowType()) typeahead::handedOn(static_cast<QKeyEvent*>(event));
                return false;
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                if (watched->isWindowType()) typeahead::handedOn(static_cast<QKeyEvent*>(event));
                return keyEvent(watched, static_cast<QKeyEvent*>(event));
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
                if (watched->isWindowType()) typeahead::handedOn(static_cast<QMouseEvent*>(event));
                return false;
            default:
                return false;
        }
    }

private:
    const QKeyEvent* resent_ = nullptr;

    bool keyEvent(QObject* watched, QKeyEvent* key) {
        // 1. A press belongs to its window: one that went down behind a box never got here
        // (TypeAhead.h).
        if (key == resent_) return false;
        const bool press = key->type() == QEvent::KeyPress;
        const bool enter = isEnter(key);
        const bool space = key->key() == Qt::Key_Space;
        auto* button = qobject_cast<QAbstractButton*>(watched);

        // 2. Held keys.
        const heldkeys::Judgement judged = heldkeys::judge(key);
        if (!press) return false;
        if (judged.downBeforeFocus) return true;
        if (judged.repeat && (enter || key->key() == Qt::Key_Escape || (space && button))) return true;
        if (space && button && key->isAutoRepeat() && !judged.repeat && !held(key)) {
            // Qt flags the first press after a release in another window as a repeat, and a
            // button then takes neither it nor its release: it is a new press here.
            QKeyEvent fresh(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                            key->nativeVirtualKey(), key->nativeModifiers(), key->text(), false,
                            key->count());
            fresh.setTimestamp(key->timestamp());
            resent_ = &fresh;
            QApplication::sendEvent(watched, &fresh);
            resent_ = nullptr;
            return true;
        }

        // 3. What is seen: judged once, where the window hands the key to its focused control.
        // (A window not shown, as in tests that drive one unseen, keeps every key.)
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w == w->window()->focusWidget() && w->isVisible() && !seenByOperator(w)) {
            if (reachable(w) && pressUnderCover(w, key, enter)) return true;
            // The focus stayed on a control that a panel or a picture now covers: the key goes
            // to what the operator sees there.
            QWidget* window = w->window();
            QWidget* top = window->childAt(w->mapTo(window, w->rect().center()));
            if (top && top != w && !w->isAncestorOf(top)) QApplication::sendEvent(top, key);
            return true;
        }

        // 4. Entry fields.
        const AskedOfKeys* asked = AskedOfKeys::of(watched);
        if (asked && asked->fieldKey) {
            const QChar c = fieldCharacter(key);
            // A copy: the handler may ask a question, and what runs meanwhile may ask more.
            const std::function<void(QChar)> handler = asked->fieldKey;
            if (!c.isNull()) handler(c);
            return c == QChar(10);  // Ctrl+Enter and the like act nowhere else
        }

        // 5. Modified keys: judged at the control the window hands them to, which may be a field.
        if (enter && held(key) && w) return true;
        if (space && button && held(key)) return true;

        // 6. Pictures.
        if (enter || key->key() == Qt::Key_Escape) {
            if (const auto* cover =
                    askedAt(watched, [](const AskedOfKeys& a) { return bool(a.closeCover); })) {
                const std::function<void()> closeCover = cover->closeCover;
                closeCover();
                return true;
            }
        }

        // 7. Buttons.
        if (enter) return enterOnButton(watched);

        // 8. Windows.
        if (key->key() == Qt::Key_Escape && !held(key) && asked && asked->closeOnEsc) {
            static_cast<QWidget*>(watched)->close();
            return true;
        }
        return false;
    }

    // A plain Enter on a focused push button outside dialogs presses it (its repeats never get
    // here).
    static bool enterOnButton(QObject* watched) {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->isEnabled()) return false;
        // A dialog's buttons are auto-default: Qt already presses them (or the default one).
        if (button->autoDefault() || button->isDefault()) return false;
        button->click();
        return true;
    }

    // A button under the cover it takes away: Enter and Space press it (on the press, since the
    // cover it puts up again may hide it before the release). Other keys go to the cover.
    static bool pressUnderCover(QWidget* w, QKeyEvent* key, bool enter) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button || !(enter || key->key() == Qt::Key_Space)) return false;
        if (held(key)) return true;
        if (button->isEnabled()) button->click();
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

void installKeyboardRules() {
    static KeyboardRules* rules = nullptr;
    if (rules || !qApp) return;
    heldkeys::follow();
    followX11Keyboard();
    rules = new KeyboardRules(qApp);
    qApp->installEventFilter(rules);
}

void keysReachUnder(QWidget* control, QWidget* cover) {
    control->setProperty(kCoverProperty, QVariant::fromValue(static_cast<QObject*>(cover)));
}

void onFieldKey(QLineEdit* field, std::function<void(QChar)> handler) {
    AskedOfKeys::at(field).fieldKey = std::move(handler);
}

void closesOnKeys(QWidget* cover, std::function<void()> close) {
    AskedOfKeys::at(cover).closeCover = std::move(close);
}

void closesOnEsc(QWidget* window) { AskedOfKeys::at(window).closeOnEsc = true; }

}  // namespace qv

#include "Keyboard.moc"
