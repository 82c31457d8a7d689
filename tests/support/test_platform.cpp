/*
 * Answers the platform's time and directory queries from fields the test sets, failing when asked
 * to, and records every directory change.
 */
#include "support/test_platform.h"

namespace quendrel {

bool TestPlatform::calendar_time(int64_t& seconds, uint32_t& milliseconds) {
    if (calendar_fails) return false;
    std::lock_guard lock(mutex_);
    seconds = calendar_seconds;
    milliseconds = calendar_milliseconds;
    // Moves the platform clock on once, then clears the step so later reads leave the clock alone.
    clock_ += clock_moves_on_next_calendar_read;
    clock_moves_on_next_calendar_read = 0;
    return true;
}

bool TestPlatform::local_time(int64_t, LocalTime& out) {
    if (local_fails) return false;
    out = local;
    return true;
}

bool TestPlatform::current_directory(std::string& out) {
    out = directory;
    return true;
}

bool TestPlatform::change_directory(const std::string& path) {
    directory_changes.push_back(path);
    directory = path;
    return true;
}

}  // namespace quendrel
