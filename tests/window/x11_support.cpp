/*
 * Drives X windows from outside for tests: finds windows by WM_NAME, optionally limited to one
 * _NET_WM_PID, reads their names, size and pixels, moves, focuses, covers and remaps them, and
 * sends XTest keys and window-manager close requests over one Xlib connection. Requests that may
 * hit a window that has just vanished run under a do-nothing error handler, and XSync is called
 * before the previous handler is put back, so late errors are still swallowed. Process spawns a
 * program with an edited copy of this process's environment and reaps it. PrivateServer runs Xvfb
 * on a display it picks itself. Waits are polling loops that count elapsed time in sleep steps.
 */
#include "window/x11_support.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// The parent's environment, copied entry by entry by the Process constructor.
extern char** environ;

namespace quendrel::x11_test {

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// display_ stays null when no server can be reached; the destructor closes only a connection that
// was opened.
Display::Display() : display_(XOpenDisplay(nullptr)) {}
Display::Display(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}
Display::~Display() {
    if (display_) XCloseDisplay(display_);
}

namespace {
// The process that made the window, from _NET_WM_PID; 0 when not set.
long pid_of(::Display* d, Window w) {
    // Looked up with only_if_exists set, so it returns 0 when no client has interned the atom,
    // which means no window can carry it.
    const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", True);
    if (pid_atom == 0) return 0;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    // Only a single 32-bit CARDINAL is taken as a pid; anything else leaves 0.
    if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 32 && items == 1)
        pid = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return pid;
}

// Searches depth first and stops at the first match. A pid of 0 matches any owner. Only WM_NAME is
// read, so a window named only through _NET_WM_NAME is not found.
Window find_in(::Display* d, Window parent, const std::string& name, long pid) {
    Window root_return, parent_return, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, parent, &root_return, &parent_return, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* window_name = nullptr;
        if (XFetchName(d, children[i], &window_name) && window_name) {
            if (name == window_name && (pid == 0 || pid_of(d, children[i]) == pid))
                found = children[i];
            XFree(window_name);
        }
        if (!found) found = find_in(d, children[i], name, pid);
    }
    if (children) XFree(children);
    return found;
}

int ignore_errors(::Display*, XErrorEvent*) { return 0; }
}  // namespace

// Xlib reports errors asynchronously, so XSync must come before the old handler returns. Otherwise
// errors from the walk would reach that handler later.
Window Display::find_window(const std::string& name, long pid) {
    auto previous = XSetErrorHandler(ignore_errors);
    Window w = find_in(display_, DefaultRootWindow(display_), name, pid);
    XSync(display_, False);
    XSetErrorHandler(previous);
    return w;
}

// Counts time in 20 ms steps, not by clock, so 1000 ms gives 50 attempts plus the time spent
// searching. Returns 0 on timeout.
Window Display::wait_for_window(const std::string& name, int timeout_ms, long pid) {
    for (int t = 0; t < timeout_ms; t += 20) {
        if (Window w = find_window(name, pid)) return w;
        sleep_ms(20);
    }
    return 0;
}

std::string Display::utf8_name(Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    // Only a UTF8_STRING property of 8-bit format is read; any other type gives an empty name.
    if (XGetWindowProperty(display_, w, XInternAtom(display_, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display_, "UTF8_STRING", False), &type, &format,
                           &items, &after, &data) == Success &&
        data && format == 8)
        name.assign(reinterpret_cast<const char*>(data), items);
    if (data) XFree(data);
    return name;
}

std::string Display::wm_name(Window w) {
    char* fetched = nullptr;
    std::string name;
    if (XFetchName(display_, w, &fetched) && fetched) name = fetched;
    if (fetched) XFree(fetched);
    return name;
}

// True only when the window can be queried and is viewable. An unmapped window, one with an
// unmapped ancestor, and a destroyed one all give false.
bool Display::window_exists(Window w) {
    auto previous = XSetErrorHandler(ignore_errors);
    XWindowAttributes a{};
    Status ok = XGetWindowAttributes(display_, w, &a);
    XSync(display_, False);
    XSetErrorHandler(previous);
    return ok && a.map_state == IsViewable;
}

void Display::size_of(Window w, int& width, int& height) {
    XWindowAttributes a{};
    XGetWindowAttributes(display_, w, &a);
    width = a.width;
    height = a.height;
}

