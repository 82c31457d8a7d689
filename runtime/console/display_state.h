// The words through which the program thread and the window steer the frame
// builder.
#pragma once

#include <atomic>
#include <cstdint>

namespace quendrel {

// Who produces frames: the frame thread (automatic) or the program's own
// display statements (manual); the switch is finished by the builder.
enum class DisplayMode : int32_t { Manual = 0, Automatic = 1, SwitchingToManual = -1 };
// The handshake that keeps the builder off a page being replaced.
enum class PauseState : int32_t { Running = 0, Requested = 1, Acknowledged = 2 };

struct DisplayState {
    std::atomic<DisplayMode> display_mode{DisplayMode::Automatic};
    std::atomic<PauseState> pause_state{PauseState::Running};
    // Cleared when the next frame must be drawn whole.
    std::atomic<int32_t> previous_frame_valid{0};
    // Stepped once per build slot of the frame thread; bit 3 gives the
    // blink and cursor phases.
    std::atomic<uint32_t> blink_counter{0};
    // A full-screen change wants a new frame even from an unchanged
    // graphics page; cleared when a frame completes.
    std::atomic<int32_t> force_new_frame{0};

    // Screen-mode, size and font changes: the next frame is drawn whole.
    void invalidate_previous_frame() { previous_frame_valid.store(0); }
};

}  // namespace quendrel
