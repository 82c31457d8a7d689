// What the X server's failures do to the run. Xlib's own handlers print
// several lines and call exit(), which runs static destructors and atexit
// handlers (the OpenGL driver's among them) while the program and frame
// threads still run, and they end the run for any refused request.
//
// Losing the connection is the end: one line on standard error and status
// 1 at once. A refused request (BadValue, BadMatch, ...) is one request
// that failed, not a broken window: it is reported once on standard error,
// and the run goes on.
#pragma once

#include <cstdint>

namespace quendrel {

// Installs the handlers for every display connection of the process (the
// window's, the lock keys', the message boxes'). Call before the first one
// opens.
void install_x11_fatal_error_handlers();

// One line on standard error, then _exit(status). Of several threads that
// fail at once only the first reports; the others wait for the exit.
[[noreturn]] void fatal_window_exit(const char* line, int status = 1);

// How many requests the X server has refused so far, on any connection.
uint32_t x11_refused_requests();

}  // namespace quendrel
