// The FreeGLUT/OpenGL window as a front-end: the presenter shows the frames
// the builder leaves in the ring, the X11 hooks and FreeGLUT's callbacks
// deliver keys, mouse events and close requests, and message boxes are our
// own X11 dialogs.
#pragma once

#include <string>

#include "runtime/display/front_end.h"
#include "runtime/window/glut_window.h"
#include "runtime/window/presenter.h"
#include "runtime/window/window_input.h"
#include "runtime/window/x11_lock_keys.h"

namespace quendrel {

class WindowFrontEnd : public FrontEnd {
public:
    explicit WindowFrontEnd(const FrontEndParts& parts);

    [[noreturn]] void run(int argc, char** argv) override;
    int message_box(const std::string& text, const std::string& caption, uint32_t style) override;
    LockKeyStates lock_key_states() override { return locks_.lock_key_states(); }
    LockKeyStates lock_key_toggles() override { return locks_.lock_key_toggles(); }

    Presenter& presenter() { return presenter_; }
    GlutWindow& window() { return window_; }

private:
    X11LockKeys locks_;
    WindowInput input_;
    Presenter presenter_;
    GlutWindow window_;
};

}  // namespace quendrel
