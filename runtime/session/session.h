// A headless session: a translated program run on the null front-end with
// the real program, timer and frame threads, on a clock the caller moves.
// Tests type keys and text, wait for a condition on the displayed page, read
// its rows, cells and colours, and end the run and read its status. The
// run's end is recorded instead of ending the process, so the session (and
// its runtime with the halted threads) is left alive, never destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/platform/session_platform.h"
#include "runtime/program_runtime.h"

namespace quendrel {

class Runtime;

class Session {
public:
    // Start-up as a program started with `args` (the program's name first)
    // would have it; the program starts with `start`. The session's
    // platform is its own, or `platform` (which then is never destroyed).
    explicit Session(std::initializer_list<const char*> args = {"program"});
    Session(SessionPlatform& platform, std::initializer_list<const char*> args);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void start(ProgramMain program);

    // The clock: moved by the caller, and by the program's own sleeps when
    // sleeps_advance_clock is set.
    SessionPlatform& platform() { return platform_; }
    void advance_ms(uint32_t ms) { platform_.advance_ms(ms); }

    // A key typed: its press and its release. Codes are the key layer's
    // (characters, or the extended codes of key_codes.h).
    void press(int32_t code);
    void type(std::string_view text);
    // Types each key once the program has read the one before: the
    // keyboard buffer holds 15 keys, and drops what comes beyond them.
    // False when the program stopped reading.
    bool type_as_read(std::string_view text, int timeout_ms = 10000);
    // The keyboard buffer is empty: the program has read every key typed.
    bool keys_read();

    // The displayed page, rows and columns from 1.
    int rows();
    int columns();
    // A row's text, trailing spaces kept.
    std::string row(int row);
    // Whether the row shows `text` from its first column, then only spaces.
    bool row_is(int row, std::string_view text);
    uint8_t character(int row, int column);
    uint8_t attribute(int row, int column);
    uint8_t foreground(int row, int column) { return attribute(row, column) & 0x0F; }
    uint8_t background(int row, int column) { return attribute(row, column) >> 4; }
    // The whole page, a line a row.
    std::string screen();
    bool shows(std::string_view text) { return screen().find(text) != std::string::npos; }

    // Real-time waits; true when the condition came before the deadline.
    static constexpr int kDefaultWaitMs = 10000;
    bool wait_until(const std::function<bool()>& condition, int timeout_ms = kDefaultWaitMs);
    bool wait_for_text(std::string_view text, int timeout_ms = kDefaultWaitMs);

    // Asks the run to end as the window's close box would.
    void close();
    bool wait_for_end(int timeout_ms = kDefaultWaitMs);
    // The closing prompt throws away keys typed before it waits, and a key
    // can land between the prompt's text and that wait: the key is typed
    // again every half second until the run ends.
    bool press_until_ended(int32_t code, int timeout_ms = kDefaultWaitMs);
    bool ended() const { return platform_.exit_status.load() >= 0; }
    // The process status the run ended with; -1 while it goes on.
    int status() const { return platform_.exit_status.load(); }

    // The whole runtime, for tests that look at what a program cannot see.
    Runtime& runtime() { return runtime_; }

private:
    SessionPlatform& platform_;
    Runtime& runtime_;
};

}  // namespace quendrel
