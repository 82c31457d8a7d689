/*
 * Builds the window front-end out of the shared runtime parts and passes run and message-box calls
 * on to the GLUT window and the X11 dialog helper.
 */
#include "runtime/window/window_front_end.h"

#include "runtime/window/x11_fatal_errors.h"
#include "runtime/window/x11_message_box.h"

namespace quendrel {

// Members are built in the header's declaration order, so input_ and presenter_ already exist when
// window_ takes references to them; window_ must stay declared after both.
WindowFrontEnd::WindowFrontEnd(const FrontEndParts& parts)
    : input_(parts.run, parts.mouse, &parts.platform),
      presenter_(parts.frames, parts.order, parts.window, parts.run, parts.boxes,
                 parts.hardware_images, parts.hardware_commands),
      window_(parts.run, parts.platform, parts.boxes, parts.window, input_, presenter_) {
    // Before the first connection: the lock keys open theirs at start-up.
    install_x11_fatal_error_handlers();
    input_.set_key_events(&parts.keys);
    // Clears every cached OpenGL setting, so the first draw sets each state again.
    presenter_.invalidate_gl_cache();
}

void WindowFrontEnd::run(int argc, char** argv) { window_.run(argc, argv); }

int WindowFrontEnd::message_box(const std::string& text, const std::string& caption,
                                uint32_t style) {
    return message_box_or_stderr(text, caption, style);
}

}  // namespace quendrel
