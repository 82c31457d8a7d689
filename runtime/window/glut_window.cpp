#include "runtime/window/glut_window.h"

#include "runtime/console/cp437_unicode.h"

#include "runtime/window/window_keys.h"
#include "runtime/window/x11_fatal_errors.h"

// GLEW first: it replaces the system GL header.
#include <GL/glew.h>

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace quendrel {

namespace {

GlutWindow& self(void* user) { return *static_cast<GlutWindow*>(user); }

KeyModifiers modifiers() {
    const int glut = glutGetModifiers();
    KeyModifiers m = 0;
    if (glut & GLUT_ACTIVE_SHIFT) m |= kModShift;
    if (glut & GLUT_ACTIVE_CTRL) m |= kModCtrl;
    if (glut & GLUT_ACTIVE_ALT) m |= kModAlt;
    return m;
}

// FreeGLUT ends the process with exit() on its fatal errors, which would
// destroy what the worker threads still use: say what failed, leave at once.
void fatal_window_error(const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    char line[600];
    std::snprintf(line, sizeof line, "The window failed: %s", text);
    fatal_window_exit(line);
}

}  // namespace

void GlutWindow::run(int argc, char** argv) {
    glutInitErrorFunc(fatal_window_error);
    if (!open(argc, argv)) platform_.exit_process(1);
    register_callbacks();
    serve();
}

bool GlutWindow::display_available() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

std::string GlutWindow::display_description() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return "an X display (DISPLAY is not set)";
    return std::string("the X display \"") + name + "\"";
}

bool GlutWindow::open(int& argc, char** argv) {
    if (!display_available()) {
        std::fprintf(stderr, "Cannot open %s: set DISPLAY to a running X server.\n",
                     display_description().c_str());
        return false;
    }
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
    state_.set_window_scale(
        choose_scale(state_.requested_scale, state_.last_frame_width, state_.last_frame_height));
    glutInitWindowSize(state_.window_width, state_.window_height);
    if (glutGet(GLUT_DISPLAY_MODE_POSSIBLE) == 0) {
        std::fprintf(stderr, "The X display offers no double-buffered OpenGL visual.\n");
        return false;
    }
    std::unique_ptr<char[]> title = state_.take_title();
    window_ = glutCreateWindow(title ? safe_text(title.get(), false).c_str() : "Untitled");

    GLenum status = glewInit();
    if (status != GLEW_OK)
        boxes_.alert_box(reinterpret_cast<const char*>(glewGetErrorString(status)));
    framebuffer_objects_ = status == GLEW_OK && glewIsSupported("GL_EXT_framebuffer_object");
    presenter_.set_framebuffer_objects(framebuffer_objects_);
    presenter_.invalidate_gl_cache();

    Display* display = glXGetCurrentDisplay();
    hook_.install(display, *this);
    if (title) name_window(title.get());
    // Which process the window belongs to, as window managers (and tools
    // that find windows by process) read it.
    const long pid = long(getpid());
    XChangeProperty(display, glXGetCurrentDrawable(), XInternAtom(display, "_NET_WM_PID", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid),
                    1);
    // Presenting only what changed keeps the back buffer as drawn, which
    // a copy of part of it to the front does and a swap does not.
    const char* glx = glXQueryExtensionsString(display, DefaultScreen(display));
    if (glx && std::strstr(glx, "GLX_MESA_copy_sub_buffer"))
        copy_sub_buffer_ = reinterpret_cast<decltype(copy_sub_buffer_)>(
            glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
    bell_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (bell_fd_ < 0) {
        std::fprintf(stderr, "The window cannot wait for frames: no event descriptor.\n");
        return false;
    }
    presenter_.hang_bell(this);
    state_.bell.hang(this);
    return true;
}

void GlutWindow::register_callbacks() {
    glutDisplayFuncUcall([](void* u) { self(u).presenter_.display_callback(self(u)); }, this);
    glutKeyboardFuncUcall(
        [](unsigned char c, int, int, void* u) {
            self(u).raw_keys_through_this_one();
            self(u).input_.key(c, true, modifiers());
        },
        this);
    glutKeyboardUpFuncUcall(
        [](unsigned char c, int, int, void* u) {
            self(u).raw_keys_through_this_one();
            self(u).input_.key(c, false, modifiers());
        },
        this);
    glutSpecialFuncUcall(
        [](int k, int, int, void* u) {
            self(u).raw_keys_through_this_one();
            self(u).input_.special_key(k, true);
        },
        this);
    glutSpecialUpFuncUcall(
        [](int k, int, int, void* u) {
            self(u).raw_keys_through_this_one();
            self(u).input_.special_key(k, false);
        },
        this);
    glutMouseFuncUcall(
        [](int button, int state, int x, int y, void* u) {
            self(u).to_frame(x, y);
            self(u).input_.mouse_button(button, state, x, y);
        },
        this);
    glutMotionFuncUcall(
        [](int x, int y, void* u) {
            self(u).to_frame(x, y);
            self(u).input_.mouse_motion(x, y);
        },
        this);
    glutPassiveMotionFuncUcall(
        [](int x, int y, void* u) {
            self(u).to_frame(x, y);
            self(u).input_.mouse_motion(x, y);
        },
        this);
    glutReshapeFuncUcall(
        [](int w, int h, void* u) {
            self(u).state_.reshape(w, h);
            self(u).presenter_.reset_gl_mode();
        },
        this);
    glutMouseWheelFuncUcall(
        [](int wheel, int direction, int x, int y, void* u) {
            self(u).to_frame(x, y);
            self(u).input_.mouse_wheel(wheel, direction, x, y);
        },
        this);
}

void GlutWindow::serve() {
    Display* display = glXGetCurrentDisplay();
    const int x_fd = ConnectionNumber(display);
    uint32_t last_redisplay = platform_.clock_ms() - 1000;
    for (;;) {
        // Every X event that has arrived: keys, exposures (FreeGLUT calls
        // the display callback for those itself), reshapes; then any
        // redisplay posted below.
        glutMainLoopEvent();
        // Events Xlib has read but the library not yet reported: their raw
        // keys are queued already and go out with their callbacks.
        if (XEventsQueued(display, QueuedAlready) > 0) continue;
        drain_raw_keys();
        // The refresh timer's cycle: its interval and the 4 ms it sleeps.
        const uint32_t cycle =
            uint32_t(refresh_timer_interval(state_.refresh_rate()) + kRefreshSleepMs);
        const bool ticking = presenter_.commands_active();
        int timeout = -1;
        if (ticking || presenter_.has_work() || state_.title_pending()) {
            const uint32_t since = platform_.clock_ms() - last_redisplay;
            if (since >= cycle) {
                last_redisplay += since;
                apply_title();
                glutPostRedisplay();
                continue;
            }
            timeout = int(cycle - since);
        }
        // The library does what was asked of it from inside a callback (a
        // new size, full screen) only in its next round: give it that round
        // before sleeping, or the request waits for the next event.
        if (library_work_) {
            library_work_ = false;
            continue;
        }
        // Sends what is queued; events that came meanwhile go round again.
        if (XPending(display) > 0) continue;
        sleeping_.store(true);
        // A ring before the flag was up found nobody asleep: look again.
        if (timeout < 0 && (presenter_.has_work() || state_.title_pending())) {
            sleeping_.store(false);
            continue;
        }
        pollfd fds[2] = {{x_fd, POLLIN, 0}, {bell_fd_, POLLIN, 0}};
        poll(fds, 2, timeout);
        sleeping_.store(false);
        if (fds[1].revents & POLLIN) {
            uint64_t rings = 0;
            (void)!read(bell_fd_, &rings, sizeof rings);
        }
    }
}

void GlutWindow::ring() {
    if (!sleeping_.exchange(false)) return;
    const uint64_t one = 1;
    (void)!write(bell_fd_, &one, sizeof one);
}

void GlutWindow::drain_raw_keys() {
    hook_.drain_keys([this](const RawKey& k) { input_.raw_key(k.keysym, k.state, k.pressed); });
}

void GlutWindow::raw_keys_through_this_one() {
    // Xlib queues a key's raw copy when it reads the event, before the
    // library reports it, and may read several events at once: deliver the
    // queue only as far as the first key the library reports, this one.
    hook_.drain_keys_through(
        [this](const RawKey& k) { input_.raw_key(k.keysym, k.state, k.pressed); },
        [](const RawKey& k) { return window_library_reports_key(k.keysym); });
}

void GlutWindow::apply_title() {
    // The program thread only leaves the text; the window library is ours.
    if (std::unique_ptr<char[]> title = state_.take_title()) name_window(title.get());
}

// The title is program text in code page 437: window managers read the
// UTF-8 name, older ones the Latin-1 WM_NAME, which gets printable ASCII
// stand-ins; neither ever holds a control character.
void GlutWindow::name_window(const char* title) {
    glutSetWindowTitle(safe_text(title, false).c_str());
    Display* display = glXGetCurrentDisplay();
    const std::string name = safe_text(title, true);
    XChangeProperty(display, glXGetCurrentDrawable(), XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name.data()), int(name.size()));
}

