#include "runtime/platform/wake_signal.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace quendrel {

namespace {

// The count's own word: std::atomic<uint32_t> holds exactly the value.
uint32_t* word_of(std::atomic<uint32_t>& a) { return reinterpret_cast<uint32_t*>(&a); }
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

}  // namespace

void WakeSignal::ring() {
    count_.fetch_add(1);
    if (waiters_.load() != 0)
        syscall(SYS_futex, word_of(count_), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

void WakeSignal::wait(uint32_t seen, uint32_t ms) {
    waiters_.fetch_add(1);
    timespec timeout{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    // The kernel compares the word with `seen` before it sleeps; an
    // interruption or a spurious wake returns early, which waiters allow.
    if (count_.load() == seen)
        syscall(SYS_futex, word_of(count_), FUTEX_WAIT_PRIVATE, seen, &timeout, nullptr, 0);
    waiters_.fetch_sub(1);
}

void set_thread_name(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace quendrel
