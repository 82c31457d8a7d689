#include "runtime/kernel/startup.h"

namespace quendrel {

std::string program_directory_of(const std::string& executable) {
    for (size_t i = executable.size(); i-- > 0;) {
        char c = executable[i];
        if (c == ':') return executable.substr(0, i + 1);
        if (c == '\\' || c == '/') {
            // A program at the root keeps the root itself as its folder.
            return i == 0 ? executable.substr(0, 1) : executable.substr(0, i);
        }
    }
    return {};
}

std::string join_command_line(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

void take_time_base(Platform& platform, RunState& run) {
    // The calendar read between two clock reads: when the clock moved in
    // between (a preemption), the pair is read again, so the milliseconds
    // past the second belong to the clock reading they are taken from.
    int64_t seconds = 0;
    uint32_t past = 0, clock = 0;
    bool have_time = false;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const uint32_t before = platform.clock_ms();
        have_time = platform.calendar_time(seconds, past);
        clock = platform.clock_ms();
        if (!have_time || clock == before) break;
    }
    if (!have_time || past > 999) past = 0;
    // Unsigned: a base before the clock's zero wraps, as every reader
    // subtracts it in unsigned 32-bit arithmetic.
    run.clock_base_ms = int32_t(clock - past);
    LocalTime local;
    if (have_time && platform.local_time(seconds, local))
        run.midnight_base_ms = (local.hour * 3600 + local.minute * 60 + local.second) * 1000;
    else
        run.midnight_base_ms = 0;
}

int64_t milliseconds_since_midnight(Platform& platform, const RunState& run) {
    int64_t elapsed = int64_t(uint32_t(platform.clock_ms() - uint32_t(run.clock_base_ms)));
    return (elapsed + run.midnight_base_ms) % 86400000;
}

}  // namespace quendrel
