// The terminal as a front-end: the display page drawn as coloured cells with
// Unicode characters, keys read in raw mode and decoded into PC key codes,
// message boxes drawn over the page, and the terminal put back as it was on
// every way the run ends.
//
// The main thread owns the terminal: it waits on standard input, a wake-up
// pipe (signals and message-box requests) and a short tick, at which it
// paints the page whenever the frame builder has found something new.
// Other threads write to the terminal only through restore_before_exit.
#pragma once

#include <termios.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime/display/front_end.h"
#include "runtime/terminal/terminal_keys.h"
#include "runtime/terminal/terminal_painter.h"

namespace quendrel {

// Rung by the frame builder for each new frame and by the window state
// for a title: the main thread sleeps until then.
class TerminalFrontEnd : public FrontEnd, private FrontEndBell {
public:
    // After a picture that may have been read mid-write, the next look.
    static constexpr int kLookAgainMs = 16;

    TerminalFrontEnd(const FrontEndParts& parts, TerminalOptions options);
    TerminalFrontEnd(const TerminalFrontEnd&) = delete;
    TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

    // Standard input and output are both a terminal.
    static bool usable();
    // UTF-8 and colour depth as the environment tells them.
    static TerminalOptions options_from_environment();

    [[noreturn]] void run(int argc, char** argv) override;
    int message_box(const std::string& text, const std::string& caption, uint32_t style) override;
    LockKeyStates lock_key_states() override { return {}; }
    void restore_before_exit() override;

private:
    struct BoxRequest {
        std::string text, caption;
        bool yes_no = false;
        int result = 0;  // 0 while unanswered
    };

    bool open();
    void enter_raw_mode();
    void leave_raw_mode();
    void leave_raw_mode_locked();  // with output_ held
    [[noreturn]] void serve();
    void read_keys();
    void take_signals();
    void suspend();
    void key(int32_t code, bool pressed);
    void box_key(int32_t code);
    void show_pending_box();
    void ring() override;
    void tick();
    void paint(bool whole);
    TerminalPicture picture();
    void apply_title();
    void resize();
    void write_out(const std::string& bytes);

    FrontEndParts parts_;
    TerminalKeyDecoder decoder_;
    TerminalPainter painter_;

    termios saved_modes_{};
    std::atomic<bool> raw_{false};
    std::atomic<bool> serving_{false};
    std::timed_mutex output_;
    bool title_pushed_ = false;

    int64_t painted_serial_ = -1;
    bool look_again_ = false;
    std::chrono::steady_clock::time_point look_again_at_;
    std::atomic<bool> bell_pending_{false};
    std::vector<uint16_t> cells_;

    std::mutex box_mutex_;
    std::condition_variable box_answered_;
    BoxRequest* box_ = nullptr;  // the request on screen or waiting to be shown
    bool box_shown_ = false;
};

}  // namespace quendrel
