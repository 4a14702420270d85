#include "EnterKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace qv {

namespace {

class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        // A dialog's buttons are auto-default: Qt already presses them (or the default one).
        if (!button || button->autoDefault() || button->isDefault() || !button->isEnabled()) return false;
        // A held key is one press: a repeated Enter must not draw ball after ball.
        if (!key->isAutoRepeat()) button->click();
        return true;
    }
};

}  // namespace

void enterPressesFocusedButton() {
    static EnterPressesButton* filter = nullptr;
    if (filter || !qApp) return;
    filter = new EnterPressesButton(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace qv
