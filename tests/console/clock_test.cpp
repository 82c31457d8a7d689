/*
 * Drives Clock against a fake platform whose sleeps move its millisecond clock, so every wait
 * finishes at once and its length can be read off the clock. The fixture builds the runtime pieces
 * in declaration order, each taking references to the ones above it. Results are read back through
 * the shared RunState's pending error. timer_seconds is checked from a chosen time of day, and
 * frame_limit and delay_seconds by the clock steps and slice lengths they record. sleep_statement
 * and display_frame run against helper threads that press keys or play the frame thread.
 */
#include "runtime/console/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <numeric>
#include <thread>
#include <unistd.h>
#include <vector>

#include "runtime/console/key_traps.h"
#include "support/test_platform.h"

namespace quendrel {
namespace {

using namespace std::chrono_literals;

// Records every sleep the waits take.
class RecordingPlatform : public TestPlatform {
public:
    // The sleep tests run waits on an async thread, so the record is taken under the mutex, and
    // on_sleep runs only after the clock has moved.
    void sleep_ms(uint32_t ms) override {
        {
            std::lock_guard lock(mutex_);
            sleeps_.push_back(ms);
        }
        TestPlatform::sleep_ms(ms);
        if (on_sleep) on_sleep();
    }
    // Returns a copy, so callers can iterate without holding the lock.
    std::vector<uint32_t> sleeps() {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }
    uint32_t slept_ms() {
        auto s = sleeps();
        return std::accumulate(s.begin(), s.end(), 0u);
    }
    void forget_sleeps() {
        std::lock_guard lock(mutex_);
        sleeps_.clear();
    }
    std::function<void()> on_sleep;

private:
    std::mutex mutex_;
    std::vector<uint32_t> sleeps_;
};

// Counts build_frame calls, so the display_frame tests can tell whether a frame was built.
class CountingFrames : public FrameSource {
public:
    void build_frame() override { ++built; }
    std::atomic<int> built{0};
};

class ClockTest : public ::testing::Test {
protected:
    ClockTest() {
        keys.start_up(LockKeyStates{});
        // Lets each fake sleep move the clock, so timed waits end without real time passing.
        platform.sleeps_advance_clock = true;
    }

    // Puts the clock at a time of day, in milliseconds since midnight.
    void set_time_of_day(uint32_t base_ms, uint32_t elapsed_ms) {
        // Elapsed time is clock_ms minus clock_base_ms, so with the base at 5000 the platform
        // clock is set to 5000 plus elapsed. For example, base 0 and elapsed 5 put the clock 5 ms
        // after midnight.
        run.clock_base_ms = 5000;
        run.midnight_base_ms = int32_t(base_ms);
        platform.set_clock_ms(5000 + elapsed_ms);
    }

    int32_t error() const { return run.pending_error.load(); }
    void clear_error() {
        run.pending_error.store(0);
        run.pending_event.store(0);
    }
    // Every recorded sleep must be at most Clock::kSliceMs, so long waits are cut into slices that
    // can notice keys and stops.
    bool all_slices_short() {
        for (uint32_t ms : platform.sleeps())
            if (ms > Clock::kSliceMs) return false;
        return true;
    }

