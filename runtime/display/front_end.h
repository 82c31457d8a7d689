// The front-end seam, whole: what a front-end (the window, the terminal, or
// nothing for headless runs) implements and everything of the runtime it
// may touch. Start-up makes one from the FrontEndParts, installs it as the
// platform's FrontEndServices and, once the worker threads run, gives it
// the main thread (`run`).
//
// A front-end meets the rest of the runtime only through the parts:
//  - the page: the display page of `screen` (cells, cursor, palette), the
//    blink phase of `display`, and the frames the builder leaves in
//    `frames`, each with its serial; `order`, `hardware_images` and
//    `hardware_commands` for a front-end that composes hardware images;
//  - keys: PC key codes (key_codes.h) into `keys` (KeyEvents: key_down,
//    key_up, key_down_with and its KeyModifiers bits), mouse events into
//    `mouse`;
//  - a close request: the ExitRequest::CloseRequest bit of
//    `run.exit_requests`, which the frame thread acts on;
//  - the title and full-screen requests the program made: `window`;
//  - waking: a front-end that sleeps while it has nothing to show hangs a
//    FrontEndBell (front_end_bell.h) in `frames.ready_bell`, `window.bell`
//    and `hardware_commands.bell`;
//  - clock, sleep and the process exit: `platform`; modal boxes of its own
//    making: `boxes`.
// And it serves the platform (the FrontEnd members below): message boxes,
// the lock keys, and putting back what it changed before the process ends.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/console/display_state.h"
#include "runtime/console/key_events.h"
#include "runtime/console/mouse_ring.h"
#include "runtime/console/screen.h"
#include "runtime/display/display_order.h"
#include "runtime/display/frame_ring.h"
#include "runtime/display/front_end_bell.h"
#include "runtime/display/hardware_images.h"
#include "runtime/display/window_state.h"
#include "runtime/kernel/messages.h"
#include "runtime/kernel/object_list.h"
#include "runtime/kernel/run_state.h"
#include "runtime/platform/platform.h"

namespace quendrel {

struct FrontEndParts {
    RunState& run;
    Platform& platform;
    MessageBoxes& boxes;
    KeyEvents& keys;
    MouseRing& mouse;
    Screen& screen;
    DisplayState& display;
    FrameRing& frames;
    DisplayOrder& order;
    WindowState& window;
    ObjectList& hardware_images;
    HardwareCommandList& hardware_commands;
};

class FrontEnd : public FrontEndServices {
public:
    // Main thread, once the worker threads run: opens the screen, then shows
    // the page and delivers keys until the frame thread ends the process.
    // One that cannot open says why in one line on standard error and ends
    // the process with status 1.
    [[noreturn]] virtual void run(int argc, char** argv) = 0;

    // The services the platform forwards to the front-end in use, from any
    // thread. A modal box on the front-end's own screen; returns kBoxResult*.
    int message_box(const std::string& text, const std::string& caption,
                    uint32_t style) override = 0;
    // Toggles and held modifier and lock keys, as start-up reads them.
    LockKeyStates lock_key_states() override = 0;
    // Only the three toggles, asked for every 32 ms: answer from what is known.
    LockKeyStates lock_key_toggles() override { return lock_key_states(); }
    // On the exiting thread just before the process ends: put back what the
    // front-end changed outside the process (a terminal's modes).
    void restore_before_exit() override {}
};

// Headless runs, tests and benchmarks: shows nothing and delivers no keys;
// boxes go to standard error, every lock is off.
class NullFrontEnd : public FrontEnd {
public:
    explicit NullFrontEnd(Platform& platform) : platform_(platform) {}
    [[noreturn]] void run(int, char**) override {
        for (;;) platform_.sleep_ms(1000);
    }
    int message_box(const std::string& text, const std::string& caption, uint32_t style) override;
    LockKeyStates lock_key_states() override { return {}; }

private:
    Platform& platform_;
};

}  // namespace quendrel