void GlutWindow::reshape_window(int width, int height) {
    glutReshapeWindow(width, height);
    library_work_ = true;
}
void GlutWindow::full_screen() {
    glutFullScreen();
    library_work_ = true;
}
void GlutWindow::post_redisplay() { glutPostRedisplay(); }
void GlutWindow::swap_buffers() { glutSwapBuffers(); }

void GlutWindow::present_region(const PixelRect& r) {
    // GLX counts rows from the bottom of the buffer drawn, whose height
    // the presenter learnt from drawable_size.
    const int32_t height = drawable_height_ > 0 ? drawable_height_ : state_.window_height;
    copy_sub_buffer_(glXGetCurrentDisplay(), glXGetCurrentDrawable(), r.x1, height - 1 - r.y2,
                     r.x2 - r.x1 + 1, r.y2 - r.y1 + 1);
}

bool GlutWindow::drawable_size(int32_t& width, int32_t& height) {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable) return false;
    Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, drawable, &root, &x, &y, &w, &h, &border, &depth)) return false;
    width = int32_t(w);
    height = drawable_height_ = int32_t(h);
    return true;
}

uint32_t GlutWindow::refused_requests() const { return x11_refused_requests(); }

int32_t GlutWindow::choose_scale(int32_t asked, int32_t frame_width, int32_t frame_height) {
    if (asked > 0) return asked;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const int screen = DefaultScreen(display);
    int32_t width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    // Where the window manager publishes the part of the screen left to
    // windows (without panels and docks), the first desktop's.
    const Atom workarea = XInternAtom(display, "_NET_WORKAREA", True);
    if (workarea != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, RootWindow(display, screen), workarea, 0, 4, False,
                               XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
            data && format == 32 && items >= 4) {
            const long* area = reinterpret_cast<const long*>(data);
            if (area[2] > 0 && area[3] > 0) {
                width = int32_t(area[2]);
                height = int32_t(area[3]);
            }
        }
        if (data) XFree(data);
    }
    XCloseDisplay(display);
    return automatic_window_scale(frame_width, frame_height, width, height);
}

}  // namespace quendrel
