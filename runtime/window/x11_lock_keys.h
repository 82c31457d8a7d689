// The lock and modifier keys as the X server has them, on a display
// connection of its own so that the frame thread may ask while the main
// thread runs the window.
#pragma once

#include <mutex>

#include "runtime/platform/platform.h"

typedef struct _XDisplay Display;

namespace quendrel {

class X11LockKeys {
public:
    X11LockKeys() = default;
    ~X11LockKeys();
    X11LockKeys(const X11LockKeys&) = delete;
    X11LockKeys& operator=(const X11LockKeys&) = delete;

    // Toggles and held modifier and lock keys, as start-up reads them.
    LockKeyStates lock_key_states();
    // Only the three toggles, answered from the server's notifications.
    LockKeyStates lock_key_toggles();

private:
    bool open_keys_display();

    std::mutex keys_mutex_;
    Display* keys_display_ = nullptr;  // opened on first use
    bool keys_display_failed_ = false;
    // The indicator state, kept up to date from the server's notifications
    // so the frame thread need not ask the server every 32 ms.
    bool toggles_known_ = false;
    bool indicator_events_ = false;
    int xkb_event_base_ = 0;
    unsigned indicators_ = 0;
};

}  // namespace quendrel
