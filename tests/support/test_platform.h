// A platform for tests: the clock moves only when told (or by the sleeps when
// asked to), message boxes are recorded and answered from a script, and the
// process exit is reported instead of taken unless the test wants it taken.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/platform/platform.h"

namespace quendrel {

struct RecordedBox {
    std::string text, caption;
    uint32_t style = 0;
};

class TestPlatform : public Platform {
public:
    uint32_t clock_ms() override { return clock_.load(); }
    // Sleeps really pass (briefly) so threaded tests do not spin; the clock
    // moves by the asked length only when sleeps_advance_clock is set.
    void sleep_ms(uint32_t ms) override;
    void yield() override;
    // A wait on the test clock: like a sleep (the clock moves by ms when
    // sleeps advance it, the real wait is short), but no wait at all once
    // the doorbell has rung. Not a sleep: RecordingPlatforms see none.
    void wait_doorbell(uint32_t seen, uint32_t ms) override;
    bool calendar_time(int64_t& seconds, uint32_t& milliseconds) override;
    bool local_time(int64_t seconds, LocalTime& out) override;
    std::string executable_path() override { return executable; }
    bool current_directory(std::string& out) override;
    bool change_directory(const std::string& path) override;
    int message_box(const std::string& text, const std::string& caption, uint32_t style) override;
    LockKeyStates lock_key_states() override { return locks; }
    // Exits for real (the tests that reach it run in a child process and
    // read what was shown from stderr), unless park_on_exit is set: then the
    // status is recorded and the calling thread stops there for good, so a
    // whole run can end inside one test process.
    [[noreturn]] void exit_process(int status) override;
    bool park_on_exit = false;
    std::atomic<int> exit_status{-1};

    void advance_ms(uint32_t ms) { clock_ += ms; }
    void set_clock_ms(uint32_t ms) { clock_ = ms; }
    void answer_next(int result);
    std::vector<RecordedBox> boxes();

    std::atomic<bool> sleeps_advance_clock{false};
    uint32_t real_sleep_cap_ms = 1;
    // What calendar_time reports; the next read moves the clock on by
    // clock_moves_on_next_calendar_read, as if the thread was preempted there.
    int64_t calendar_seconds = 1700000000;
    uint32_t calendar_milliseconds = 0;
    uint32_t clock_moves_on_next_calendar_read = 0;
    bool calendar_fails = false;
    LocalTime local{2026, 12, 11, 10, 30, 15};
    bool local_fails = false;
    std::string executable = "/opt/quendrel/bin/quendrel";
    std::string directory = "/home/player";
    std::vector<std::string> directory_changes;
    LockKeyStates locks;
    int default_answer = kBoxResultNo;

private:
    std::atomic<uint32_t> clock_{1000};
    std::mutex mutex_;
    std::deque<int> answers_;
    std::vector<RecordedBox> boxes_;
};

}  // namespace quendrel
