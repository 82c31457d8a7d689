// A count other threads step to wake a thread that waits on it: the waiter
// reads the count, looks at whatever it waits for, and sleeps only while
// the count is still the one it read, so a ring between its look and its
// sleep is never lost. Ringing costs one atomic step, and a system call
// only while someone waits.
#pragma once

#include <atomic>
#include <cstdint>

namespace quendrel {

class WakeSignal {
public:
    uint32_t count() const { return count_.load(); }
    void ring();
    // Until the count differs from `seen` or ms milliseconds have passed;
    // may return early.
    void wait(uint32_t seen, uint32_t ms);

private:
    std::atomic<uint32_t> count_{0};
    std::atomic<uint32_t> waiters_{0};
};

// The calling thread's name as process listings show it (at most 15 bytes).
void set_thread_name(const char* name);

}  // namespace quendrel
