// What shows the displayed page and delivers the keys: the window, the
// terminal, or nothing (headless runs). Start-up makes one, hands it the
// parts below and, once the worker threads run, gives it the main thread.
//
// A front-end meets the rest of the runtime only through these parts:
//  - the page: the display page of `screen` (cells, cursor, palette) and the
//    frames the builder leaves in `frames`, each with its serial;
//  - keys: PC key codes into `keys` (key_down, key_up), mouse events into
//    `mouse`;
//  - a close request, Ctrl+Break and the like: the run-state words of `run`
//    (exit_requests), which the frame thread acts on;
//  - the title and full-screen requests the program made: `window`;
//  - message boxes and the lock keys: the FrontEndServices it implements,
//    which the platform forwards to it.
#pragma once

#include "runtime/console/display_state.h"
#include "runtime/console/display_tables.h"
#include "runtime/console/key_events.h"
#include "runtime/console/mouse_ring.h"
#include "runtime/console/screen.h"
#include "runtime/display/display_order.h"
#include "runtime/display/frame_builder.h"
#include "runtime/display/frame_ring.h"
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
    const DisplayTables& tables;
    FrameRing& frames;
    FrameBuilder& builder;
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
