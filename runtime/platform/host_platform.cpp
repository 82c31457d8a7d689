/*
 * Implements the real platform with POSIX calls. The monotonic clock gives the tick count, and the
 * realtime clock with localtime_r gives the calendar. /proc/self/exe and getcwd/chdir give the
 * paths. Message boxes, lock keys and the pre-exit restore go to the FrontEndServices pointer that
 * set_front_end stores atomically, and each call re-reads it. Until one is set, boxes fall back to
 * standard error and every lock reads as off.
 */
#include "runtime/platform/host_platform.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace quendrel {

uint32_t HostPlatform::clock_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The sum is cut to 32 bits, so it wraps like a tick count: tv_sec 5 and tv_nsec 250000000
    // give 5250.
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

void HostPlatform::sleep_ms(uint32_t ms) {
    if (ms == 0) {
        sched_yield();
        return;
    }
    // Splits the wait: 1500 ms becomes 1 s and 500000000 ns.
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    // nanosleep writes the time still left back into ts, so a signal only resumes the remainder
    // instead of restarting the full wait.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void HostPlatform::yield() { sched_yield(); }

bool HostPlatform::calendar_time(int64_t& seconds, uint32_t& milliseconds) {
    timespec ts{};
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return false;
    seconds = int64_t(ts.tv_sec);
    // Truncates: 999999999 ns gives 999 ms.
    milliseconds = uint32_t(ts.tv_nsec / 1000000);
    return true;
}

bool HostPlatform::local_time(int64_t seconds, LocalTime& out) {
    time_t t = time_t(seconds);
    tm parts{};
    if (!localtime_r(&t, &parts)) return false;
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted to a full year and a 1-based
    // month.
    out = {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
           parts.tm_hour,        parts.tm_min,     parts.tm_sec};
    return true;
}

std::string HostPlatform::executable_path() {
    std::vector<char> buffer(65536);
    // readlink adds no terminator; the returned length alone bounds the string, and a failure or
    // empty result yields an empty path.
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return {};
    return std::string(buffer.data(), size_t(n));
}

bool HostPlatform::current_directory(std::string& out) {
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        // Buffers double from 4096; once a 2 MiB buffer still fails, the size exceeds 1 << 20 and
        // the call gives up.
        if (errno != ERANGE || buffer.size() > (1u << 20)) return false;
        buffer.resize(buffer.size() * 2);
    }
    out = buffer.data();
    return true;
}

bool HostPlatform::change_directory(const std::string& path) { return chdir(path.c_str()) == 0; }

int message_box_on_stderr(const std::string& text, const std::string& caption, uint32_t style) {
    // Only the low four bits choose the buttons; any set other than Yes/No is answered OK.
    const bool yes_no = (style & 0xF) == kBoxYesNo;
    std::string report = caption + "\n" + text + "\n";
    if (yes_no) report += "(no screen to ask on: answering No)\n";
    std::fwrite(report.data(), 1, report.size(), stderr);
    return yes_no ? kBoxResultNo : kBoxResultOk;
}

int HostPlatform::message_box(const std::string& text, const std::string& caption, uint32_t style) {
    if (FrontEndServices* s = services_.load()) return s->message_box(text, caption, style);
    return message_box_on_stderr(text, caption, style);
}

LockKeyStates HostPlatform::lock_key_states() {
    FrontEndServices* s = services_.load();
    return s ? s->lock_key_states() : LockKeyStates{};
}

LockKeyStates HostPlatform::lock_key_toggles() {
    FrontEndServices* s = services_.load();
    return s ? s->lock_key_toggles() : LockKeyStates{};
}

void HostPlatform::exit_process(int status) {
    if (FrontEndServices* s = services_.load()) s->restore_before_exit();
    // _exit skips stdio's own flushing, so every open stream is flushed here first.
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace quendrel