// Moves the window to the origin and raises it, waits up to 10 s for it to be viewable, then asks
// for focus every 10 ms for up to 10 s.
void Display::place_and_focus(Window w) {
    XMoveWindow(display_, w, 0, 0);
    XRaiseWindow(display_, w);
    XSync(display_, False);
    // The name is set before the window is mapped, and focusing a window
    // that is not viewable yet fails (BadMatch), leaving keys to go elsewhere.
    for (int t = 0; t < 10000 && !window_exists(w); t += 10) sleep_ms(10);
    // When the window goes, the focus goes back to the server's default,
    // as the next test expects to find it. Asked again until the server
    // reports it, so no key is typed before the window has the focus.
    auto previous = XSetErrorHandler(ignore_errors);
    for (int t = 0; t < 10000; t += 10) {
        // RevertToPointerRoot makes focus follow the pointer again once the window is gone.
        XSetInputFocus(display_, w, RevertToPointerRoot, CurrentTime);
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        if (focus == w) break;
        sleep_ms(10);
    }
    XSync(display_, False);
    XSetErrorHandler(previous);
}

void Display::reset_focus() {
    XSetInputFocus(display_, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
}

// Returns an empty Screenshot when the image request is refused. Pixels are stored row by row with
// their low 24 bits kept: in a 100-wide shot, pixel (3,2) is at index 203.
Screenshot Display::screenshot(Window w) {
    Screenshot s;
    int width = 0, height = 0;
    size_of(w, width, height);
    // The window may change size between the two requests (a resize, full
    // screen, a window manager): the refused request is an empty shot.
    auto previous = XSetErrorHandler(ignore_errors);
    XImage* image =
        XGetImage(display_, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    XSync(display_, False);
    XSetErrorHandler(previous);
    if (!image) return s;
    s.width = width;
    s.height = height;
    s.rgb.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s.rgb[size_t(y) * size_t(width) + size_t(x)] =
                uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return s;
}

// An override-redirect white window, raised above everything and left to the caller to destroy.
// Waits up to 5 s for it to be viewable.
Window Display::cover(int x, int y, int width, int height) {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = WhitePixel(display_, DefaultScreen(display_));
    Window w = XCreateWindow(display_, DefaultRootWindow(display_), x, y, unsigned(width),
                             unsigned(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(display_, w);
    XSync(display_, False);
    for (int t = 0; t < 5000 && !window_exists(w); t += 10) sleep_ms(10);
    return w;
}

void Display::destroy(Window w) {
    XDestroyWindow(display_, w);
    XSync(display_, False);
}

void Display::move(Window w, int x, int y) {
    XMoveWindow(display_, w, x, y);
    XSync(display_, False);
}

// Waits up to 5 s for the window to stop being viewable before mapping it again, then up to 5 s
// for it to reappear.
void Display::unmap_and_map(Window w) {
    XUnmapWindow(display_, w);
    XSync(display_, False);
    for (int t = 0; t < 5000 && window_exists(w); t += 10) sleep_ms(10);
    XMapWindow(display_, w);
    XSync(display_, False);
    for (int t = 0; t < 5000 && !window_exists(w); t += 10) sleep_ms(10);
}

// Control is held around the key when asked. A delay of 0 sends each event at once, and one XSync
// flushes all of them.
void Display::tap_key(unsigned long keysym, bool with_control) {
    KeyCode control = XKeysymToKeycode(display_, XK_Control_L);
    KeyCode key = XKeysymToKeycode(display_, keysym);
    if (with_control) XTestFakeKeyEvent(display_, control, True, 0);
    XTestFakeKeyEvent(display_, key, True, 0);
    XTestFakeKeyEvent(display_, key, False, 0);
    if (with_control) XTestFakeKeyEvent(display_, control, False, 0);
    XSync(display_, False);
}

// Shift is pressed only around taps that ask for it, and a single XSync at the end flushes the
// whole sequence.
void Display::tap_keys(const std::vector<Tap>& taps) {
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    for (const Tap& t : taps) {
        const KeyCode key = XKeysymToKeycode(display_, t.keysym);
        if (t.shift) XTestFakeKeyEvent(display_, shift, True, 0);
        XTestFakeKeyEvent(display_, key, True, 0);
        XTestFakeKeyEvent(display_, key, False, 0);
        if (t.shift) XTestFakeKeyEvent(display_, shift, False, 0);
    }
    XSync(display_, False);
}

// Builds the same WM_DELETE_WINDOW message as a window manager and delivers it to the window's
// creator.
void Display::send_close_request(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, w, False, NoEventMask, &e);
    XSync(display_, False);
}

// An entry in environment replaces the parent's variable of the same name. An entry without '='
// only removes that variable. For example, {"DISPLAY=:5", "HOME"} gives a new DISPLAY and no HOME.
Process::Process(const std::string& path, const std::vector<std::string>& environment,
                 const std::vector<std::string>& arguments, const std::string& stderr_path) {
    auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const std::string& mine : environment) replaced |= name_of(mine) == name_of(*e);
        if (!replaced) env.emplace_back(*e);
    }
    for (const std::string& mine : environment)
        if (mine.find('=') != std::string::npos) env.push_back(mine);
    std::vector<char*> envp;
    // argv and envp point into env and args, which must stay alive until posix_spawnp returns.
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{path};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // When a path is given, the child's stderr goes to that file, truncated, with mode 0600.
    if (!stderr_path.empty())
        posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // posix_spawnp searches PATH, and pid_ is set only when the spawn succeeds.
    if (posix_spawnp(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
        pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
}

void Process::signal(int number) {
    if (pid_ > 0 && !reaped_) kill(pid_, number);
}

// A child that was never reaped is killed and waited for, so none outlives the test.
Process::~Process() {
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// Polls without blocking. When the child has ended, its exit code is stored, or -1 if it did not
// exit normally, along with the ending signal.
bool Process::running() {
    if (pid_ <= 0 || reaped_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        end_signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return false;
    }
    return true;
}

// -1 means either still running at the timeout or ended by a signal; end_signal_ tells the two
// apart.
int Process::wait_exit(int timeout_ms) {
    for (int t = 0; t <= timeout_ms; t += 10) {
        if (!running()) return status_;
        sleep_ms(10);
    }
    return -1;
}

// The child inherits the pipe's write end as the -displayfd descriptor. If Xvfb fails or exits
// without writing, the read sees end of file and name_ stays empty.
PrivateServer::PrivateServer(const std::vector<std::string>& arguments) {
    // Xvfb writes the display number it found free to the -displayfd
    // descriptor once it accepts connections.
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> args{
        "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0", "1280x1024x24"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    server_ = std::make_unique<Process>("Xvfb", std::vector<std::string>{}, args, "/dev/null");
    // The parent closes its copy of the write end, so only Xvfb holds it and the read can end.
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
}

PrivateServer::~PrivateServer() { stop(); }

// Sends SIGTERM and waits up to 10 s. reset then runs ~Process, which kills a server still
// running. A second call does nothing.
void PrivateServer::stop() {
    if (!server_) return;
    server_->signal(SIGTERM);
    server_->wait_exit(10000);
    server_.reset();
}

// Returns the first display number from 200 upward with neither a socket nor a lock file. The name
// is only free at the moment it is checked.
std::string unused_display_name() {
    for (int n = 200;; ++n) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (access(socket.c_str(), F_OK) != 0 && access(lock.c_str(), F_OK) != 0)
            return ":" + std::to_string(n);
    }
}

// The file holds two int32 values, width then height, in host byte order, followed by width×height
// 32-bit pixels. The pixel list is empty when the file cannot be opened or the sizes are not
// positive, and it is cleared on a short read.
std::vector<uint32_t> read_frame_dump(const std::string& path, int& width, int& height) {
    std::vector<uint32_t> pixels;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return pixels;
    int32_t size[2] = {};
    if (std::fread(size, sizeof size, 1, in) == 1 && size[0] > 0 && size[1] > 0) {
        pixels.resize(size_t(size[0]) * size_t(size[1]));
        if (std::fread(pixels.data(), 4, pixels.size(), in) != pixels.size()) pixels.clear();
        width = size[0];
        height = size[1];
    }
    std::fclose(in);
    return pixels;
}

// mkdtemp replaces the X's and creates a directory only the owner can use. If it fails, the shared
// "/tmp" is returned instead.
std::string make_temp_dir() {
    char pattern[] = "/tmp/quendrel-window-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

}  // namespace quendrel::x11_test
