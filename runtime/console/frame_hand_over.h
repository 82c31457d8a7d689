// Switching to manual display: the program, not the frame thread, then
// decides when a frame is built.
#pragma once

#include "runtime/console/display_state.h"
#include "runtime/kernel/run_state.h"
#include "runtime/platform/platform.h"

namespace quendrel {

// Program thread. Asks the frame thread to hand frame production over and
// waits until it has built its last frame. Returns false,
// without waiting any longer, once the threads are stopping: the frame
// thread builds nothing more then.
bool hand_frames_to_program(DisplayState& display, RunState& run, Platform& platform);

}  // namespace quendrel
