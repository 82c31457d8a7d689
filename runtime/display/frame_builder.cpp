/*
 * Builds each software frame from the displayed page: claim a Free frame or the oldest Ready one,
 * draw it by page kind, then mark it Ready or give it back as Free. True-colour and byte-per-pixel
 * pages are rebuilt in full whenever their data or palette differs from the last picture. Text
 * pages go through a chain of steps that share one TextAttempt. Every completed frame leaves a
 * Band record of its base and the pixel rows it changed, kept by serial in eight slots, so a
 * buffer still holding an older picture need copy only the rows changed since.
 */
#include "runtime/display/frame_builder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "runtime/display/glyph_cells.h"

namespace quendrel {

namespace {

// frame_slot steps the counter once per slot, so bit 3 flips every eight slots: counts 0-7 give
// phase 0 and 8-15 give phase 1.
constexpr int kTextPhaseBit = 3;

// The last `k` lines of the cell; a 16-line cell keeps line 15 clear.
CursorLines bottom_lines(int k, int ch) {
    int last = ch == 16 ? 14 : ch - 1;
    return {last - k + 1, k};
}

// Both ends are inclusive: span(2, 3) is {2, 2}.
CursorLines span(int first, int last) { return {first, last - first + 1}; }

// Shared memory (cells or palette entries, written by the program thread
// as 16- or 32-bit atomics) against the builder's own copy. Read eight
// bytes at a time with relaxed atomic loads: an unchanged page costs one
// pass over its bytes, and every load is whole, so no torn value is seen.
typedef uint64_t __attribute__((may_alias)) SharedWord;
bool same_words(const void* shared, const void* saved, size_t bytes) {
    const auto* a = static_cast<const uint8_t*>(shared);
    const auto* b = static_cast<const uint8_t*>(saved);
    size_t i = 0;
    // Word reads need both pointers 8-byte aligned; otherwise every byte goes through the byte
    // loop below.
    if (reinterpret_cast<uintptr_t>(a) % 8 == 0 && reinterpret_cast<uintptr_t>(b) % 8 == 0) {
        const auto* wa = reinterpret_cast<const SharedWord*>(a);
        const auto* wb = reinterpret_cast<const SharedWord*>(b);
        uint64_t differ = 0;
        // Blocks of eight words without an early exit vectorise nothing but
        // keep the loads independent.
        for (; i + 64 <= bytes; i += 64, wa += 8, wb += 8) {
            for (int k = 0; k < 8; ++k) differ |= __atomic_load_n(wa + k, __ATOMIC_RELAXED) ^ wb[k];
            if (differ) return false;
        }
        // Whole words left after the 64-byte blocks; e.g. 100 bytes are one block, four words and
        // four single bytes.
        for (; i + 8 <= bytes; i += 8, ++wa, ++wb)
            if (__atomic_load_n(wa, __ATOMIC_RELAXED) != *wb) return false;
    }
    for (; i < bytes; ++i)
        if (__atomic_load_n(a + i, __ATOMIC_RELAXED) != b[i]) return false;
    return true;
}

// Whether any saved cell has the blink bit of its attribute set.
bool any_blinking(const uint16_t* cells, size_t count) {
    // Cells are attribute * 256 + character, so bit 15 is the attribute's bit 7; ORing all cells
    // keeps it if any one cell has it.
    uint16_t bits = 0;
    for (size_t i = 0; i < count; ++i) bits |= cells[i];
    return (bits & 0x8000u) != 0;
}

}  // namespace

CursorLines cursor_lines(int s, int e, int ch) {
    CursorLines lines;
    if (e == 0)
        lines = s == 0 ? span(0, 0) : CursorLines{};
    else if (e < s)
        lines = span(e, ch - 1);
    else if (e == s)
        lines = s <= 3 ? span(s, s) : bottom_lines(1, ch);
    else if (s <= 1)
        lines = e <= 3 ? span(s, e) : span(s, ch - 1);
    else if (s == 2)
        lines = e == 3 ? span(2, 3) : e == 4 ? bottom_lines(3, ch) : span(2, ch - 1);
    else if (e == s + 1)
        lines = bottom_lines(2, ch);
    else if (e == s + 2)
        lines = bottom_lines(3, ch);
    else
        lines = span(ch - ch / 2, ch - 1);
    // Clip to the cell: a range starting at or below its foot draws nothing.
    int first = std::max(lines.first, 0);
    int last = std::min(lines.first + lines.count - 1, ch - 1);
    if (lines.count <= 0 || first >= ch || last < first) return {};
    return {first, last - first + 1};
}

void FrameBuilder::frame_slot() {
    // Every mode but Manual builds, SwitchingToManual included, whose end_steps then finishes the
    // switch. The counter steps in every mode, so blinking keeps its pace.
    if (display_.display_mode.load() != DisplayMode::Manual) build_frame();
    display_.blink_counter.fetch_add(1);
}

bool FrameBuilder::acknowledge_pause() {
    PauseState requested = PauseState::Requested;
    // Only a Requested pause moves on; Running or an already acknowledged pause is left as it is.
    if (display_.pause_state.compare_exchange_strong(requested, PauseState::Acknowledged)) {
        platform_.yield();
        return true;
    }
    return false;
}

void FrameBuilder::end_steps() {
    acknowledge_pause();
    // The program thread may have gone back to automatic meanwhile; only a
    // waiting switch to manual is finished here.
    DisplayMode switching = DisplayMode::SwitchingToManual;
    // The doorbell rings only when this call made the switch.
    if (display_.display_mode.compare_exchange_strong(switching, DisplayMode::Manual))
        platform_.ring_doorbell();
}

int FrameBuilder::claim_frame(int64_t& serial) {
    for (;;) {
        int free_frame = -1, ready_frame = -1;
        FrameTag tags[FrameRing::kFrames];
        for (int i = 0; i < FrameRing::kFrames; ++i) {
            tags[i] = ring_.frame(i).load();
            if (tags[i].state == FrameState::Free) free_frame = i;
            if (tags[i].state == FrameState::Ready &&
                (ready_frame < 0 || tags[i].serial < tags[ready_frame].serial))
                ready_frame = i;
        }
        // A free frame wins; otherwise the Ready frame with the lowest serial is taken back, so
        // the newer pictures survive. E.g. Ready 5 and Ready 7 with none free reuses the frame of
        // 5.
        int chosen = free_frame >= 0 ? free_frame : ready_frame;
        if (chosen < 0) return -1;
        serial = ring_.next_frame_serial.load();
        // Fails only when the presenter took or released that frame between
        // the look and now; look again.
        if (ring_.frame(chosen).change(tags[chosen], {FrameState::Building, serial})) {
            // The counter moves on only after the claim succeeded, so a retried look reuses the
            // same serial.
            ring_.next_frame_serial.store(serial + 1);
            return chosen;
        }
    }
}

void FrameBuilder::complete(SoftwareFrame& frame, int64_t serial) {
    frame.pixels_serial = serial;
    // The slot is serial modulo 8: serial 13 overwrites the record of serial 5, which rows_between
    // notices by the serial that no longer matches.
    bands_[size_t(serial) % bands_.size()] = {serial, frame.base_serial, frame.changed_top,
                                              frame.changed_bottom};
    // A completed frame satisfies any forced rebuild and makes the saved copies a valid base for
    // the next attempt's comparisons.
    display_.force_new_frame.store(0);
    display_.previous_frame_valid.store(1);
    // The frame is Ready before latest_frame_serial and the bell announce it.
    frame.change({FrameState::Building, serial}, {FrameState::Ready, serial});
    ring_.latest_frame_serial.store(serial);
    ring_.ready_bell.ring();
}

void FrameBuilder::discard(SoftwareFrame& frame, int64_t serial) {
    // A discarded frame's serial stays consumed, so the serials of completed frames can skip
    // numbers.
    if (frame.state() != FrameState::Building) return;
    ring_.latest_frame_serial.store(serial);
    frame.change({FrameState::Building, serial}, {FrameState::Free, serial});
}

void FrameBuilder::build_frame() {
    acknowledge_pause();
    // Once a pause is acknowledged the attempt ends before any page is read, yet end_steps still
    // runs so a waiting manual switch completes.
    if (display_.pause_state.load() != PauseState::Running) {
        end_steps();
        return;
    }
    int64_t serial = 0;
    int index = claim_frame(serial);
    if (index < 0) {
        boxes_.alert_box("Software frame buffer: Failed to find available frame");
        return;
    }
    SoftwareFrame& frame = ring_.frame(index);
    ScreenImage* page = screen_.display_page();
    bool built = false;
    if (page && page->in_use && page->data) {
        // Mode 0 is text; other pages need 32 bits or one byte per unit, and any other page leaves
        // built false, so the frame is discarded.
        if (page->mode == 0)
            built = build_text(frame, *page);
        else if (page->bits_per_unit == 32)
            built = build_true_colour(frame, *page);
        else if (page->bytes_per_unit == 1)
            built = build_indexed(frame, *page);
    }
    if (built)
        complete(frame, serial);
    else
        discard(frame, serial);
    end_steps();
}

bool FrameBuilder::rows_between(int64_t held, int64_t base, int32_t& top, int32_t& bottom) const {
    // A held serial of 0 means the buffer holds no known picture.
    if (held == 0) return false;
    top = INT32_MAX;
    bottom = INT32_MIN;
    // From the base back along the pictures each was built on, as far as
    // the record reaches, collecting the rows each one changed.
    for (int64_t s = base; s != held;) {
        const Band& b = bands_[size_t(s) % bands_.size()];
        // The walk stops when the slot was overwritten, when that picture was drawn in full (base
        // 0), or when a base does not lie before its picture.
        if (b.serial != s || b.base == 0 || b.base >= s) return false;
        top = std::min(top, b.top);
        bottom = std::max(bottom, b.bottom);
        s = b.base;
    }
    // Example: held 10, base 12, band 12 {base 11, rows 32-48}, band 11 {base 10, rows 0-16} give
    // rows 0-48. When held equals base the loop never runs and the collapse to 0, 0 copies
    // nothing.
    if (top >= bottom) top = bottom = 0;
    return true;
}

bool FrameBuilder::size_buffer(SoftwareFrame& frame, int32_t width, int32_t height) {
    // Computed in 64 bits, so a page whose pixel bytes exceed INT32_MAX is refused rather than
    // wrapping.
    int64_t bytes = int64_t(width) * height * 4;
    if (width <= 0 || height <= 0 || bytes > INT32_MAX) return false;
    // A new allocation or a new shape means the buffer no longer holds any picture rows_between
    // could start from.
    if (frame.capacity < bytes || frame.width != width || frame.height != height)
        frame.pixels_serial = 0;
    if (frame.capacity < bytes) {
        frame.pixels.reset();
        frame.capacity = 0;
        // Allocation failure leaves no buffer and capacity 0, so the next call tries again.
        frame.pixels.reset(new (std::nothrow) uint32_t[size_t(bytes / 4)]);
        if (!frame.pixels) return false;
        frame.capacity = int32_t(bytes);
    }
    frame.width = width;
    frame.height = height;
    // The default is a full picture with no base; the text path narrows these.
    frame.base_serial = 0;
    frame.changed_top = 0;
    frame.changed_bottom = height;
    return true;
}

// What one text attempt works from: the page's shape, what changed since the
// last frame, the cursor, and how the changed cells are drawn.
struct FrameBuilder::TextAttempt {
    uint32_t font = 0;
    // Cell sizes in pixels from the font tables; width and height are the page in pixels.
    int cw = 0, ch = 0, columns = 0, rows = 0;
    int32_t width = 0, height = 0;
    size_t cells = 0;
    bool valid = false;  // the newest picture is a base to draw the changes over
    bool text_phase = false, cursor_phase = false;
    bool text_phase_moved = false, cursor_moved = false, cursor_changed = false;
    bool cursor_shown = false;
    CursorCell cursor;
    // Index of the cursor's cell in the page, -1 when it lies off the page.
    ptrdiff_t cursor_index = -1;
    CursorLines lines;
    const uint8_t* first_glyph = nullptr;
    // Bytes from one glyph to the next in the font data.
    ptrdiff_t glyph_bytes = 0;
    bool doubled = false;
    // The cursor's old and new cells are drawn again when it moved or blinked.
    ptrdiff_t redraw_new = -1, redraw_old = -1;
    // blink_redraw is 0x80 when the phase moved, so every blinking cell is drawn again;
    // blink_hides is 0x80 in phase 1, where blinking cells take the background as foreground.
    uint8_t blink_redraw = 0, blink_hides = 0;

