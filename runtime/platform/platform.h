// The operating-system seam: everything the runtime asks of the host goes
// through here, so tests can drive the clock and answer message boxes.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/platform/wake_signal.h"

namespace quendrel {

// Message-box styles and results keep the classic numeric values because the
// runtime's dialogs are described in them.
enum : uint32_t {
    kBoxOk = 0x0,
    kBoxYesNo = 0x4,
    kBoxSystemModal = 0x1000,
};
enum : int {
    kBoxResultOk = 1,
    kBoxResultYes = 6,
    kBoxResultNo = 7,
};

struct LocalTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
};

struct LockKeyStates {
    bool caps_toggled = false, num_toggled = false, scroll_toggled = false;
    bool scroll_down = false;
    bool left_shift = false, right_shift = false;
    bool left_ctrl = false, right_ctrl = false;
    bool left_alt = false, right_alt = false;
};

// What only the front-end in use can do for the host: show a modal box on
// its own screen, and tell the keyboard's lock and modifier states. The
// chosen front-end installs itself at start-up; FrontEnd
// (display/front_end.h) declares these again beside the rest of its seam.
class FrontEndServices {
public:
    virtual ~FrontEndServices() = default;
    virtual int message_box(const std::string& text, const std::string& caption,
                            uint32_t style) = 0;
    virtual LockKeyStates lock_key_states() = 0;
    virtual LockKeyStates lock_key_toggles() { return lock_key_states(); }
    // Called on the exiting thread just before the process ends: put back
    // what the front-end changed outside the process (a terminal's modes).
    virtual void restore_before_exit() {}
};

class Platform {
public:
    virtual ~Platform() = default;

    // Processor clock in milliseconds (wraps like a 32-bit tick count).
    virtual uint32_t clock_ms() = 0;
    virtual void sleep_ms(uint32_t ms) = 0;
    virtual void yield() = 0;

    // The program thread's doorbell. Whatever a waiting program thread may
    // be waiting for (a key, an event, a pause or a stop, a frame hand-over)
    // rings it once that is visible. A waiter reads the count before it
    // looks, then waits while the count stays the same.
    uint32_t doorbell_count() const { return doorbell_.count(); }
    void ring_doorbell() { doorbell_.ring(); }
    // Up to ms milliseconds, or until a ring after `seen`; may return early.
    virtual void wait_doorbell(uint32_t seen, uint32_t ms) { doorbell_.wait(seen, ms); }

    // Calendar time: whole seconds and the milliseconds past that second;
    // false when the host cannot tell.
    virtual bool calendar_time(int64_t& seconds, uint32_t& milliseconds) = 0;
    virtual bool local_time(int64_t seconds, LocalTime& out) = 0;

    virtual std::string executable_path() = 0;
    virtual bool current_directory(std::string& out) = 0;
    virtual bool change_directory(const std::string& path) = 0;

    // Modal box shown on the calling thread; returns kBoxResult*.
    virtual int message_box(const std::string& text, const std::string& caption,
                            uint32_t style) = 0;

    // Toggles and held modifier and lock keys, as start-up reads them.
    virtual LockKeyStates lock_key_states() = 0;
    // Only the three toggles; asked for every 32 ms, so a host may answer
    // from what it already knows.
    virtual LockKeyStates lock_key_toggles() { return lock_key_states(); }

    // The front-end in use takes over message boxes and the lock keys. A
    // platform that answers them itself (a test's) ignores it.
    virtual void set_front_end(FrontEndServices*) {}
    // Ends the whole process at once with the given status.
    [[noreturn]] virtual void exit_process(int status) = 0;

private:
    WakeSignal doorbell_;
};

}  // namespace quendrel
