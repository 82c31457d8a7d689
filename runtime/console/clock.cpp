/*
 * Keeps a millisecond count for the program thread, widened from the platform's 32-bit clock, and
 * builds timer_seconds, frame_limit, delay_seconds and sleep_statement on it. Waits either sleep
 * in short slices through sleep_sliced, running the statement checkpoint between slices, or block
 * on the platform doorbell. Each public call returns at once when an error is already pending,
 * except that delay_seconds reads the clock first. display_frame and auto_display steer the shared
 * DisplayState mode, and limit_last_ carries the frame limiter's cadence from one call to the
 * next.
 */
#include "runtime/console/clock.h"

#include <algorithm>
#include <cmath>

#include "runtime/console/frame_hand_over.h"

namespace quendrel {

Clock::Clock(RuntimeErrors& errors, Platform& platform, DisplayState& display, KeyLayer& keys,
             FrameSource* frames)
    : errors_(errors),
      run_(errors.run()),
      platform_(platform),
      display_(display),
      keys_(keys),
      frames_(frames) {
    // Seeding both counts from the same reading keeps the first clock_ms step small and starts the
    // widened count at the raw value.
    last_raw_ = platform_.clock_ms();
    clock_ = int64_t(last_raw_);
}

int64_t Clock::clock_ms() {
    uint32_t raw = platform_.clock_ms();
    // A signed step: a wrap of the count moves on, a clock set back moves back.
    clock_ += int32_t(raw - last_raw_);
    last_raw_ = raw;
    return clock_;
}

double Clock::timer_seconds(double accuracy, bool accuracy_given) {
    if (errors_.pending()) return 0;
    // Milliseconds since midnight: the time run since clock_base_ms, added to midnight_base_ms and
    // taken modulo one day, all in wrapping 32-bit arithmetic.
    uint32_t ms =
        (platform_.clock_ms() - uint32_t(run_.clock_base_ms) + uint32_t(run_.midnight_base_ms)) %
        86400000u;
    double seconds = ms / 1000.0;
    // Without an accuracy the result falls on steps of 1/18.2 s: 1.0 s gives llrint(18.2) = 18
    // steps, and 18 / 18.2 ≈ 0.989 s, which is then narrowed to float precision.
    double factor = 18.2;
    if (accuracy_given) {
        if (accuracy <= 0) {
            errors_.raise_error(ErrorCode::IllegalFunctionCall);
            return 0;
        }
        // An accuracy of 0.01 gives a factor of 100, so results fall on hundredths.
        factor = 1 / accuracy;
    }
    // Nearest, halves to even (the default rounding mode).
    long long steps = std::llrint(static_cast<long double>(seconds) * factor);
    seconds = double(steps) / factor;
    if (!accuracy_given) seconds = double(float(seconds));
    return seconds;
}

void Clock::frame_limit(double rate) {
    if (errors_.pending()) return;
    if (!(rate > 0)) {
        errors_.raise_error(ErrorCode::IllegalFunctionCall);
        return;
    }
    double period = 1000 / rate;
    if (period > kMaxFramePeriodMs) {
        errors_.raise_error(ErrorCode::IllegalFunctionCall);
        return;
    }
    for (;;) {
        double now = double(clock_ms());
        // Zero means no frame has been timed yet, and a mark later than now means the clock went
        // back; either way the current time becomes the mark and nothing is waited.
        if (limit_last_ == 0 || limit_last_ > now) {
            limit_last_ = now;
            return;
        }
        // Measured from the mark, not from the last return: with a period of 16.67 ms, 40 ms
        // elapsed is within 48.67 and advances the mark by one period, while 60 ms restarts the
        // mark at now.
        double elapsed = now - limit_last_;
        if (elapsed == period) {
            limit_last_ += period;
            return;
        }
        if (elapsed < period) {
            // Rate 60 gives a 16.67 ms period, so 10 ms elapsed sleeps 6 ms (the cast truncates)
            // and then re-measures until the period is reached.
            sleep_sliced(uint32_t(period - elapsed));
            continue;
        }
        // Late by up to 32 ms keeps the cadence; later restarts it.
        if (elapsed <= period + 32)
            limit_last_ += period;
        else
            limit_last_ = now;
        return;
    }
}

void Clock::delay_seconds(double seconds) {
    int64_t start = clock_ms();
    if (errors_.pending()) return;
    // NaN and negative values fail the first test; 0 passes it and returns on the first pass,
    // because 0 > 0 is false.
    if (!(seconds >= 0) || seconds > kMaxDelaySeconds) {
        errors_.raise_error(ErrorCode::IllegalFunctionCall);
        return;
    }
    double duration = 1000 * seconds;
    // previous holds the last reading: if 300 ms had passed when the clock jumps back, start moves
    // so that now - start is 300 again.
    int64_t previous = start;
    for (;;) {
        int64_t now = clock_ms();
        // The clock went back: what was already waited still counts.
        if (now < start) start = now - (previous - start);
        previous = now;
        double elapsed = double(now - start);
        if (!(duration > elapsed)) return;
        // True from sleep_sliced means the whole remainder was slept, so the loop ends without
        // reading the clock again; a remainder below 1 ms truncates to 0 and is slept as 1 ms.
        if (sleep_sliced(uint32_t(duration - elapsed))) return;
    }
}

bool Clock::sleep_sliced(uint32_t wait) {
    // A zero wait becomes 1 ms. A 20 ms wait sleeps 9 ms, runs the checkpoint and returns false,
    // so the caller measures again.
    if (wait < 1) wait = 1;
    if (wait <= kSliceMs) {
        platform_.sleep_ms(wait);
        return true;
    }
    platform_.sleep_ms(kSliceMs);
    checkpoint();
    return false;
}

void Clock::sleep_statement(int32_t seconds, bool seconds_given) {
    if (errors_.pending()) return;
    // Clearing the flag first means only a key that arrives during this call ends it.
    keys_.key_event.store(0);
    int64_t start = seconds_given ? clock_ms() : 0;
    int64_t duration = seconds_given ? int64_t(seconds) * 1000 : 0;
    for (;;) {
        // Read before the looks below: a key or an event after them rings.
        const uint32_t seen = platform_.doorbell_count();
        checkpoint();
        if (keys_.key_event.load() || run_.stop_program.load() || run_.stop_threads.load()) return;
        // With no seconds, or zero or negative ones, only a key or a stop ends the sleep, waiting
        // on the doorbell for at most 250 ms at a time.
        if (duration <= 0) {
            platform_.wait_doorbell(seen, kLongestWaitMs);
            continue;
        }
        int64_t now = clock_ms();
        // A clock that went back ends the sleep.
        if (start > now) return;
        int64_t elapsed = now - start;
        if (elapsed >= duration) return;
        platform_.wait_doorbell(seen,
                                uint32_t(std::min<int64_t>(duration - elapsed, kLongestWaitMs)));
    }
}

void Clock::display_frame() {
    if (errors_.pending()) return;
    // In manual mode the program's frame source builds the frame, if one is set; otherwise
    // hand_frames_to_program is called, and its false result is treated as stopping.
    if (display_.display_mode.load() == DisplayMode::Manual) {
        if (frames_) frames_->build_frame();
    } else if (!hand_frames_to_program(display_, run_, platform_)) {
        // Stopping: the checkpoint halts this thread as the shutdown expects.
        checkpoint();
    }
    // The hook runs after either path, but not when an error was already pending on entry.
    if (after_display_) after_display_();
}

void Clock::auto_display() {
    if (errors_.pending()) return;
    // Only the mode word is stored; nothing here waits for the frame thread.
    display_.display_mode.store(DisplayMode::Automatic);
}

}  // namespace quendrel