    // Members are built top to bottom, so each one's references point at members already
    // constructed; keep this order.
    RecordingPlatform platform;
    RunState run;
    RuntimeErrors errors{run, platform};
    EmulatedMemory memory;
    StringHeap strings{errors, memory};
    KeyTrapTable traps{errors, strings};
    KeyLayer keys{errors, platform, memory, strings, traps};
    DisplayState display;
    CountingFrames frames;
    Clock clock{errors, platform, display, keys, &frames};
};

// ---------------------------------------------------------------- timer_seconds

TEST_F(ClockTest, TimerJustAfterMidnight) {
    // Accuracy 0.001 with true returns 0.005, the exact milliseconds rounded to the accuracy.
    set_time_of_day(0, 5);
    EXPECT_DOUBLE_EQ(clock.timer_seconds(0.001, true), 0.005);
    EXPECT_EQ(clock.timer_seconds(0, false), 0.0);  // 5 ms * 18.2 rounds to 0
}

TEST_F(ClockTest, TimerShortlyAfterNoonShowsSinglePrecisionSteps) {
    set_time_of_day(12 * 3600 * 1000, 30);
    // Without the flag the time counts whole ticks of 1/18.2 s. Here 30 ms is 0.546 tick, which
    // rounds to one tick of 0.0549 s. Near 43200 a float steps by 1/256 s, so 0.0549 lands on
    // 14/256.
    EXPECT_EQ(clock.timer_seconds(0, false), 43200.0 + 14.0 / 256.0);
    EXPECT_EQ(clock.timer_seconds(0.001, true), 43200.03);
}

TEST_F(ClockTest, TimerRoundsHalvesToEven) {
    // With accuracy 1, 500 ms is 0.5 and goes to 0, 1500 and 2500 both go to 2, and 3500 goes to
    // 4, so ties go to the even multiple.
    const std::pair<uint32_t, double> cases[] = {{500, 0}, {1500, 2}, {2500, 2}, {3500, 4}};
    for (const auto& [ms, seconds] : cases) {
        set_time_of_day(0, ms);
        EXPECT_EQ(clock.timer_seconds(1, true), seconds) << ms;
    }
    // With accuracy 0.5, 250 ms is half a unit and rounds to 0. 750 ms is 1.5 units and rounds to
    // 2 units, which is 1.0 s.
    set_time_of_day(0, 250);
    EXPECT_EQ(clock.timer_seconds(0.5, true), 0.0);
    set_time_of_day(0, 750);
    EXPECT_EQ(clock.timer_seconds(0.5, true), 1.0);
}

TEST_F(ClockTest, TimerWrapsAtMidnightAndAcrossTheClockCount) {
    // 86399000 plus 1500 is 86400500, which wraps past the day's 86400000 ms to 500 ms.
    set_time_of_day(86399000, 1500);
    EXPECT_EQ(clock.timer_seconds(0.001, true), 0.5);
    // The processor count wrapping past 2^32 does not disturb the time.
    run.clock_base_ms = int32_t(0xFFFFFF00u);
    // Elapsed is 0x100 minus 0xFFFFFF00 modulo 2^32, which is 0x200 or 512 ms. Adding the 1000 ms
    // base gives 1.512 s.
    run.midnight_base_ms = 1000;
    platform.set_clock_ms(0x100);
    EXPECT_EQ(clock.timer_seconds(0.001, true), 1.512);
}

TEST_F(ClockTest, TimerRefusesAccuracyZeroOrBelow) {
    set_time_of_day(0, 5000);
    for (double accuracy : {0.0, -1.0}) {
        EXPECT_EQ(clock.timer_seconds(accuracy, true), 0.0);
        // Each refusal returns 0.0 and leaves 5 in pending_error.
        EXPECT_EQ(error(), 5);
        clear_error();
    }
}

// ---------------------------------------------------------------- frame_limit

TEST_F(ClockTest, FrameLimitKeepsThirtyFramesASecond) {
    clock.frame_limit(30);  // the first call only takes the time
    uint32_t first = platform.clock_ms();
    std::vector<uint32_t> steps;
    uint32_t last = first;
    for (int i = 0; i < 30; ++i) {
        clock.frame_limit(30);
        steps.push_back(platform.clock_ms() - last);
        last = platform.clock_ms();
    }
    // The period is 33.33 ms and the clock counts whole milliseconds, so each step is 33 or 34 ms
    // and thirty of them sum to about 1000.
    for (uint32_t step : steps) {
        EXPECT_GE(step, 33u);
        EXPECT_LE(step, 34u);
    }
    EXPECT_NEAR(double(last - first), 1000.0, 1.0);
    EXPECT_TRUE(all_slices_short());
}

TEST_F(ClockTest, FrameLimitAbsorbsAShortPauseAndRestartsAfterALongOne) {
    clock.frame_limit(30);
    clock.frame_limit(30);
    const double period = 1000.0 / 30;
    // limit_last holds the fractional due time of the last frame, so the checks below compare
    // against it exactly.
    double due = clock.limit_last();

    platform.advance_ms(40);  // the loop body took 40 ms
    uint32_t before = platform.clock_ms();
    // Being 40 ms late is absorbed: the call does not sleep and the due time moves on by exactly
    // one period, while 100 ms late below restarts the schedule.
    clock.frame_limit(30);
    EXPECT_EQ(platform.clock_ms(), before);  // returns at once
    EXPECT_DOUBLE_EQ(clock.limit_last(), due + period);
    clock.frame_limit(30);
    EXPECT_DOUBLE_EQ(clock.limit_last(), due + 2 * period);
    EXPECT_LE(platform.clock_ms() - (due + 2 * period), 1.0);  // back on the cadence

    platform.advance_ms(100);
    uint32_t restart = platform.clock_ms();
    // After 100 ms the schedule restarts from now without sleeping, and the next call waits a full
    // period, which the whole-millisecond clock shows as 34.
    clock.frame_limit(30);
    EXPECT_EQ(platform.clock_ms(), restart);
    EXPECT_EQ(clock.limit_last(), double(restart));
    clock.frame_limit(30);
    EXPECT_EQ(platform.clock_ms(), restart + 34);
}

TEST_F(ClockTest, FrameLimitRefusesRatesOutsideItsRange) {
    // The slowest allowed rate is 1/60 frame per second, about 0.0167, so 0.01 is below the range,
    // as are zero and negative rates.
    for (double rate : {0.01, 0.0, -30.0}) {
        clock.frame_limit(rate);
        EXPECT_EQ(error(), 5) << rate;
        clear_error();
    }
    clock.frame_limit(1.0 / 60);  // one frame a minute is the slowest
    EXPECT_EQ(error(), 0);
}

TEST_F(ClockTest, FrameLimitStartsOverWhenTheClockGoesBack) {
    clock.frame_limit(30);
    // Setting the clock 500 ms back makes the next call restart from the current time without
    // sleeping.
    platform.set_clock_ms(platform.clock_ms() - 500);
    uint32_t now = platform.clock_ms();
    clock.frame_limit(30);
    EXPECT_EQ(platform.clock_ms(), now);
    EXPECT_EQ(clock.limit_last(), double(clock.clock_ms()));
}

// ---------------------------------------------------------------- delay_seconds

TEST_F(ClockTest, DelayWaitsInShortSlices) {
    uint32_t start = platform.clock_ms();
    // Zero seconds neither sleeps nor moves the clock.
    clock.delay_seconds(0);
    EXPECT_EQ(platform.clock_ms(), start);
    EXPECT_TRUE(platform.sleeps().empty());

    clock.delay_seconds(0.05);
    EXPECT_EQ(platform.clock_ms(), start + 50);
    EXPECT_TRUE(all_slices_short());
}

TEST_F(ClockTest, DelayRefusesValuesOutOfRange) {
    // 2147483.648 s is 2^31 ms; neither this value nor the negative one causes any sleep.
    for (double seconds : {2147483.648, -0.001}) {
        clock.delay_seconds(seconds);
        EXPECT_EQ(error(), 5) << seconds;
        clear_error();
    }
    EXPECT_TRUE(platform.sleeps().empty());
}

TEST_F(ClockTest, DelayDoesNotWaitOutAClockSetBack) {
    int sleeps = 0;
    // On the second slice the clock jumps back 5000 ms. The delay must not add those 5 s to its
    // wait, so the total slept stays between 50 and 100 ms.
    platform.on_sleep = [&] {
        if (++sleeps == 2) platform.set_clock_ms(platform.clock_ms() - 5000);
    };
    clock.delay_seconds(0.05);
    EXPECT_LT(platform.slept_ms(), 100u);
    EXPECT_GE(platform.slept_ms(), 50u);
}

TEST_F(ClockTest, WaitsServeTrapsThroughTheCheckpoint) {
    int handled = 0;
    // Trap 1 is served for F1. A pressed F1 must run the handler once during the delay and once
    // more across the two frame_limit calls.
    traps.set_handler(1, [&] { ++handled; });
    traps.set_trap_state(1, KeyTrapTable::kTrapOn);
    keys.key_down(kKeyF1);
    clock.delay_seconds(0.03);
    EXPECT_EQ(handled, 1);
    keys.key_down(kKeyF1);
    clock.frame_limit(30);
    clock.frame_limit(30);
    EXPECT_EQ(handled, 2);
}

// ---------------------------------------------------------------- sleep_statement

TEST_F(ClockTest, KeyPressEndsALongSleepAtOnce) {
    platform.sleeps_advance_clock = false;  // only the key can end it
    keys.key_down('a');                     // a key from before does not count
    // sleep_statement blocks, so it runs on another thread; 50 ms without a return shows it is
    // still waiting.
    auto sleeping = std::async(std::launch::async, [&] { clock.sleep_statement(10, true); });
    EXPECT_EQ(sleeping.wait_for(50ms), std::future_status::timeout);
    keys.key_down('b');
    EXPECT_EQ(sleeping.wait_for(2s), std::future_status::ready);
}

TEST_F(ClockTest, SleepWithoutANumberWaitsForAKey) {
    // With no number given, only a key can end the sleep; here the key is F1.
    auto sleeping = std::async(std::launch::async, [&] { clock.sleep_statement(0, false); });
    EXPECT_EQ(sleeping.wait_for(50ms), std::future_status::timeout);
    keys.key_down(kKeyF1);
    EXPECT_EQ(sleeping.wait_for(2s), std::future_status::ready);
}

TEST_F(ClockTest, SleepEndsAfterItsSecondsOrWhenTheProgramStops) {
    uint32_t start = platform.clock_ms();
    clock.sleep_statement(1, true);
    EXPECT_EQ(platform.clock_ms(), start + 1000);
    EXPECT_TRUE(all_slices_short());

    // Once stop_program is set, a sleep with no number returns at once without taking a single
    // slice.
    run.stop_program.store(1);
    platform.forget_sleeps();
    clock.sleep_statement(0, false);
    EXPECT_TRUE(platform.sleeps().empty());
}

// ---------------------------------------------------------------- display_frame

TEST_F(ClockTest, FirstDisplayFrameWaitsForTheFrameThreadsAttempt) {
    std::atomic<bool> attempt_finished{false};
    std::atomic<bool> stop{false};
    // Plays the frame thread: finishes the frame it is building, then
    // hands production over.
    std::thread frame_thread([&] {
        while (!stop.load()) {
            // Mimics the handshake: when the program asks for manual mode, it waits 20 ms as if
            // finishing a frame, then completes the switch with a compare-exchange so that a mode
            // set in the meantime is not overwritten.
            if (display.display_mode.load() == DisplayMode::SwitchingToManual) {
                std::this_thread::sleep_for(20ms);
                attempt_finished = true;
                DisplayMode expected = DisplayMode::SwitchingToManual;
                display.display_mode.compare_exchange_strong(expected, DisplayMode::Manual);
            }
            std::this_thread::sleep_for(1ms);
        }
    });
    // The first call builds no frame; it waits until the frame thread has set Manual. Later calls
    // build frames on the calling thread, so two calls give two frames.
    clock.display_frame();
    EXPECT_TRUE(attempt_finished.load());
    EXPECT_EQ(display.display_mode.load(), DisplayMode::Manual);
    EXPECT_EQ(frames.built.load(), 0);

    clock.display_frame();
    clock.display_frame();
    EXPECT_EQ(frames.built.load(), 2);

    // auto_display hands frame production back and leaves the mode at Automatic.
    clock.auto_display();
    EXPECT_EQ(display.display_mode.load(), DisplayMode::Automatic);
    stop = true;
    frame_thread.join();
}

// The program thread never gets its frame, so it is detached and the check runs in a child process
// under EXPECT_EXIT. After stop_threads is set, the thread must set bit 1 of stopped_threads
// within about 2 s, and the child's exit code reports whether it did.
TEST_F(ClockTest, DisplayFrameWaitingAtShutdownHaltsTheProgramThread) {
    EXPECT_EXIT(
        {
            std::thread program([&] { clock.display_frame(); });
            program.detach();
            std::this_thread::sleep_for(20ms);
            run.stop_threads.store(1);
            for (int i = 0; i < 2000 && !(run.stopped_threads.load() & 1); ++i)
                std::this_thread::sleep_for(1ms);
            _exit(run.stopped_threads.load() & 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quendrel
