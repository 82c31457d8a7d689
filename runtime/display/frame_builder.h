// Turns the displayed page into a 32-bit SoftwareFrame.
//
// One build attempt claims a frame of the ring, decides whether anything
// visible changed since the last frame and either completes the frame or
// gives it back. Text pages are compared cell by cell with a saved copy:
// an attempt that finds the cells, the palette, both blink phases and the
// cursor as they were touches no pixels at all; otherwise the previous
// picture is copied and only the cells that differ are drawn again.
//
// The frame thread runs build_frame while display is automatic, the
// program thread (display_frame) while it is manual; never both at once,
// since the mode word hands the builder over. The builder takes part in
// the pause handshake: a requested pause (1) is acknowledged (2) at the
// start and the end of an attempt, and no page is read while it is not 0.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "runtime/console/key_events.h"
#include "runtime/console/screen.h"
#include "runtime/display/display_order.h"
#include "runtime/console/display_state.h"
#include "runtime/console/display_tables.h"
#include "runtime/display/frame_ring.h"
#include "runtime/display/glyph_cells.h"
#include "runtime/kernel/messages.h"
#include "runtime/platform/platform.h"

namespace quendrel {

// Rows of a text cell covered by the cursor: first .. first + count - 1.
struct CursorLines {
    int first = 0, count = 0;
};
CursorLines cursor_lines(int start, int stop, int cell_height);

class FrameBuilder : public FrameSource {
public:
    FrameBuilder(Screen& screen, const DisplayTables& tables, DisplayState& display,
                 FrameRing& ring, const DisplayOrder& order, MessageBoxes& boxes,
                 Platform& platform)
        : screen_(screen),
          tables_(tables),
          display_(display),
          ring_(ring),
          order_(order),
          boxes_(boxes),
          platform_(platform) {}

    void build_frame() override;

    // The frame thread's build slot: an attempt unless display is manual,
    // then one blink-counter step.
    void frame_slot();

private:
    struct CursorCell {
        int column = -1, row = -1;
        bool operator==(const CursorCell&) const = default;
    };

    // Index of the claimed frame (now Building), or -1.
    int claim_frame(int64_t& serial);
    void complete(SoftwareFrame& frame, int64_t serial);
    void discard(SoftwareFrame& frame, int64_t serial);
    void end_steps();
    bool acknowledge_pause();

    // Each returns true when the frame was completed, false to discard.
    bool build_text(SoftwareFrame& frame, const ScreenImage& page);
    bool build_true_colour(SoftwareFrame& frame, const ScreenImage& page);
    bool build_indexed(SoftwareFrame& frame, ScreenImage& page);

    // The steps of build_text; those that answer false end the attempt.
    struct TextAttempt;
    bool measure_text_page(const ScreenImage& page, TextAttempt& a) const;
    // False when the frame would show nothing new.
    bool detect_text_changes(const ScreenImage& page, TextAttempt& a);
    // The saved cells sized to the page; a new size leaves nothing to compare.
    bool fit_saved_cells(TextAttempt& a);
    // A changed palette is taken and the whole page drawn again.
    void take_text_palette(const ScreenImage& page, TextAttempt& a);
    void locate_text_cursor(const ScreenImage& page, TextAttempt& a) const;
    bool phase_step_shows_nothing(const TextAttempt& a) const;
    // The newest picture as the base; false when there is none of this size.
    // Only the rows the buffer's own picture `held` lacks are copied.
    bool copy_newest_picture(SoftwareFrame& frame, int64_t held);
    bool plan_text_drawing(const ScreenImage& page, TextAttempt& a);
    void draw_text_rows(SoftwareFrame& frame, const ScreenImage& page, const TextAttempt& a);
    // The cells of one row to draw again into band_cells_, the saved cells
    // brought up to date; how many.
    size_t collect_row_cells(const ScreenImage& page, const TextAttempt& a, int row,
                             int& cursor_colour);
    void draw_cursor(uint32_t* band, const TextAttempt& a, int colour) const;

    static bool size_buffer(SoftwareFrame& frame, int32_t width, int32_t height);
    // The rows [top, bottom) in which the picture `held` and the later
    // picture `base` may differ; false when the record cannot tell.
    bool rows_between(int64_t held, int64_t base, int32_t& top, int32_t& bottom) const;

    Screen& screen_;
    const DisplayTables& tables_;
    DisplayState& display_;
    FrameRing& ring_;
    const DisplayOrder& order_;
    MessageBoxes& boxes_;
    Platform& platform_;

    // Change detection: what the last frame showed.
    std::vector<uint16_t> saved_cells_;  // attribute * 256 + character
    size_t saved_cells_bytes_ = size_t(-1);
    std::array<uint32_t, 256> saved_palette_{};
    std::vector<uint8_t> saved_image_;
    bool saved_image_sized_ = false;
    bool last_text_phase_ = false, last_cursor_phase_ = false;
    bool last_cursor_drawn_ = false;  // the newest frame shows the cursor lines
    CursorCell last_cursor_;
    std::vector<CellDraw> band_cells_;  // reused from row to row

    // The base and changed rows of the last frames completed, by serial.
    struct Band {
        int64_t serial = 0, base = 0;
        int32_t top = 0, bottom = 0;
    };
    std::array<Band, 8> bands_{};
};

}  // namespace quendrel
