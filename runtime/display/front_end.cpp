/*
 * Gives the headless front-end message boxes that are written to standard error.
 */
#include "runtime/display/front_end.h"

#include "runtime/platform/host_platform.h"

namespace quendrel {

int NullFrontEnd::message_box(const std::string& text, const std::string& caption, uint32_t style) {
    return message_box_on_stderr(text, caption, style);
}

}  // namespace quendrel
