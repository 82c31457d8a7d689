// What a front-end hands to the key layer, and what the key layer and the
// clock ask of the front-end and the frame builder. Every front-end speaks
// PC key codes (key_codes.h); translating its own key reports is its job.
#pragma once

#include <cstdint>

namespace quendrel {

// Shift, Ctrl and Alt held with a key, in the one bit layout every
// front-end uses: the window turns FreeGLUT's mask and the X state into it,
// the terminal its escape sequences' modifier parameters.
using KeyModifiers = uint32_t;
enum : KeyModifiers { kModShift = 1, kModCtrl = 2, kModAlt = 4 };

class KeyEvents {
public:
    virtual ~KeyEvents() = default;
    virtual void key_down(int32_t code) = 0;
    // A press whose modifier key presses may not have been reported yet:
    // `with` counts as held for this press only.
    virtual void key_down_with(int32_t code, KeyModifiers with) = 0;
    virtual void key_up(int32_t code) = 0;
    // Pressed and not yet released; lock-free, for a front-end deciding
    // which code a report of its own stands for.
    virtual bool key_held(int32_t code) const = 0;
};

// Window operations the key layer triggers (Alt+Enter).
class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual void step_full_screen() = 0;
};

// One build attempt of the displayed page; display_frame calls it on the
// program thread while display is manual.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual void build_frame() = 0;
};

}  // namespace quendrel