    // -1 for a cell outside the page.
    ptrdiff_t cell_index(CursorCell c) const {
        // Example: 80 columns and {column 5, row 2} give 165.
        bool inside = c.column >= 0 && c.column < columns && c.row >= 0 && c.row < rows;
        return inside ? ptrdiff_t(c.row) * columns + c.column : ptrdiff_t(-1);
    }
};

bool FrameBuilder::build_text(SoftwareFrame& frame, const ScreenImage& page) {
    TextAttempt a;
    if (!measure_text_page(page, a) || !detect_text_changes(page, a)) return false;
    if (!size_buffer(frame, a.width, a.height)) return false;
    // What the buffer holds is overwritten from here on.
    const int64_t held = frame.pixels_serial;
    // Zeroed before drawing so that a discarded attempt leaves the buffer marked as holding no
    // known picture; complete sets the new serial.
    frame.pixels_serial = 0;
    // Without a base of this size the attempt falls back to drawing every cell.
    if (a.valid) a.valid = copy_newest_picture(frame, held);
    if (!plan_text_drawing(page, a)) return false;
    draw_text_rows(frame, page, a);
    // The phases and cursor are remembered only once the frame is drawn, so the next attempt
    // compares with what it shows.
    last_text_phase_ = a.text_phase;
    last_cursor_phase_ = a.cursor_phase;
    last_cursor_ = a.cursor;
    return true;
}

inline bool FrameBuilder::measure_text_page(const ScreenImage& page, TextAttempt& a) const {
    a.font = load_shared(page.font);
    // A font beyond the tables gives a zero cell size and hence a zero width, which ends the
    // attempt.
    a.cw = a.font < tables_.font_cell_width.size() ? tables_.font_cell_width[a.font] : 0;
    a.ch = a.font < tables_.font_cell_height.size() ? tables_.font_cell_height[a.font] : 0;
    a.columns = page.width;
    a.rows = page.height;
    a.width = a.columns * a.cw;
    a.height = a.rows * a.ch;
    a.cells = size_t(a.columns) * size_t(a.rows);
    return a.width > 0 && a.height > 0;
}

inline bool FrameBuilder::detect_text_changes(const ScreenImage& page, TextAttempt& a) {
    a.valid = display_.previous_frame_valid.load() != 0;
    if (!fit_saved_cells(a)) return false;
    // With the software layer nowhere in the display order, a page that could be compared is not
    // built; one with no valid base still is.
    if (order_.software_layer_position.load() == 0 && a.valid) return false;
    take_text_palette(page, a);
    // The palette is taken first, since a changed palette clears valid and so skips this
    // comparison; cells are two bytes each.
    const bool cells_changed = a.valid && !same_words(page.data, saved_cells_.data(), a.cells * 2);
    locate_text_cursor(page, a);
    // The phases are recorded even though nothing is drawn, so the same step is not seen as new
    // next time.
    if (a.valid && !cells_changed && !a.cursor_moved && (a.text_phase_moved || a.cursor_changed) &&
        phase_step_shows_nothing(a)) {
        last_text_phase_ = a.text_phase;
        last_cursor_phase_ = a.cursor_phase;
        return false;
    }
    return !a.valid || cells_changed || a.text_phase_moved || a.cursor_changed;
}

inline bool FrameBuilder::fit_saved_cells(TextAttempt& a) {
    // The byte count doubles as the size marker; size_t(-1) after a failed allocation matches no
    // page, so the next attempt retries.
    if (saved_cells_bytes_ == a.cells * 2) return true;
    try {
        saved_cells_.assign(a.cells, 0);
    } catch (const std::bad_alloc&) {
        saved_cells_bytes_ = size_t(-1);
        return false;
    }
    saved_cells_bytes_ = a.cells * 2;
    a.valid = false;
    return true;
}

inline void FrameBuilder::take_text_palette(const ScreenImage& page, TextAttempt& a) {
    // Without a base the whole palette is taken; a page without one reads as zeros.
    if (!a.valid) {
        for (int i = 0; i < 256; ++i)
            saved_palette_[i] = page.palette ? load_shared(page.palette[i]) : 0;
    } else if (page.palette && !same_words(page.palette, saved_palette_.data(), 256 * 4)) {
        for (int i = 0; i < 256; ++i) saved_palette_[i] = load_shared(page.palette[i]);
        // Every unchanged cell may now show other colours, so the whole page is drawn again.
        a.valid = false;
    }
}

inline void FrameBuilder::locate_text_cursor(const ScreenImage& page, TextAttempt& a) const {
    const bool phase = (display_.blink_counter.load() >> kTextPhaseBit) & 1;
    a.text_phase = a.cursor_phase = phase;
    // The page keeps the cursor 1-based; here it becomes 0-based.
    a.cursor = {load_shared(page.cursor_column) - 1, load_shared(page.cursor_row) - 1};
    // A waiting wrap placed with LOCATE is drawn at the start of the next row: 1-based row 5
    // becomes cell {0, 5}. On the last row it stays where it is.
    if (load_shared(page.wrap_pending) == 2 && a.cursor.row < a.rows - 1)
        a.cursor = {0, a.cursor.row + 1};
    a.text_phase_moved = a.text_phase != last_text_phase_;
    a.cursor_moved = !(a.cursor == last_cursor_);
    a.cursor_changed = a.cursor_phase != last_cursor_phase_ || a.cursor_moved;
    // The cursor shows only when visible and in blink phase 1.
    a.cursor_shown = load_shared(page.cursor_visible) && a.cursor_phase;
    a.cursor_index = a.cell_index(a.cursor);
}

// A phase step alone: when no cell blinks and the cursor is neither shown nor
// left on screen, the frame would come out the same, and an idle program would
// otherwise make four identical frames a second.
inline bool FrameBuilder::phase_step_shows_nothing(const TextAttempt& a) const {
    return !last_cursor_drawn_ && !(a.cursor_shown && a.cursor_index >= 0) &&
           !(a.text_phase_moved && any_blinking(saved_cells_.data(), a.cells));
}

inline bool FrameBuilder::copy_newest_picture(SoftwareFrame& frame, int64_t held) {
    const int32_t width = frame.width, height = frame.height;
    int previous = ring_.most_recent_picture();
    if (previous < 0) {
        boxes_.alert_box(
            "Text Screen Update: Failed to locate previous frame's data for comparison");
        return false;
    }
    const SoftwareFrame& from = ring_.frame(previous);
    // A picture of another size cannot be a base; draw in full.
    if (from.width != width || from.height != height) return false;
    // Only the rows in which the held picture and the base differ.
    frame.base_serial = from.serial();
    int32_t top = 0, bottom = height;
    // When the record cannot tell, the whole picture is copied.
    if (!rows_between(held, frame.base_serial, top, bottom)) {
        top = 0;
        bottom = height;
    }
    if (top < bottom)
        std::memcpy(frame.pixels.get() + size_t(top) * size_t(width),
                    from.pixels.get() + size_t(top) * size_t(width),
                    size_t(width) * size_t(bottom - top) * 4);
    return true;
}

inline bool FrameBuilder::plan_text_drawing(const ScreenImage& page, TextAttempt& a) {
    a.lines = cursor_lines(load_shared(page.cursor_start), load_shared(page.cursor_stop), a.ch);
    // Built-in glyphs of a font lie at a fixed distance from each other.
    const GlyphSource first_glyph = tables_.glyph_source(a.font, 0);
    a.first_glyph = first_glyph.first;
    a.doubled = first_glyph.doubled;
    // A font without glyph data gives no glyph pointer and a distance of 0.
    a.glyph_bytes =
        first_glyph.first ? tables_.glyph_source(a.font, 1).first - first_glyph.first : 0;
    // band_cells_ only grows, sized to the widest row seen.
    if (band_cells_.size() < size_t(a.columns)) {
        try {
            band_cells_.resize(size_t(a.columns));
        } catch (const std::bad_alloc&) {
            display_.previous_frame_valid.store(0);  // saved_cells may be ahead of the frame
            return false;
        }
    }
    // The new cell is drawn again when the cursor moved or blinked, the old cell only when it
    // moved, so its lines are erased; each is -1 when off the page.
    a.redraw_new = a.cursor_changed ? a.cursor_index : -1;
    a.redraw_old = a.cursor_moved ? a.cell_index(last_cursor_) : -1;
    a.blink_redraw = a.text_phase_moved ? 0x80 : 0;
    a.blink_hides = a.text_phase ? 0x80 : 0;
    return true;
}

inline void FrameBuilder::draw_text_rows(SoftwareFrame& frame, const ScreenImage& page,
                                         const TextAttempt& a) {
    uint32_t* const pixels = frame.pixels.get();
    if (!a.valid || a.cursor_moved)
        last_cursor_drawn_ = false;  // set again where the cursor is drawn
    // first_row and last_row track the rows drawn, for the changed band.
    int first_row = a.rows, last_row = -1;
    for (int row = 0; row < a.rows; ++row) {
        int cursor_colour = -1;
        const size_t count = collect_row_cells(page, a, row, cursor_colour);
        if (count == 0) continue;
        first_row = std::min(first_row, row);
        last_row = row;
        // Row 2 with 16-line cells on a 640-pixel width starts at pixel 20480.
        uint32_t* band = pixels + size_t(row) * size_t(a.ch) * size_t(a.width);
        draw_cells({band, a.width, a.cw, a.ch, a.doubled}, band_cells_.data(), count);
        // The cursor is drawn after its row's cells, so its lines lie on top of the glyph.
        if (cursor_colour >= 0) draw_cursor(band, a, cursor_colour);
    }
    // Drawn over a base: the band the presenter needs to upload.
    if (frame.base_serial != 0) {
        // Example: rows 3-4 drawn with 16-line cells give pixel rows 48-80; no row drawn gives 0,
        // 0.
        frame.changed_top = last_row < 0 ? 0 : first_row * a.ch;
        frame.changed_bottom = last_row < 0 ? 0 : (last_row + 1) * a.ch;
    }
}

inline size_t FrameBuilder::collect_row_cells(const ScreenImage& page, const TextAttempt& a,
                                              int row, int& cursor_colour) {
    // Locals, so that the stores below cannot make the compiler read them again.
    const bool valid = a.valid, cursor_shown = a.cursor_shown;
    const int columns = a.columns;
    const ptrdiff_t cursor_index = a.cursor_index, redraw_new = a.redraw_new,
                    redraw_old = a.redraw_old;
    const uint8_t blink_redraw = a.blink_redraw, blink_hides = a.blink_hides;
    const uint8_t* const first_glyph = a.first_glyph;
    const ptrdiff_t glyph_bytes = a.glyph_bytes;
    uint16_t* keep = saved_cells_.data();
    CellDraw* band_cells = band_cells_.data();
    size_t count = 0;
    const ptrdiff_t row_start = ptrdiff_t(row) * columns;
    for (int column = 0; column < columns; ++column) {
        const ptrdiff_t i = row_start + column;
        const uint16_t cell = load_cell(page, uint32_t(i));
        const uint8_t attribute = uint8_t(cell >> 8);
        // A cell is skipped only when a base exists, it is unchanged, it does not blink across a
        // phase step, and it is neither cursor cell.
        if (valid && cell == keep[i] && !(attribute & blink_redraw) && i != redraw_new &&
            i != redraw_old)
            continue;
        // The saved copy follows each cell as it is drawn, so the next attempt compares against
        // this frame.
        keep[i] = cell;
        // Foreground is bits 0-3, background bits 4-6, bit 7 blinks; e.g. 0x9E is foreground 14 on
        // background 1, drawn as 1 on 1 in phase 1.
        const uint32_t fg_index = attribute & 15u, bg_index = (attribute >> 4) & 7u;
        const uint32_t shown_fg = (attribute & blink_hides) ? bg_index : fg_index;
        // The character byte picks the glyph at that many glyph strides from the first.
        const uint8_t* glyph = first_glyph ? first_glyph + glyph_bytes * uint8_t(cell) : nullptr;
        band_cells[count++] = {column, glyph, saved_palette_[shown_fg], saved_palette_[bg_index]};
        if (i == cursor_index) {
            // Tracks whether the newest frame shows the cursor lines, for
            // phase_step_shows_nothing.
            last_cursor_drawn_ = cursor_shown;
            if (cursor_shown) cursor_colour = int(fg_index);
        }
    }
    return count;
}

inline void FrameBuilder::draw_cursor(uint32_t* band, const TextAttempt& a, int colour) const {
    uint32_t* at = band + size_t(a.cursor.column) * size_t(a.cw);
    // Cursor lines count from the top of the band.
    for (int y = a.lines.first; y < a.lines.first + a.lines.count; ++y)
        std::fill_n(at + size_t(y) * size_t(a.width), a.cw, saved_palette_[size_t(colour)]);
}

bool FrameBuilder::build_true_colour(SoftwareFrame& frame, const ScreenImage& page) {
    const int32_t width = page.width, height = page.height;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    const auto* source = reinterpret_cast<const uint32_t*>(page.data);
    int previous = ring_.most_recent_picture();
    // Comparison needs no forced rebuild, an existing picture and a valid previous frame;
    // otherwise the page is always copied.
    if (!display_.force_new_frame.load() && previous >= 0 && display_.previous_frame_valid.load()) {
        const SoftwareFrame& from = ring_.frame(previous);
        if (from.width == width && from.height == height) {
            if (order_.software_layer_position.load() == 0) return false;
            // An identical picture already exists, so the claimed frame is given back.
            if (std::memcmp(from.pixels.get(), source, bytes) == 0) return false;
        }
    }
    if (!size_buffer(frame, width, height)) return false;
    std::memcpy(frame.pixels.get(), source, bytes);
    return true;
}

bool FrameBuilder::build_indexed(SoftwareFrame& frame, ScreenImage& page) {
    if (page.mode == 10 && page.palette) {
        // Bit 9 of the millisecond clock picks one of two nine-entry halves of the table; e.g.
        // phase 1 and entry 3 read index 12.
        const int p = (platform_.clock_ms() >> 9) & 1;
        for (int i = 0; i < 4; ++i) {
            uint32_t entry = load_shared(page.palette[4 + i]);
            // Entries 4-7 name pseudo-colours 0-8; anything else is left alone.
            if (entry < 9)
                store_shared(page.palette[i],
                             tables_.screen10_pseudo_colours[size_t(9 * p) + entry]);
        }
    }
    // Bits are capped at 8, so at most 256 entries are compared and taken; 2 bits give 4.
    const int bits = std::min<int>(page.bits_per_unit, 8);
    const int entries = 1 << bits;
    const int32_t width = page.width, height = page.height;
    const size_t count = size_t(width) * size_t(height);
    auto palette_entry = [&](int i) { return page.palette ? load_shared(page.palette[i]) : 0u; };

    // A new size leaves nothing to compare, so the page is always built.
    if (!saved_image_sized_ || saved_image_.size() != count) {
        try {
            saved_image_.assign(count, 0);
        } catch (const std::bad_alloc&) {
            saved_image_sized_ = false;
            return false;
        }
        saved_image_sized_ = true;
    } else if (!display_.force_new_frame.load()) {
        if (order_.software_layer_position.load() == 0) return false;
        // One byte per pixel: the raw bytes and the palette entries in use must both match for the
        // attempt to end.
        bool same = display_.previous_frame_valid.load() &&
                    std::memcmp(saved_image_.data(), page.data, count) == 0;
        for (int i = 0; same && i < entries; ++i)
            same = palette_entry(i) == saved_palette_[size_t(i)];
        if (same) return false;
    }
    if (!size_buffer(frame, width, height)) return false;
    std::memcpy(saved_image_.data(), page.data, count);
    for (int i = 0; i < entries; ++i) saved_palette_[size_t(i)] = palette_entry(i);
    uint32_t* out = frame.pixels.get();
    // Each saved byte indexes the saved palette to give the pixel's 32-bit colour.
    for (size_t i = 0; i < count; ++i) out[i] = saved_palette_[saved_image_[i]];
    return true;
}

}  // namespace quendrel
