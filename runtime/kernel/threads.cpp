#include "runtime/kernel/threads.h"

#include <chrono>

#include "runtime/kernel/startup.h"

namespace quendrel {

namespace {
// How long the shutdown waits for the workers to halt.
constexpr std::chrono::milliseconds kStopWait{900};
}  // namespace

bool TimerTable::poll(double now) {
    bool fired = false;
    for (Timer& t : timers_) {
        if (!t.allocated || !t.on || !t.active || t.pending.load()) continue;
        if (now - t.last_fired >= t.interval_seconds) {
            t.last_fired = now;
            t.pending.store(true);
            run_.pending_event.store(1);
            fired = true;
        }
    }
    return fired;
}

bool TimerTable::any_switched_on() const {
    for (const Timer& t : timers_)
        if (t.allocated.load() && t.on.load()) return true;
    return false;
}

void TimerTable::wait_idle(uint32_t ms) {
    std::unique_lock lock(idle_mutex_);
    idle_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return woken_; });
    woken_ = false;
}

void TimerTable::wake() {
    {
        std::lock_guard lock(idle_mutex_);
        woken_ = true;
    }
    idle_.notify_all();
}

bool TimerTable::take_one() {
    for (Timer& t : timers_) {
        if (!t.on || t.running || !t.pending.load()) continue;
        t.running = true;
        if (t.handler) t.handler();
        t.pending.store(false);
        t.running = false;
        return true;
    }
    return false;
}

void KernelThreads::start(std::function<void()> program) {
    std::thread([this, program] { program_thread_body(program); }).detach();
    std::thread([this] { timer_thread_body(); }).detach();
    run_.display_started.store(1);
    std::thread([this] { frame_thread_body(); }).detach();
}

void KernelThreads::program_thread_body(const std::function<void()>& program) {
    set_thread_name("program");
    program();
    // A program that falls off its end still stops the run cleanly.
    run_.stop_program.store(1);
    errors_.halt_program_thread();
}

void KernelThreads::timer_thread_body() {
    set_thread_name("timer");
    for (;;) {
        if (timer_pause.load() == TimerPause::Requested) {
            timer_pause.store(TimerPause::Acknowledged);
            while (timer_pause.load() == TimerPause::Acknowledged && !run_.stop_threads.load())
                platform_.sleep_ms(1);
        }
        if (timers_.poll(platform_.clock_ms() * 0.001)) platform_.ring_doorbell();
        // With no timer switched on there is nothing to serve but the stop,
        // which wakes the wait; every wake-up costs an idle program.
        if (timers_.any_switched_on())
            platform_.sleep_ms(1);
        else
            timers_.wait_idle(100);
        if (run_.stop_threads.load()) {
            run_.stopped_threads.fetch_or(bit(StoppedThread::Timer));
            return;
        }
    }
}

void KernelThreads::update_tick_count() {
    int64_t ms = milliseconds_since_midnight(platform_, run_);
    uint32_t ticks = uint32_t(double(ms) * 0.0182);
    memory_.write8(0x46C, uint8_t(ticks));
    memory_.write8(0x46D, uint8_t(ticks >> 8));
    memory_.write8(0x46E, uint8_t(ticks >> 16));
}

void KernelThreads::frame_thread_body() {
    set_thread_name("frame");
    int parity = 0;
    for (;;) {
        if (run_.exit_requests.load() != 0 && run_.exit_handled_by_program.load() == 0) break;
        update_tick_count();
        // 15 ms, then 1 ms after the vertical-retrace indications; nothing
        // here reads those, so one sleep serves both and saves a wake-up.
        platform_.sleep_ms(16);
        if (run_.stop_program.load()) break;
        parity ^= 1;
        if (parity == 1) {
            if (frame_work_) frame_work_->frame_slot();
        } else if (frame_work_) {
            frame_work_->sync_lock_keys();
        }
    }
    shutdown();
}

void KernelThreads::shutdown() {
    run_.stop_threads.store(1);
    run_.pending_event.store(1);
    platform_.ring_doorbell();
    timers_.wake();
    // A worker blocked in the operating system (a read from a pipe with no
    // data, a hung network file system) never reaches its checkpoint; the
    // run ends without it in under a second.
    // Real time, whatever clock the platform keeps.
    const auto give_up = std::chrono::steady_clock::now() + kStopWait;
    bool all_stopped;
    while (!(all_stopped = run_.stopped_threads.load() == kAllWorkersStopped) &&
           std::chrono::steady_clock::now() < give_up)
        platform_.sleep_ms(16);
    // A worker still running may be inside the file layer, so its tables
    // are left alone then: every write went straight to the operating
    // system (the file layer keeps no buffer of its own), and the process
    // exit closes the descriptors and releases their locks.
    if (all_stopped && close_files_) close_files_();
    platform_.exit_process(0);
    for (;;) platform_.sleep_ms(100);  // not reached
}

}  // namespace quendrel
