#include "runtime/window/x11_fatal_errors.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace quendrel {

namespace {

std::atomic<bool> g_exiting{false};
std::atomic<uint32_t> g_refused{0};

// The kinds of refusal already reported: request, minor code and error,
// a few of them. Xlib calls the handler with the display locked, one
// connection at a time, but the connections belong to different threads.
constexpr int kKindsKept = 32;
std::atomic<uint32_t> g_reported[kKindsKept];

// True the first time this kind of refusal is seen.
bool first_of_its_kind(uint32_t kind) {
    for (std::atomic<uint32_t>& slot : g_reported) {
        uint32_t seen = slot.load();
        if (seen == kind) return false;
        if (seen == 0 && slot.compare_exchange_strong(seen, kind)) return true;
        if (seen == kind) return false;
    }
    return false;  // the table is full: enough has been said
}

int io_error(Display* display) {
    char line[256];
    const char* name = display ? DisplayString(display) : nullptr;
    std::snprintf(line, sizeof line, "Lost the connection to the X display \"%s\".",
                  name ? name : "");
    fatal_window_exit(line);
}

int protocol_error(Display* display, XErrorEvent* event) {
    g_refused.fetch_add(1);
    const uint32_t kind = 0x1000000u | uint32_t(event->request_code) << 16 |
                          uint32_t(event->minor_code & 0xFF) << 8 | uint32_t(event->error_code);
    if (!first_of_its_kind(kind)) return 0;
    char what[128] = "";
    XGetErrorText(display, event->error_code, what, sizeof what);
    std::fprintf(stderr, "The X display refused request %u.%u: %s. The run goes on.\n",
                 unsigned(event->request_code), unsigned(event->minor_code), what);
    return 0;
}

}  // namespace

void fatal_window_exit(const char* line, int status) {
    if (g_exiting.exchange(true)) {
        for (;;) pause();
    }
    std::fprintf(stderr, "%s\n", line);
    std::fflush(nullptr);
    _exit(status);
}

uint32_t x11_refused_requests() { return g_refused.load(); }

void install_x11_fatal_error_handlers() {
    // A write to a server that has gone raises SIGPIPE, which would end the
    // process silently before Xlib can call io_error; the write's EPIPE
    // brings us there instead.
    signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(io_error);
    XSetErrorHandler(protocol_error);
}

}  // namespace quendrel
