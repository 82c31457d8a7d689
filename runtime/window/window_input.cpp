/*
 * Turns the window library's mouse, key and window-event callbacks into mouse-ring entries,
 * key-layer calls and exit requests. It keeps the held-button mask that every mouse event carries.
 */
#include "runtime/window/window_input.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include "runtime/console/key_codes.h"
#include "runtime/window/window_keys.h"

namespace quendrel {

void WindowInput::append_mouse(const MouseEvent& event, bool ring) {
    mouse_.append(event);
    // Movement comes in floods and a waiting program looks often enough.
    if (ring && doorbell_) doorbell_->ring_doorbell();
}

void WindowInput::mouse_button(int button, int state, int x, int y) {
    // The library counts buttons from 0; the runtime from 1.
    if (button < 0 || button > 15) return;
    // Button 2, for example, is bit 4; anything above 15 would not fit the 16-bit mask.
    const uint16_t bit = uint16_t(1u << button);
    // State 0 is a press and sets the bit, state 1 a release and clears it. Any other state gives
    // no event.
    if (state == 0)
        buttons_ |= bit;
    else if (state == 1)
        buttons_ = uint16_t(buttons_ & ~bit);
    else
        return;
    append_mouse({x, y, buttons_, 0, 0});
}

void WindowInput::mouse_wheel(int, int direction, int x, int y) {
    if (direction == 0) return;
    // A wheel step is a click: a press of bit 3 or bit 4 followed at once by the mask without it.
    // Direction 1 gives bit 8, which is button 4 counted from 1.
    const uint16_t bit = direction > 0 ? 1u << 3 : 1u << 4;  // buttons 4 and 5
    append_mouse({x, y, uint16_t(buttons_ | bit), 0, 0});
    append_mouse({x, y, buttons_, 0, 0});
}

void WindowInput::mouse_motion(int x, int y) { append_mouse({x, y, buttons_, 0, 0}, false); }

void WindowInput::key(int character, bool pressed, KeyModifiers modifiers) {
    if (KeyEvents* k = key_events()) window_character_key(*k, character, pressed, modifiers);
}

void WindowInput::special_key(int key, bool pressed) {
    if (KeyEvents* k = key_events()) window_special_key(*k, key, pressed);
}

void WindowInput::raw_key(uint32_t keysym, uint32_t x_state, bool pressed) {
    // The window library never reports the Pause key. With Ctrl it is
    // Break; the release reports whichever its press did.
    if (keysym == XK_Pause || keysym == XK_Break) {
        if (pressed) {
            // The press remembers its code, so a release after Ctrl was let go still reports
            // Break.
            pause_code_ = (x_state & ControlMask) ? kKeyBreak : kKeyPause;
            window_event_hook(2, pause_code_, 1);
        } else {
            window_event_hook(2, pause_code_ ? pause_code_ : kKeyPause, -1);
        }
    }
    // The raw event still reaches the key layer after the hook has handled Pause.
    if (KeyEvents* k = key_events()) window_raw_key(*k, keysym, x_state, pressed);
}

int32_t WindowInput::window_event_hook(int32_t kind, int32_t a, int32_t b) {
    switch (kind) {
        case 1:
            run_.exit_requests.fetch_or(bit(ExitRequest::CloseRequest));
            if (doorbell_) doorbell_->ring_doorbell();
            return 0;
        case 2: {
            // Kind 2 accepts only the Pause and Break codes.
            if (a != kKeyPause && a != kKeyBreak) return -1;
            KeyEvents* k = key_events();
            if (!k) return 0;
            if (b > 0)
                k->key_down(a);
            else
                k->key_up(a);
            return 0;
        }
        case 3:
            // Zero deltas are skipped. Raw movement is queued with 1 in the fourth field where the
            // callback events carry 0, and it does not ring.
            if (a != 0 || b != 0) append_mouse({a, b, buttons_, 1, 0}, false);
            return 0;
        default: return -1;
    }
}

}  // namespace quendrel
