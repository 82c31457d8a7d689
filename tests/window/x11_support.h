// X11 helpers of the window tests: finding the program's window, placing
// and focusing it as a window manager would, screenshots, synthetic keys
// and a window manager's close request, and the probe program's process.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quendrel::x11_test {

struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0x00RRGGBB
};

class Display {
public:
    Display();
    explicit Display(const std::string& name);
    ~Display();
    ::Display* get() const { return display_; }
    explicit operator bool() const { return display_ != nullptr; }

    // The top-level window with this name, or 0; with a pid, only one
    // that process made (a window of a program before may linger).
    Window find_window(const std::string& name, long pid = 0);
    // Waits up to timeout_ms for it.
    Window wait_for_window(const std::string& name, int timeout_ms, long pid = 0);
    bool window_exists(Window w);
    // The window's names: _NET_WM_NAME (UTF-8) and WM_NAME; empty when unset.
    std::string utf8_name(Window w);
    std::string wm_name(Window w);
    void size_of(Window w, int& width, int& height);
    // Moves it to (0, 0) and gives it the input focus.
    void place_and_focus(Window w);
    // The focus back to the pointer root, where the server starts.
    void reset_focus();
    Screenshot screenshot(Window w);
    // A plain white window of this client's at (x, y), mapped and drawn;
    // no window manager places it.
    Window cover(int x, int y, int width, int height);
    void destroy(Window w);
    void move(Window w, int x, int y);
    // Unmaps the window and maps it again, waiting for each.
    void unmap_and_map(Window w);
    // A press and release through XTest; with_control holds Control_L.
    void tap_key(unsigned long keysym, bool with_control = false);
    // Taps of several keys sent together, so they reach the program in one
    // read; a key with shift is typed with Shift_L held.
    struct Tap {
        unsigned long keysym;
        bool shift;
    };
    void tap_keys(const std::vector<Tap>& taps);
    void send_close_request(Window w);

private:
    ::Display* display_ = nullptr;
};

class Process {
public:
    // `environment` entries NAME=value replace the inherited NAME; a bare
    // NAME removes it. With stderr_path, standard error goes to that file.
    Process(const std::string& path, const std::vector<std::string>& environment,
            const std::vector<std::string>& arguments = {}, const std::string& stderr_path = {});
    ~Process();
    bool running();
    // Waits up to timeout_ms; the exit status, or -1 if still running or
    // ended by a signal.
    int wait_exit(int timeout_ms);
    // The signal that ended it, or 0.
    int end_signal() const { return end_signal_; }
    void signal(int number);
    bool started() const { return pid_ > 0; }
    long pid() const { return pid_; }

private:
    int pid_ = -1;
    int status_ = -1;
    int end_signal_ = 0;
    bool reaped_ = false;
};

// An Xvfb server of the test's own, on a display number it picks itself.
class PrivateServer {
public:
    explicit PrivateServer(const std::vector<std::string>& arguments = {});
    ~PrivateServer();
    // ":N", empty when the server did not start.
    const std::string& name() const { return name_; }
    void stop();

private:
    std::unique_ptr<Process> server_;
    std::string name_;
};

// A display name no server answers on.
std::string unused_display_name();

// width, height and pixels of a frame dump, empty when it is not there.
std::vector<uint32_t> read_frame_dump(const std::string& path, int& width, int& height);
std::string make_temp_dir();
void sleep_ms(int ms);

}  // namespace quendrel::x11_test
