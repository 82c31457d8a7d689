// What arrives from the window besides drawing: mouse events into the
// mouse ring, key events forwarded to the key layer, and the window-event
// hook (close requests, Pause and Ctrl+Break, raw mouse movement).
//
// Everything here runs on the main thread. The key layer is attached once
// it exists; events that arrive before are dropped.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/console/key_events.h"
#include "runtime/console/mouse_ring.h"
#include "runtime/kernel/run_state.h"
#include "runtime/platform/platform.h"

namespace quendrel {

class WindowInput {
public:
    // `doorbell`, when given, is rung for every mouse button and wheel
    // event and every close request, which a waiting program thread may be
    // waiting for.
    WindowInput(RunState& run, MouseRing& mouse, Platform* doorbell = nullptr)
        : run_(run), mouse_(mouse), doorbell_(doorbell) {}

    void set_key_events(KeyEvents* keys) { keys_.store(keys, std::memory_order_release); }
    KeyEvents* key_events() const { return keys_.load(std::memory_order_acquire); }

    // The window library's callbacks, after its own numbering.
    void mouse_button(int button, int state, int x, int y);
    void mouse_wheel(int wheel, int direction, int x, int y);
    void mouse_motion(int x, int y);
    void key(int character, bool pressed, KeyModifiers modifiers);
    void special_key(int key, bool pressed);
    // Every key event of the X server, decoded after the fact; the Pause
    // key also goes through window_event_hook as Pause or Ctrl+Break.
    void raw_key(uint32_t keysym, uint32_t x_state, bool pressed);

    // Kind 1 close request, 2 Pause or Ctrl+Break (a = code, b = 1 pressed,
    // -1 released), 3 raw mouse movement (a = dx, b = dy). -1 when the kind
    // or code is not one of these.
    int32_t window_event_hook(int32_t kind, int32_t a, int32_t b);

    uint16_t button_mask() const { return buttons_; }

private:
    void append_mouse(const MouseEvent& event, bool ring = true);

    RunState& run_;
    MouseRing& mouse_;
    Platform* doorbell_;
    std::atomic<KeyEvents*> keys_{nullptr};
    uint16_t buttons_ = 0;
    int32_t pause_code_ = 0;  // what the last Pause press reported
};

}  // namespace quendrel
