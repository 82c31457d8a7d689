// The real platform: POSIX clocks, sleeps and paths. Message boxes and the
// lock keys belong to the front-end in use; without one, boxes are reported
// on standard error and every lock is off.
#pragma once

#include <atomic>

#include "runtime/platform/platform.h"

namespace quendrel {

class HostPlatform : public Platform {
public:
    HostPlatform() = default;
    HostPlatform(const HostPlatform&) = delete;
    HostPlatform& operator=(const HostPlatform&) = delete;

    uint32_t clock_ms() override;
    void sleep_ms(uint32_t ms) override;
    void yield() override;
    bool calendar_time(int64_t& seconds, uint32_t& milliseconds) override;
    bool local_time(int64_t seconds, LocalTime& out) override;
    std::string executable_path() override;
    bool current_directory(std::string& out) override;
    bool change_directory(const std::string& path) override;
    int message_box(const std::string& text, const std::string& caption, uint32_t style) override;
    LockKeyStates lock_key_states() override;
    LockKeyStates lock_key_toggles() override;
    [[noreturn]] void exit_process(int status) override;

    void set_front_end(FrontEndServices* services) override { services_.store(services); }

private:
    std::atomic<FrontEndServices*> services_{nullptr};
};

// A box where there is no screen to show it on: caption and text go to
// standard error; the answer is OK, or No for a Yes/No box.
int message_box_on_stderr(const std::string& text, const std::string& caption, uint32_t style);

}  // namespace quendrel
