// The FreeGLUT window: creation, the extension check, the callbacks, the
// event loop, and the X11 hook that keeps the window open on a close
// request. Runs on the main thread, which it keeps for the event loop.
//
// The loop hands every X event to FreeGLUT (glutMainLoopEvent), passes the
// raw key events on as soon as the library has reported the keys before
// them, so keys arrive in the order typed whichever way each comes, and
// redisplays when the presenter has something to show, at most once a
// refresh cycle (the refresh rate's period). With
// nothing to show it sleeps until an X event arrives or the front-end bell
// rings: a frame became Ready, or the program asked the window for
// something. While hardware-image commands are in use it looks every
// refresh cycle instead, as their build attempts ring nothing.
#pragma once

#include <string>

#include "runtime/window/presenter.h"
#include "runtime/window/window_input.h"
#include "runtime/display/window_state.h"
#include "runtime/kernel/messages.h"
#include "runtime/kernel/run_state.h"
#include "runtime/platform/platform.h"
#include "runtime/window/x11_event_hook.h"

#include <atomic>

namespace quendrel {

class GlutWindow : public WindowHost, public X11HookSink, public FrontEndBell {
public:
    GlutWindow(RunState& run, Platform& platform, MessageBoxes& boxes, WindowState& state,
               WindowInput& input, Presenter& presenter)
        : run_(run),
          platform_(platform),
          boxes_(boxes),
          state_(state),
          input_(input),
          presenter_(presenter) {}
    GlutWindow(const GlutWindow&) = delete;
    GlutWindow& operator=(const GlutWindow&) = delete;

    // Opens the window, registers the callbacks and serves events for the
    // rest of the run; ends the process with status 1 when the display
    // mode is not available.
    // True when an X display answers.
    static bool display_available();
    // The display the window would open, for messages.
    static std::string display_description();
    [[noreturn]] void run(int argc, char** argv);

    // The steps of run, for tests that drive the loop themselves.
    bool open(int& argc, char** argv);
    void register_callbacks();
    [[noreturn]] void serve();
    // Hands the raw key events queued by the X11 hook to the key layer.
    void drain_raw_keys();
    // In a key callback: the raw events up to the one being reported, so
    // that keys reach the key layer in the order they were typed whichever
    // way each comes.
    void raw_keys_through_this_one();

    // FrontEndBell: any thread.
    void ring() override;

    // WindowHost.
    void reshape_window(int width, int height) override;
    void full_screen() override;
    void post_redisplay() override;
    void swap_buffers() override;
    bool presents_regions() const override { return copy_sub_buffer_ != nullptr; }
    void present_region(const PixelRect& region) override;
    bool drawable_size(int32_t& width, int32_t& height) override;
    uint32_t refused_requests() const override;
    uint32_t now_ms() const override { return platform_.clock_ms(); }

    // The whole factor for a window on a screen whose work area (or whole
    // size) is this: the one asked for, else the largest that fits.
    static int32_t choose_scale(int32_t asked, int32_t frame_width, int32_t frame_height);

    // X11HookSink: inside Xlib, so only an atomic or.
    void close_requested() override { input_.window_event_hook(1, 0, 0); }
    void picture_damaged() override { presenter_.picture_damaged(); }

    bool framebuffer_objects() const { return framebuffer_objects_; }
    int window_id() const { return window_; }

private:
    void apply_title();
    void name_window(const char* title);
    // A mouse position in window pixels to frame pixels.
    void to_frame(int& x, int& y) const { presenter_.window_to_frame_pixel(x, y); }

    RunState& run_;
    Platform& platform_;
    MessageBoxes& boxes_;
    WindowState& state_;
    WindowInput& input_;
    Presenter& presenter_;
    X11EventHook hook_;
    int window_ = 0;
    bool framebuffer_objects_ = false;
    int bell_fd_ = -1;
    int32_t drawable_height_ = 0;  // as drawable_size last found it
    bool library_work_ = false;    // a size or full screen asked of the library  // an eventfd the
                                   // loop sleeps on beside the X connection
    // glXCopySubBufferMESA when the display offers it, else null.
    void (*copy_sub_buffer_)(Display*, unsigned long, int, int, int, int) = nullptr;
    std::atomic<bool> sleeping_{false};
};

}  // namespace quendrel
