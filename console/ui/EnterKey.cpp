#include "EnterKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "HeldKeys.h"

namespace qv {

namespace {

// Shown, and not wholly covered by a panel, a picture or another opaque control laid over it.
bool seenByOperator(const QWidget* w) { return w->isVisible() && !w->visibleRegion().isEmpty(); }

class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter && key->key() != Qt::Key_Space) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->isEnabled()) return false;
        // The focus can stay on a button that a panel now covers: the key goes nowhere.
        if (!seenByOperator(button)) return true;
        // A dialog's buttons are auto-default: Qt already presses them (or the default one).
        if (!enter || button->autoDefault() || button->isDefault()) return false;
        // A held key is one press: its repeats must not draw ball after ball.
        if (!isRepeatedPress(key)) button->click();
        return true;
    }
};

}  // namespace

void enterPressesFocusedButton() {
    static EnterPressesButton* filter = nullptr;
    if (filter || !qApp) return;
    followHeldKeys();
    filter = new EnterPressesButton(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace qv
