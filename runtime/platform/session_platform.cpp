/*
 * Overrides the host platform for headless sessions. The clock is an atomic counter moved by
 * advance_ms, set_clock_ms or, with sleeps_advance_clock, by sleeps and doorbell waits. Message
 * boxes are logged and answered from a mutex-guarded queue filled by answer_next. exit_process can
 * park the calling thread instead of ending the process.
 */
#include "runtime/platform/session_platform.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace quendrel {

void SessionPlatform::sleep_ms(uint32_t ms) {
    if (sleeps_advance_clock) clock_ += ms;
    uint32_t real = ms < real_sleep_cap_ms ? ms : real_sleep_cap_ms;
    // The real wait is capped by real_sleep_cap_ms and never zero: 500 ms with cap 1 advances the
    // clock by 500 but sleeps 1 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(real ? real : 1));
}

void SessionPlatform::wait_doorbell(uint32_t seen, uint32_t ms) {
    // Once rung, it returns at once without moving the session clock.
    if (doorbell_count() != seen) return;
    if (sleeps_advance_clock) clock_ += ms;
    uint32_t real = ms < real_sleep_cap_ms ? ms : real_sleep_cap_ms;
    std::this_thread::sleep_for(std::chrono::milliseconds(real ? real : 1));
}

void SessionPlatform::yield() { std::this_thread::yield(); }

int SessionPlatform::message_box(const std::string& text, const std::string& caption,
                                 uint32_t style) {
    // Guards answers_ and boxes_, which answer_next and boxes() share.
    std::lock_guard lock(mutex_);
    boxes_.push_back({text, caption, style});
    std::fprintf(stderr, "[box] %s | %s\n", caption.c_str(), text.c_str());
    if (answers_.empty()) return (style & 0xF) == kBoxYesNo ? default_answer : kBoxResultOk;
    int r = answers_.front();
    answers_.pop_front();
    return r;
}

void SessionPlatform::exit_process(int status) {
    if (park_on_exit) {
        exit_status.store(status);
        // The status is published before the thread parks, so another thread can poll exit_status
        // (−1 until then).
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::fflush(nullptr);
    _exit(status);
}

void SessionPlatform::answer_next(int result) {
    std::lock_guard lock(mutex_);
    answers_.push_back(result);
}

std::vector<RecordedBox> SessionPlatform::boxes() {
    std::lock_guard lock(mutex_);
    return boxes_;
}

}  // namespace quendrel
