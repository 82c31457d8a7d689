// A small translated program for the window tests: shows the demo page in
// the real window, then echoes typed keys on row 20, waiting the way a
// program waiting for a key does.
//
// Test hooks, from the environment:
//   QUENDREL_FRAME_DUMP=path  after each shown page, the frame the builder
//                             made goes to path.N (N = 1, 2, ...): width
//                             and height as 32-bit words, then the pixels
//                             (the runtime writes them: frames are none of
//                             a program's business).
//   QUENDREL_PROBE_SLOW_MS=n  n ms between checkpoints while waiting; a
//                             close request, once seen, is logged to the
//                             key log ("close") n ms before the checkpoint
//                             that ends the run.
//   QUENDREL_PROBE_TITLE=text the program's first statement sets the title.
//   QUENDREL_PROBE_LATER_TITLE=text  the first key read sets the title.
//   QUENDREL_KEY_LOG=path     every key_hit code ("hit N") and every
//                             poll_key result ("key" and its bytes) is
//                             written to path, a line each, as it is read.
//   QUENDREL_PROBE_ERROR=n    a typed '!' raises runtime error n instead of
//                             being echoed.
//   QUENDREL_MOUSE_LOG=path   every mouse event ("mouse X Y BUTTONS") is
//                             written to path as the program reads it.
//   QUENDREL_PROBE_BAD_REQUEST=1  a typed '?' sends the X server a request
//                             it refuses (a window that does not exist),
//                             on a connection of the probe's own, twice
//                             (built with the window only).
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <string>
#include <thread>

#include "runtime/program_runtime.h"
#include "window/demo_page.h"

#if QUENDREL_WINDOW
// After the runtime's headers: Xlib's macros (None, Success) would clash.
#include <X11/Xlib.h>
#endif

namespace quendrel {
namespace {

// Two refused requests, sent the way any part of the process might; a build
// without the window has no X server to send them to.
void send_bad_requests() {
#if QUENDREL_WINDOW
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    for (int i = 0; i < 2; ++i) XMoveWindow(display, Window(0x7FFFFFF0), 1, 1);
    XSync(display, False);
    XCloseDisplay(display);
#endif
}

void probe_program(ProgramRuntime& rt) {
    if (const char* title = std::getenv("QUENDREL_PROBE_TITLE")) rt.window.set_title(title);
    const char* slow = std::getenv("QUENDREL_PROBE_SLOW_MS");
    const uint32_t wait_ms = slow ? uint32_t(std::atoi(slow)) : 10;
    const char* key_log_path = std::getenv("QUENDREL_KEY_LOG");
    const char* error = std::getenv("QUENDREL_PROBE_ERROR");
    const char* later_title = std::getenv("QUENDREL_PROBE_LATER_TITLE");
    FILE* key_log = key_log_path ? std::fopen(key_log_path, "w") : nullptr;
    const char* mouse_log_path = std::getenv("QUENDREL_MOUSE_LOG");
    FILE* mouse_log = mouse_log_path ? std::fopen(mouse_log_path, "w") : nullptr;
    const bool bad_requests = std::getenv("QUENDREL_PROBE_BAD_REQUEST") != nullptr;
    ScreenImage& page = *rt.screen.display_page();
    write_demo_page(page);
    rt.clock.display_frame();
    int column = 1;
    for (int line = 1;; ++line) {
        int32_t code = rt.keys.key_hit();
        if (code != 0 && later_title) {
            rt.window.set_title(later_title);
            later_title = nullptr;
        }
        if (key_log) {
            if (code != 0) std::fprintf(key_log, "hit %d\n", int(code));
            StringDescriptor* typed = rt.keys.poll_key();
            if (typed->length > 0) {
                std::fputs("key", key_log);
                for (int32_t i = 0; i < typed->length; ++i)
                    std::fprintf(key_log, " %d", int(static_cast<unsigned char>(typed->text[i])));
                std::fputc('\n', key_log);
            }
            rt.strings.string_free(typed);
            std::fflush(key_log);
        }
        if (mouse_log) {
            for (MouseEvent e; rt.mouse.next_event(e);)
                std::fprintf(mouse_log, "mouse %d %d %d\n", int(e.x), int(e.y), int(e.buttons));
            std::fflush(mouse_log);
        }
        if (code == '?' && bad_requests) {
            send_bad_requests();
        } else if (code == '!' && error) {
            rt.errors.raise_error(ErrorCode(std::atoi(error)));
        } else if (code > 0 && code < 256 && column <= 80) {
            store_cell(page, uint32_t(19 * 80 + column - 1), text_cell(uint8_t(code), 0x0E));
            ++column;
            rt.clock.display_frame();
        }
        if (key_log && slow && rt.window.close_requested()) {
            std::fputs("close\n", key_log);
            std::fflush(key_log);
            std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
        }
        if (rt.checkpoint_wanted()) rt.errors.statement_checkpoint(line);
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
    }
}

}  // namespace
}  // namespace quendrel

int main(int argc, char** argv) {
    return quendrel::runtime_main(argc, argv, quendrel::probe_program);
}
