// What ends the process when the X server fails us. Xlib's own handlers
// print several lines and call exit(), which runs static destructors and
// atexit handlers (the OpenGL driver's among them) while the program and
// frame threads still run. These say what happened in one line on standard
// error and leave at once with status 1.
#pragma once

namespace quendrel {

// Installs the handlers for every display connection of the process (the
// window's, the lock keys', the message boxes'). Call before the first one
// opens.
void install_x11_fatal_error_handlers();

// One line on standard error, then _exit(status). Of several threads that
// fail at once only the first reports; the others wait for the exit.
[[noreturn]] void fatal_window_exit(const char* line, int status = 1);

}  // namespace quendrel
