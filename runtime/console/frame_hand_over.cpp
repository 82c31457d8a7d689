#include "runtime/console/frame_hand_over.h"

namespace quendrel {

namespace {

// The doorbell is rung when the builder hands over; this only bounds a
// wait that missed it.
constexpr uint32_t kLongestWaitMs = 250;

}  // namespace

bool hand_frames_to_program(DisplayState& display, RunState& run, Platform& platform) {
    // The frame thread builds the page once more, then turns
    // SwitchingToManual into Manual; one that has not started yet does so
    // when it starts.
    display.display_mode.store(DisplayMode::SwitchingToManual);
    for (;;) {
        const uint32_t seen = platform.doorbell_count();
        if (display.display_mode.load() == DisplayMode::Manual) return true;
        if (run.stop_threads.load()) return false;
        platform.wait_doorbell(seen, kLongestWaitMs);
    }
}

}  // namespace quendrel
