// The doorbell's primitive on the real clock: a ring ends a long wait, a
// ring that came first means no wait at all, and an unrung wait ends when
// its time is up. The long waits (a minute) would fail the deadlines here
// if a ring were lost.
#include "runtime/platform/wake_signal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace quendrel {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kMinute = 60000;

TEST(WakeSignalTest, ARingEndsEveryLongWait) {
    WakeSignal signal;
    const uint32_t seen = signal.count();
    auto first = std::async(std::launch::async, [&] { signal.wait(seen, kMinute); });
    auto second = std::async(std::launch::async, [&] { signal.wait(seen, kMinute); });
    EXPECT_EQ(first.wait_for(50ms), std::future_status::timeout);
    signal.ring();
    EXPECT_EQ(first.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(second.wait_for(10s), std::future_status::ready);
    EXPECT_NE(signal.count(), seen);
}

TEST(WakeSignalTest, ARingBeforeTheWaitMeansNoWait) {
    WakeSignal signal;
    const uint32_t seen = signal.count();
    signal.ring();
    auto waiting = std::async(std::launch::async, [&] { signal.wait(seen, kMinute); });
    EXPECT_EQ(waiting.wait_for(10s), std::future_status::ready);
}

TEST(WakeSignalTest, AnUnrungWaitEndsWhenItsTimeIsUp) {
    WakeSignal signal;
    auto waiting = std::async(std::launch::async, [&] { signal.wait(signal.count(), 20); });
    EXPECT_EQ(waiting.wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace quendrel
