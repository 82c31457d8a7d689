/*
 * Implements the program-facing wrappers. Key calls forward to KeyLayer, KeyTrapTable or
 * TextOutput. The timer works only on timer 0 of the TimerTable. The mouse keeps its own read
 * position into the Runtime's mouse ring. The window wrapper forwards to WindowState and tests
 * RunState's exit requests. The ProgramRuntime constructor binds references to the Runtime's
 * subsystems and builds these wrappers; Runtime declares program_ after those subsystems, so they
 * are already constructed.
 */
#include "runtime/program_runtime.h"

#include "runtime/runtime.h"

namespace quendrel {

StringDescriptor* ProgramKeys::poll_key() { return keys_.poll_key(); }
int32_t ProgramKeys::key_hit() { return keys_.key_hit(); }
int32_t ProgramKeys::key_is_down(int32_t code) { return keys_.key_is_down(code); }
void ProgramKeys::key_define(int32_t slot, StringDescriptor* text) {
    traps_.key_define(slot, text);
}
void ProgramKeys::on_key(int32_t slot, std::function<void()> handler) {
    traps_.set_handler(slot, std::move(handler));
}
void ProgramKeys::key_trap(int32_t slot, TrapState state) {
    traps_.set_trap_state(slot, uint8_t(state));
}
void ProgramKeys::show_soft_keys(bool shown) {
    if (shown)
        text_.soft_keys_on();
    else
        text_.soft_keys_off();
}

void ProgramTimer::on_timer(double seconds, std::function<void()> handler) {
    // Every ON TIMER statement shares timer 0, so a later one replaces the interval and handler.
    TimerTable::Timer& t = timers_.timer(0);
    t.interval_seconds = seconds;
    t.handler = std::move(handler);
    // allocated is set last, after the interval and handler are in place.
    t.allocated.store(true);
}

void ProgramTimer::set_state(TrapState state) {
    TimerTable::Timer& t = timers_.timer(0);
    switch (state) {
        case TrapState::On:
            // The millisecond tick is turned into seconds: 123456 ms becomes 123.456.
            t.last_fired = platform_.clock_ms() * 0.001;
            t.active.store(true);
            t.on.store(true);
            // The timer thread sleeps while no timer is on.
            timers_.wake();
            break;
        case TrapState::Off:
            t.on.store(false);
            t.active.store(false);
            // Unlike Stopped, Off also drops a firing already pending.
            t.pending.store(false);
            break;
        case TrapState::Stopped:
            // A firing already pending waits for the next TIMER ON.
            t.on.store(false);
            t.active.store(false);
            break;
    }
}

bool ProgramMouse::next_event(MouseEvent& event) {
    const MouseRing* ring = rt_.mouse_ring.get();
    // No ring exists before start_up; read_ equal to written means nothing new.
    if (!ring || read_ >= ring->written()) return false;
    // Events overwritten before they were read are lost; the oldest kept comes next.
    if (ring->written() - read_ > MouseRing::kEntries)
        read_ = ring->written() - MouseRing::kEntries;
    event = ring->at(read_++);
    return true;
}

void ProgramWindow::set_title(std::string_view title) { window_.set_window_title(title); }
void ProgramWindow::full_screen(FullScreen mode, bool smooth) {
    window_.request_full_screen(int32_t(mode), smooth);
}
int32_t ProgramWindow::full_screen_mode() const { return window_.full_screen_mode(); }
bool ProgramWindow::close_requested() const {
    // Tests the CloseRequest bit of the run's exit-request mask.
    return (run_.exit_requests.load() & bit(ExitRequest::CloseRequest)) != 0;
}

// The keys, timer, mouse and window wrappers are built from the Runtime's members; the others are
// plain references.
ProgramRuntime::ProgramRuntime(Runtime& rt)
    : errors(rt.errors),
      return_stack(rt.return_stack),
      arena(rt.arena),
      strings(rt.strings),
      functions(rt.functions),
      numbers(rt.numbers),
      format(rt.format),
      screen(rt.screen),
      text(rt.text),
      fonts(rt.fonts),
      keys(rt.keys, rt.traps, rt.text),
      clock(rt.clock),
      input(rt.input),
      timer(rt.timers, rt.platform),
      mouse(rt),
      window(rt.window, rt.run),
      files(rt.files),
      text_files(rt.text_files),
      run_(rt.run),
      runtime_(rt) {}

void ProgramRuntime::program_end() { runtime_.program_end(); }

}  // namespace quendrel
