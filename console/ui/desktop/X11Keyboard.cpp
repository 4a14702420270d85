#include "desktop/X11Keyboard.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <memory>

#include "desktop/TypeAhead.h"

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace qv {

#if QT_CONFIG(xcb)

namespace {

xcb_connection_t* xConnection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// X's bit vector of the keys down, whose first byte holds key codes `firstCode` to `firstCode` + 7
// (a multiple of 8).
KeysDown keysDown(const uint8_t* bits, std::size_t firstCode) {
    KeysDown down;
    for (std::size_t code = firstCode; code < down.size(); ++code)
        down[code] = ((bits[(code - firstCode) / 8] >> (code % 8)) & 1) != 0;
    return down;
}

// The window of the program that X names, without making one for a window that has none yet.
QWindow* ownWindow(xcb_window_t id) {
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle() && w->winId() == id) return w;
    return nullptr;
}

class X11KeyboardEvents : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // X sends the keymap right after the focus it goes with.
        const bool keymapOfFocus = focusJustCame_;
        focusJustCame_ = false;
        switch (event->response_type & 0x7f) {
            case XCB_KEYMAP_NOTIFY: {
                if (!keymapOfFocus) return false;
                // Key codes 8 to 255, from the second byte on.
                const auto* keymap = static_cast<const xcb_keymap_notify_event_t*>(message);
                heldkeys::keysDownAtFocus(keysDown(keymap->keys, 8));
                return false;
            }
            case XCB_FOCUS_IN: {
                const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
                // The window takes the keys from now on: the focus came to it or to what it holds,
                // or (the focus left on the whole screen) the pointer came into it. Not the start
                // of a grab, which takes the keys away.
                if (focus->detail <= XCB_NOTIFY_DETAIL_POINTER && focus->mode != XCB_NOTIFY_MODE_GRAB &&
                    ownWindow(focus->event)) {
                    heldkeys::nativeFocusIn();
                    focusJustCame_ = true;
                    typeahead::focusCame(ownWindow(focus->event));
                }
                return false;
            }
            case XCB_MAP_NOTIFY: {
                const auto* map = static_cast<const xcb_map_notify_event_t*>(message);
                QWindow* window = ownWindow(map->window);
                if (window && window == QGuiApplication::modalWindow()) typeahead::boxMapped(window);
                return false;
            }
            case XCB_KEY_PRESS:
            case XCB_KEY_RELEASE: {
                const auto* key = static_cast<const xcb_key_press_event_t*>(message);
                QWindow* window = ownWindow(key->event);
                if (!window) return false;
                const xcb_key_press_event_t kept = *key;
                const typeahead::KeyEvent what{(event->response_type & 0x7f) == XCB_KEY_RELEASE, key->detail,
                                               key->time};
                // Sent by a client, not typed: one of the keys handed back (TypeAhead.h).
                const bool sent = (event->response_type & 0x80) != 0;
                return typeahead::keep(window, what, sent, [kept](QWindow* to) {
                    xcb_connection_t* c = xConnection();
                    if (!c || !to || !to->handle()) return;
                    // The same event again: Qt takes it as it took the first (its time stamp
                    // included), now that its turn has come.
                    xcb_key_press_event_t again = kept;
                    again.event = xcb_window_t(to->winId());
                    xcb_send_event(c, false, again.event, XCB_EVENT_MASK_NO_EVENT,
                                   reinterpret_cast<const char*>(&again));
                    xcb_flush(c);
                });
            }
            default:
                return false;
        }
    }

private:
    bool focusJustCame_ = false;
};

}  // namespace

std::optional<KeysDown> xServerKeysDown() {
    xcb_connection_t* c = xConnection();
    if (!c) return std::nullopt;
    const std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> keymap(
        xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr), &std::free);
    if (!keymap) return std::nullopt;
    return keysDown(keymap->keys, 0);
}

void followKeysWithFocus(QWindow* window) {
    xcb_connection_t* c = xConnection();
    if (!c || !window || !window->handle()) return;
    const xcb_window_t id = xcb_window_t(window->winId());
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr), &std::free);
    if (!attributes || (attributes->your_event_mask & XCB_EVENT_MASK_KEYMAP_STATE)) return;
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_KEYMAP_STATE;
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
}

void followX11Keyboard() {
    static X11KeyboardEvents* filter = nullptr;
    if (filter || !xConnection()) return;
    filter = new X11KeyboardEvents;
    qApp->installNativeEventFilter(filter);
}

#else

std::optional<KeysDown> xServerKeysDown() { return std::nullopt; }
void followX11Keyboard() {}
void followKeysWithFocus(QWindow*) {}

#endif

}  // namespace qv
