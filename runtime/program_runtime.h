// The program surface: everything a translated program's statements use of
// the runtime, and nothing of the front-ends, the frames or the threads. A
// translated program is a function of this surface alone (`ProgramMain`);
// `runtime_main` starts it.
//
// The statement subsystems are handed over whole where every operation of
// theirs is a statement's (strings, text output, files, ...); keys, traps,
// timers, the mouse and the window are narrowed to what a program reads and
// sets, since their other side belongs to the front-ends and threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "runtime/console/clock.h"
#include "runtime/console/font_select.h"
#include "runtime/console/input_editor.h"
#include "runtime/console/mouse_ring.h"
#include "runtime/console/screen.h"
#include "runtime/console/text_output.h"
#include "runtime/files/file_system.h"
#include "runtime/files/text_files.h"
#include "runtime/kernel/fpu.h"
#include "runtime/kernel/return_stack.h"
#include "runtime/kernel/run_state.h"
#include "runtime/kernel/runtime_errors.h"
#include "runtime/strings/format_using.h"
#include "runtime/strings/number_text.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/string_heap.h"

namespace quendrel {

class Runtime;
class KeyLayer;
class KeyTrapTable;
class TimerTable;
class WindowState;
class MouseRing;
class Platform;

// The state statements such as ON KEY(n) and ON TIMER set: events are
// handled (On), ignored (Off, a pending one is dropped) or held until the
// next On (Stopped).
enum class TrapState : uint8_t { Off = 0, On = 1, Stopped = 2 };

// INKEY$, key-hit and key-down, the key definitions and key traps. Soft-key
// slots 1-10 are F1-F10, 30 and 31 are F11 and F12; trap slots 1-14, 30 and
// 31 are fixed keys (F1-F10, the cursor keys, F11, F12), 15-29 keys the
// program defines with `key_define`.
class ProgramKeys {
public:
    // INKEY$: the next key of the keyboard buffer as a temporary, empty when none.
    StringDescriptor* poll_key();
    // The next key-hit code (negative for a release), 0 when none.
    int32_t key_hit();
    // -1 while the key of `code` is held, else 0.
    int32_t key_is_down(int32_t code);
    // KEY n, text: a soft-key text or a trap key definition; consumes a temporary text.
    void key_define(int32_t slot, StringDescriptor* text);
    // ON KEY(n): the handler the statement checkpoint runs for a trapped key.
    void on_key(int32_t slot, std::function<void()> handler);
    // KEY(n) ON / OFF / STOP.
    void key_trap(int32_t slot, TrapState state);
    // KEY ON / KEY OFF: the soft-key line on the bottom row.
    void show_soft_keys(bool shown);

private:
    friend class ProgramRuntime;
    ProgramKeys(KeyLayer& keys, KeyTrapTable& traps, TextOutput& text)
        : keys_(keys), traps_(traps), text_(text) {}
    KeyLayer& keys_;
    KeyTrapTable& traps_;
    TextOutput& text_;
};

// ON TIMER(n) and TIMER ON / OFF / STOP.
class ProgramTimer {
public:
    // ON TIMER(seconds): the handler the statement checkpoint runs each time
    // the interval has passed while the timer is on.
    void on_timer(double seconds, std::function<void()> handler);
    // TIMER ON (the interval counts from now), TIMER OFF, TIMER STOP.
    void set_state(TrapState state);

private:
    friend class ProgramRuntime;
    ProgramTimer(TimerTable& timers, Platform& platform) : timers_(timers), platform_(platform) {}
    TimerTable& timers_;
    Platform& platform_;
};

// The mouse as a program reads it: the events since the last read, in order.
class ProgramMouse {
public:
    // The next event not read yet; false when there is none.
    bool next_event(MouseEvent& event);

private:
    friend class ProgramRuntime;
    explicit ProgramMouse(Runtime& rt) : rt_(rt) {}
    Runtime& rt_;
    uint64_t read_ = 0;
};

// How the full-screen statement shows the frame.
enum class FullScreen : int32_t { Stretch = 0, Off = 1, KeepAspect = 3 };

// The window statements; a terminal ignores them.
class ProgramWindow {
public:
    void set_title(std::string_view title);
    void full_screen(FullScreen mode, bool smooth);
    // 0 off, 1 stretched, 2 aspect kept: the pending request if any, else the state.
    int32_t full_screen_mode() const;
    // True once the user has asked to close the window (or the terminal to end).
    bool close_requested() const;

private:
    friend class ProgramRuntime;
    ProgramWindow(WindowState& window, RunState& run) : window_(window), run_(run) {}
    WindowState& window_;
    RunState& run_;
};

class ProgramRuntime {
public:
    ProgramRuntime(const ProgramRuntime&) = delete;
    ProgramRuntime& operator=(const ProgramRuntime&) = delete;

    // Errors, the statement checkpoint and the return stack.
    RuntimeErrors& errors;
    ReturnStack& return_stack;
    // Variables and strings.
    StaticArena& arena;
    StringHeap& strings;
    StringFunctions& functions;
    NumberText& numbers;
    FormatUsing& format;
    // The screen: pages and images, text output, fonts.
    Screen& screen;
    TextOutput& text;
    FontSelector& fonts;
    // Keys, the clock (TIMER, SLEEP, frame limits), the line-input editor.
    ProgramKeys keys;
    Clock& clock;
    InputEditor& input;
    ProgramTimer timer;
    ProgramMouse mouse;
    ProgramWindow window;
    // Files: numbers, OPEN, CLOSE, records, and the sequential text
    // statements (PRINT #, WRITE #, INPUT #, LINE INPUT #, INPUT$).
    FileSystem& files;
    TextFiles& text_files;

    // True when the statement checkpoint has something to do (an error,
    // an event, a pause or the stop).
    bool checkpoint_wanted() const { return run_.pending_event.load() != 0; }

    // END: the closing prompt, one key, then the run stops.
    [[noreturn]] void program_end();

private:
    friend class Runtime;
    explicit ProgramRuntime(Runtime& rt);

    RunState& run_;
    Runtime& runtime_;
};

// A translated program: its main routine, run on the program thread.
using ProgramMain = void (*)(ProgramRuntime&);

// What a program prints for the runtime's --help and --version; a missing
// text prints nothing.
struct ProgramAbout {
    const char* help = nullptr;
    const char* version = nullptr;
};

// The process entry point of a translated program; never returns while the
// run goes on (the frame thread ends the process). With --help or --version
// it prints `about`'s text and returns 0 before any screen is touched.
int runtime_main(int argc, char** argv, ProgramMain program, const ProgramAbout& about = {});

}  // namespace quendrel
