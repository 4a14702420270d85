#include "desktop/X11Keyboard.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "desktop/TypeAhead.h"

#if QT_CONFIG(xcb)
#include <X11/XKBlib.h>
#include <xcb/xcb.h>
#endif

namespace qv {

#if QT_CONFIG(xcb)

namespace {

xcb_connection_t* xConnection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Hands a key or button event that was kept back to `to`: the same event again, which Qt takes as it
// took the first (its time stamp included), now that its turn has come.
template <typename Event>
typeahead::HandBack sendAgain(const Event& kept) {
    return [kept](QWindow* to) {
        xcb_connection_t* c = xConnection();
        if (!c || !to || !to->handle()) return;
        Event again = kept;
        again.event = xcb_window_t(to->winId());
        xcb_send_event(c, false, again.event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&again));
        xcb_flush(c);
    };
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

// A press or release of a pointer button as XInput 2 sends it (Qt takes the mouse through it), laid
// out as xcb gives it: the protocol's event with xcb's full sequence number after the first 32 bytes.
struct XIButtonEvent {
    uint8_t response_type;
    uint8_t extension;
    uint16_t sequence;
    uint32_t length;
    uint16_t event_type;
    uint16_t deviceid;
    uint32_t time;
    uint32_t detail;
    uint32_t root;
    uint32_t event;
    uint32_t child;
    uint32_t full_sequence;
    int32_t root_x, root_y, event_x, event_y;  // 16.16 fixed point
    uint16_t buttons_len;
    uint16_t valuators_len;
    uint16_t sourceid;
    uint16_t pad;
    uint32_t flags;
    uint32_t mods_base, mods_latched, mods_locked, mods_effective;
    uint8_t group[4];
    // then buttons_len words: the buttons down before the event
};
static_assert(sizeof(XIButtonEvent) == 84);
constexpr uint16_t kXIButtonPress = 4;
constexpr uint16_t kXIButtonRelease = 5;
constexpr uint32_t kXIPointerEmulated = 1u << 16;  // made from a touch, which Qt takes as a touch

uint8_t xInputOpcode(xcb_connection_t* c) {
    const char name[] = "XInputExtension";
    const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> r(
        xcb_query_extension_reply(c, xcb_query_extension(c, sizeof(name) - 1, name), nullptr), &std::free);
    return r && r->present ? r->major_opcode : 0;
}

// A press or release of one of the three buttons, as a core event of X (one handed back by
// TypeAhead.h is one: Qt takes it as it takes XInput's).
std::optional<xcb_button_press_event_t> clickOf(const xcb_generic_event_t* e, uint8_t xinput) {
    const uint8_t type = e->response_type & 0x7f;
    if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE) {
        const auto* b = reinterpret_cast<const xcb_button_press_event_t*>(e);
        if (b->detail < 1 || b->detail > 3) return std::nullopt;
        return *b;
    }
    if (type != XCB_GE_GENERIC || xinput == 0) return std::nullopt;
    const auto* x = reinterpret_cast<const XIButtonEvent*>(e);
    // Qt takes the mouse from the master pointer's events; those of the physical devices behind it
    // (the device itself as their source), which it may ask for too, it leaves.
    if (x->extension != xinput || (x->event_type != kXIButtonPress && x->event_type != kXIButtonRelease) ||
        x->detail < 1 || x->detail > 3 || (x->flags & kXIPointerEmulated) || x->deviceid == x->sourceid)
        return std::nullopt;
    xcb_button_press_event_t b{};
    b.response_type = x->event_type == kXIButtonPress ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
    b.detail = uint8_t(x->detail);
    b.time = x->time;
    b.root = x->root;
    b.event = x->event;
    b.child = x->child;
    b.root_x = int16_t(x->root_x >> 16);
    b.root_y = int16_t(x->root_y >> 16);
    b.event_x = int16_t(x->event_x >> 16);
    b.event_y = int16_t(x->event_y >> 16);
    // The modifiers, and the buttons down before the event (core state: button n is bit 7 + n).
    uint16_t state = uint16_t(x->mods_effective & 0xff);
    if (x->buttons_len > 0) {
        uint32_t down = 0;
        std::memcpy(&down, reinterpret_cast<const char*>(x) + sizeof(XIButtonEvent), sizeof(down));
        for (int n = 1; n <= 5; ++n)
            if (down & (1u << n)) state |= uint16_t(1u << (7 + n));
    }
    b.state = state;
    b.same_screen = 1;
    return b;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, false, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The key codes that X maps to modifiers (Shift, Lock, Control, Mod1 to Mod5).
KeysDown modifierKeys(xcb_connection_t* c) {
    KeysDown keys;
    const std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> r(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr), &std::free);
    if (!r) return keys;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(r.get());
    for (int i = 0; i < xcb_get_modifier_mapping_keycodes_length(r.get()); ++i)
        if (codes[i] != 0) keys[codes[i]] = true;
    return keys;
}

class X11KeyboardEvents : public QAbstractNativeEventFilter {
public:
    explicit X11KeyboardEvents(xcb_connection_t* c)
        : xinput_(xInputOpcode(c)),
          modifiers_(modifierKeys(c)),
          wmProtocols_(atom(c, "WM_PROTOCOLS")),
          wmDeleteWindow_(atom(c, "WM_DELETE_WINDOW")) {}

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
            case XCB_CLIENT_MESSAGE: {
                const auto* m = static_cast<const xcb_client_message_event_t*>(message);
                if (m->format == 32 && m->type == wmProtocols_ && m->data.data32[0] == wmDeleteWindow_)
                    typeahead::closeAsked(ownWindow(m->window));
                return false;
            }
            case XCB_MAPPING_NOTIFY:
                if (xcb_connection_t* c = xConnection()) modifiers_ = modifierKeys(c);
                return false;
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
                                               key->time, false, modifiers_[key->detail]};
                // Sent by a client, not typed: one of the keys handed back (TypeAhead.h).
                const bool sent = (event->response_type & 0x80) != 0;
                return typeahead::keep(window, what, sent, sendAgain(kept));
            }
            default: {
                const std::optional<xcb_button_press_event_t> click = clickOf(event, xinput_);
                QWindow* window = click ? ownWindow(click->event) : nullptr;
                if (!window) return false;
                const typeahead::KeyEvent what{(click->response_type & 0x7f) == XCB_BUTTON_RELEASE,
                                               click->detail, click->time, true};
                const bool sent = (event->response_type & 0x80) != 0;
                const xcb_button_press_event_t kept = *click;
                return typeahead::keep(window, what, sent, sendAgain(kept));
            }
        }
    }

private:
    uint8_t xinput_;
    KeysDown modifiers_;
    xcb_atom_t wmProtocols_, wmDeleteWindow_;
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

std::optional<int> xServerRepeatDelayMs() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    unsigned int delay = 0, interval = 0;
    if (!display || !XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &delay, &interval)) return std::nullopt;
    return int(delay);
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
    filter = new X11KeyboardEvents(xConnection());
    qApp->installNativeEventFilter(filter);
}

#else

std::optional<KeysDown> xServerKeysDown() { return std::nullopt; }
std::optional<int> xServerRepeatDelayMs() { return std::nullopt; }
void followX11Keyboard() {}
void followKeysWithFocus(QWindow*) {}

#endif

}  // namespace qv
