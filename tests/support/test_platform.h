// A platform for tests: the clock moves only when told (or by the sleeps when
// asked to), message boxes are recorded and answered from a script, and the
// process exit is taken unless the test asks for it to be recorded
// (park_on_exit); the calendar and the directories are the test's.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/platform/session_platform.h"

namespace quendrel {

// The session platform's clock, sleeps, boxes and exit, with the calendar,
// the directories and the lock keys made up by the test.
class TestPlatform : public SessionPlatform {
public:
    TestPlatform() {
        park_on_exit = false;
        executable = "/opt/quendrel/bin/quendrel";
    }
    bool calendar_time(int64_t& seconds, uint32_t& milliseconds) override;
    bool local_time(int64_t seconds, LocalTime& out) override;
    bool current_directory(std::string& out) override;
    bool change_directory(const std::string& path) override;

    // What calendar_time reports; the next read moves the clock on by
    // clock_moves_on_next_calendar_read, as if the thread was preempted there.
    int64_t calendar_seconds = 1700000000;
    uint32_t calendar_milliseconds = 0;
    uint32_t clock_moves_on_next_calendar_read = 0;
    bool calendar_fails = false;
    LocalTime local{2026, 12, 11, 10, 30, 15};
    bool local_fails = false;
    std::string directory = "/home/player";
    std::vector<std::string> directory_changes;

private:
    std::mutex mutex_;
};

}  // namespace quendrel
