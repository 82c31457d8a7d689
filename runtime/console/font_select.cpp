/*
 * Sets an image's font to a built-in font number, refusing numbers outside the built-in set and
 * fonts not marked usable on text images. For a text screen page, every page gets the font at once
 * inside a builder pause, after the previous frame is invalidated.
 */
#include "runtime/console/font_select.h"

namespace quendrel {

namespace {}  // namespace

void FontSelector::select_font(uint32_t font, int32_t target, bool target_given) {
    if (errors_.pending()) return;
    int32_t slot = target_given ? screen_.resolve_target(target, ErrorCode::InvalidHandle)
                                : screen_.destination_slot();
    // Zero means there is no image to act on.
    if (!slot) return;
    // No fonts are loaded at run time, so only the built-in numbers exist.
    if (!tables_.is_builtin_font(font)) {
        errors_.raise_error(ErrorCode::InvalidHandle);
        return;
    }
    ScreenImage& image = *screen_.image(slot);
    if (image.is_text && !(tables_.font_flags[font] & kFontTextUsable)) {
        errors_.raise_error(ErrorCode::IllegalFunctionCall);
        return;
    }
    if (image.is_text && (image.image_flags & kImageScreenPage)) {
        const Screen::BuilderPause pause(screen_);
        display_.invalidate_previous_frame();
        // Each page slot that is nonzero gets the font, so all screen pages stay alike.
        for (int32_t page = 0; page < screen_.page_count(); ++page)
            if (int32_t s = screen_.page_slot(page)) store_shared(screen_.image(s)->font, font);
        return;
    }
    screen_.image_set_font(font, image);
}

}  // namespace quendrel
