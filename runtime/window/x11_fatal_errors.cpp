#include "runtime/window/x11_fatal_errors.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace quendrel {

namespace {

std::atomic<bool> g_exiting{false};

int io_error(Display* display) {
    char line[256];
    const char* name = display ? DisplayString(display) : nullptr;
    std::snprintf(line, sizeof line, "Lost the connection to the X display \"%s\".",
                  name ? name : "");
    fatal_window_exit(line);
}

int protocol_error(Display* display, XErrorEvent* event) {
    char what[128] = "";
    XGetErrorText(display, event->error_code, what, sizeof what);
    char line[256];
    std::snprintf(line, sizeof line, "The X display refused request %u.%u: %s.",
                  unsigned(event->request_code), unsigned(event->minor_code), what);
    fatal_window_exit(line);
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

void install_x11_fatal_error_handlers() {
    // A write to a server that has gone raises SIGPIPE, which would end the
    // process silently before Xlib can call io_error; the write's EPIPE
    // brings us there instead.
    signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(io_error);
    XSetErrorHandler(protocol_error);
}

}  // namespace quendrel
