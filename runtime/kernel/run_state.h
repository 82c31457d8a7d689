// Words shared between the program, timer, frame and main threads. Each has
// one writer side and is polled by the others, so atomics are enough.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace quendrel {

// The bits of the run-state words that hold several.
// exit_requests: why the run is asked to end.
enum class ExitRequest : int32_t { CloseRequest = 1, Break = 2 };
// stopped_threads: which worker has halted for the shutdown.
enum class StoppedThread : int32_t { Program = 1, Timer = 2 };
// user_pause: Pause (or Ctrl+Num Lock) holds the program.
enum class UserPause : uint8_t { Paused = 1 };

template <typename Flag>
constexpr std::underlying_type_t<Flag> bit(Flag flag) {
    return static_cast<std::underlying_type_t<Flag>>(flag);
}
inline constexpr int32_t kAllWorkersStopped =
    bit(StoppedThread::Program) | bit(StoppedThread::Timer);

struct RunState {
    std::atomic<int32_t> pending_event{0};
    std::atomic<int32_t> pending_error{0};
    std::atomic<uint8_t> stop_program{0};
    std::atomic<uint8_t> user_pause{0};
    std::atomic<uint8_t> stop_threads{0};
    std::atomic<int32_t> stopped_threads{0};
    std::atomic<int32_t> exit_requests{0};
    std::atomic<int32_t> exit_handled_by_program{0};
    std::atomic<int32_t> display_started{0};
    int32_t clock_base_ms = 0;  // set once before the threads start
    int32_t midnight_base_ms = 0;

    bool error_pending() const { return pending_error.load(std::memory_order_relaxed) != 0; }
};

}  // namespace quendrel
