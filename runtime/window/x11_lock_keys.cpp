/*
 * Answers lock and modifier key queries on a second X connection, opened on first use by
 * open_keys_display and closed by the destructor. lock_key_states asks the server directly on each
 * call, for toggles and held keys alike. lock_key_toggles reads the indicator mask once, then
 * keeps that cached mask current from XKB indicator notifications. Both lock keys_mutex_ because
 * they share the connection and the cache.
 */
#include "runtime/window/x11_lock_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace quendrel {

X11LockKeys::~X11LockKeys() {
    if (keys_display_) XCloseDisplay(keys_display_);
}

// A failed open is remembered, so later calls return false at once instead of calling XOpenDisplay
// again.
bool X11LockKeys::open_keys_display() {
    if (!keys_display_ && !keys_display_failed_) {
        keys_display_ = XOpenDisplay(nullptr);
        keys_display_failed_ = keys_display_ == nullptr;
    }
    return keys_display_ != nullptr;
}

LockKeyStates X11LockKeys::lock_key_toggles() {
    LockKeyStates states;
    std::lock_guard lock(keys_mutex_);
    if (!open_keys_display()) return states;
    // If reading the state fails, toggles_known_ stays false and the next call runs this branch
    // again, selecting the events anew.
    if (!toggles_known_) {
        // Select the notifications first, then read the state once: a change
        // in between arrives as an event.
        int opcode = 0, error_base = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        indicator_events_ =
            XkbQueryExtension(keys_display_, &opcode, &xkb_event_base_, &error_base, &major,
                              &minor) &&
            XkbSelectEventDetails(keys_display_, XkbUseCoreKbd, XkbIndicatorStateNotify,
                                  XkbAllIndicatorsMask, XkbAllIndicatorsMask);
        toggles_known_ =
            XkbGetIndicatorState(keys_display_, XkbUseCoreKbd, &indicators_) == Success;
    } else if (indicator_events_) {
        // Reads what has arrived without waiting for the server.
        while (XPending(keys_display_) > 0) {
            XEvent event;
            XNextEvent(keys_display_, &event);
            if (event.type != xkb_event_base_) continue;
            const auto* xkb = reinterpret_cast<const XkbEvent*>(&event);
            if (xkb->any.xkb_type == XkbIndicatorStateNotify) indicators_ = xkb->indicators.state;
        }
    } else {
        // Without indicator notifications, each call asks the server again.
        XkbGetIndicatorState(keys_display_, XkbUseCoreKbd, &indicators_);
    }
    // Bit 0 of the mask is read as Caps Lock, bit 1 as Num Lock and bit 2 as Scroll Lock, the same
    // mapping lock_key_states uses.
    states.caps_toggled = indicators_ & 1u;
    states.num_toggled = indicators_ & 2u;
    states.scroll_toggled = indicators_ & 4u;
    return states;
}

LockKeyStates X11LockKeys::lock_key_states() {
    LockKeyStates states;
    std::lock_guard lock(keys_mutex_);
    if (!open_keys_display()) return states;
    unsigned indicators = 0;
    if (XkbGetIndicatorState(keys_display_, XkbUseCoreKbd, &indicators) == Success) {
        states.caps_toggled = indicators & 1u;
        states.num_toggled = indicators & 2u;
        states.scroll_toggled = indicators & 4u;
    }
    char keymap[32] = {};
    XQueryKeymap(keys_display_, keymap);
    auto down = [&](KeySym sym) {
        KeyCode code = XKeysymToKeycode(keys_display_, sym);
        // The keymap holds one bit per keycode, eight to a byte: keycode 66 is bit 2 of byte 8. A
        // keysym with no keycode gives 0 and counts as up.
        return code != 0 && (keymap[code / 8] & (1 << (code % 8)));
    };
    states.scroll_down = down(XK_Scroll_Lock);
    states.left_shift = down(XK_Shift_L);
    states.right_shift = down(XK_Shift_R);
    states.left_ctrl = down(XK_Control_L);
    states.right_ctrl = down(XK_Control_R);
    states.left_alt = down(XK_Alt_L);
    states.right_alt = down(XK_Alt_R) || down(XK_ISO_Level3_Shift);
    return states;
}

}  // namespace quendrel
