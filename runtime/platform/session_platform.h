// The platform of a headless session: the clock moves only when told (or by
// the program's sleeps, when asked), message boxes are recorded and answered
// from a script, and the process exit is recorded instead of taken unless
// asked for. Files, directories and the calendar are the host's.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/platform/host_platform.h"

namespace quendrel {

struct RecordedBox {
    std::string text, caption;
    uint32_t style = 0;
};

class SessionPlatform : public HostPlatform {
public:
    uint32_t clock_ms() override { return clock_.load(); }
    // Sleeps really pass (briefly) so threads do not spin; the clock moves
    // by the asked length only when sleeps_advance_clock is set.
    void sleep_ms(uint32_t ms) override;
    void yield() override;
    // Like a sleep on the session's clock, but no wait at all once the
    // doorbell has rung.
    void wait_doorbell(uint32_t seen, uint32_t ms) override;
    // No folder of its own: start-up keeps the current directory.
    std::string executable_path() override { return executable; }
    int message_box(const std::string& text, const std::string& caption, uint32_t style) override;
    LockKeyStates lock_key_states() override { return locks; }
    LockKeyStates lock_key_toggles() override { return locks; }
    // With park_on_exit the status is recorded and the calling thread stops
    // there for good, so a whole run can end inside one process; otherwise
    // the process ends.
    [[noreturn]] void exit_process(int status) override;
    void set_front_end(FrontEndServices*) override {}

    bool park_on_exit = true;
    std::atomic<int> exit_status{-1};

    void advance_ms(uint32_t ms) { clock_ += ms; }
    void set_clock_ms(uint32_t ms) { clock_ = ms; }
    void answer_next(int result);
    std::vector<RecordedBox> boxes();

    std::atomic<bool> sleeps_advance_clock{false};
    uint32_t real_sleep_cap_ms = 1;
    std::string executable;
    LockKeyStates locks;
    int default_answer = kBoxResultNo;

protected:
    std::atomic<uint32_t> clock_{1000};

private:
    std::mutex mutex_;
    std::deque<int> answers_;
    std::vector<RecordedBox> boxes_;
};

}  // namespace quendrel
