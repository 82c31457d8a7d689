/*
 * Prints program text into the destination screen image, or for a console destination writes the
 * bytes straight to the output stream. print_bytes walks the bytes, acting on cursor-control codes
 * unless control_chars_off is set, and hands each printable byte to print_glyph. print_glyph
 * writes a cell through put_cell and moves the column; past the last column it either moves to the
 * next line at once or sets wrap_pending, so the wrap waits until more output arrives.
 * advance_line moves down or scrolls only the view rows, and blank_rows fills whole rows; the
 * clearing, colour, cursor, view, query and soft-key methods build on these. Cells and cursor
 * fields are written through the store_* helpers because the frame builder reads them from its own
 * thread, and the statement entry points return at once while an error is pending.
 */
#include "runtime/console/text_output.h"

#include <algorithm>
#include <charconv>

namespace quendrel {

namespace {

// Zones start at columns 1, 15, 29, ...; print_zone accepts a zone start only when at least 14
// columns remain from it.
constexpr int32_t kZoneWidth = 14;

// Control codes in a soft-key text are shown as these glyphs.
constexpr uint8_t soft_key_glyph(uint8_t c) {
    switch (c) {
        case 7: return 14;
        case 8: return 254;
        case 9: return 26;
        case 10: return 60;
        case 11: return 127;
        case 12: return 22;
        case 13: return 27;
        case 28: return 16;
        case 29: return 17;
        case 30: return 24;
        case 31: return 25;
        default: return c;
    }
}

// Pixel modes: the largest foreground and background, whether each is
// stored, or else which palette entry the background argument sets.
struct ColorLimits {
    uint32_t fg_max, bg_max;
    bool store_fg, store_bg;
};

ColorLimits color_limits(uint16_t mode) {
    // No uint32_t exceeds kAny, so a limit of kAny turns that range check off.
    constexpr uint32_t kAny = 0xFFFFFFFFu;
    switch (mode) {
        case 1: return {15, kAny, false, false};
        case 2: return {1, 15, true, false};
        case 7:
        case 8: return {15, 15, true, false};
        case 9: return {15, 63, true, false};
        case 10: return {3, 8, true, false};
        case 11: return {1, 1, true, true};
        case 12: return {15, 15, true, true};
        case 13:
        case 256: return {255, 255, true, true};
        default: return {kAny, kAny, true, true};  // 32-bit images take any value
    }
}

}  // namespace

TextOutput::TextOutput(RuntimeErrors& errors, Screen& screen, Platform& platform,
                       std::ostream& console)
    : errors_(errors), screen_(screen), platform_(platform), console_(console) {
    // Registering here lets Screen redraw the soft-key line after it rebuilds pages; the
    // destructor clears it so Screen never calls into a destroyed TextOutput.
    screen_.set_soft_key_redraw(this);
}

TextOutput::~TextOutput() { screen_.set_soft_key_redraw(nullptr); }

// A null or empty text still goes through print_bytes with a count of 0, so the line end and any
// pending wrap are still handled.
void TextOutput::print_string(const StringDescriptor* text, bool line_end) {
    if (errors_.pending()) return;
    if (text && text->length > 0)
        print_bytes(text->text, size_t(text->length), line_end);
    else
        print_bytes(nullptr, 0, line_end);
}

void TextOutput::print_bytes(const uint8_t* bytes, size_t count, bool line_end) {
    ScreenImage& d = screen_.destination();
    // Console output is passed through unchanged: no control codes are interpreted, and the stream
    // is flushed on every call.
    if (d.is_console) {
        console_.write(reinterpret_cast<const char*>(bytes), std::streamsize(count));
        if (line_end) console_.put('\n');
        console_.flush();
        return;
    }
    if (!writable(d)) return;
    // A glyph filled the last column earlier and its line advance was deferred. With bytes to
    // print the advance happens now; with only a line end the flag is cleared and the single
    // advance at the end serves both, so a full line followed by a line end moves down once, not
    // twice.
    if (d.wrap_pending) {
        if (count) {
            store_wrap_pending(d, 0);
            advance_line(d);
        } else if (line_end) {
            store_wrap_pending(d, 0);
        }
    }
    const bool controls = !control_chars_off;
    // Reset for every byte, so only the last byte decides whether the trailing line end is already
    // covered by a wrap.
    bool wrapped = false;
    for (size_t i = 0; i < count; ++i) {
        wrapped = false;
        const uint8_t c = bytes[i];
        // When more bytes follow, print_glyph wraps at once instead of deferring the wrap.
        const bool follows = i + 1 < count;
        if (controls) {
            const int32_t row = d.cursor_row, column = d.cursor_column;
            const int32_t width = d.width;
            switch (c) {
                // Moves right, wrapping to column 1 of the next row; at the last column of the
                // bottom view row it stays put.
                case 28:
                    if (row < d.view_bottom || column < width) {
                        if (column + 1 > width)
                            store_cursor(d, row + 1, 1);
                        else
                            store_cursor(d, row, column + 1);
                    }
                    continue;
                // Moves left, wrapping to the last column of the previous row, except at column 1
                // of the top view row or below the view, where it stays.
                case 29:
                    if (column == 1 && (row == d.view_top || row > d.view_bottom)) continue;
                    if (column - 1 < 1)
                        store_cursor(d, row - 1, width);
                    else
                        store_cursor(d, row, column - 1);
                    continue;
                // Moves up only when the cursor is inside the view and below its top row; code 31
                // likewise moves down only above the bottom row.
                case 30:
                    if (d.view_top < row && row <= d.view_bottom) store_cursor(d, row - 1, column);
                    continue;
                case 31:
                    if (d.view_top <= row && row < d.view_bottom) store_cursor(d, row + 1, column);
                    continue;
                // Acts as a clear with no arguments given.
                case 12: clear_screen(0, 0, ClsArgs::None); continue;
                case 11: store_cursor(d, d.view_top, 1); continue;
                case 9: {
                    // Spaces up to the column after the next multiple of 8.
                    bool again;
                    // From column 5, spaces go into columns 5 to 8 and the cursor ends at 9; from
                    // column 9 it ends at 17. Passing again as follows makes the inner spaces wrap
                    // immediately.
                    do {
                        again = (d.cursor_column & 7) != 0;
                        wrapped = print_glyph(d, ' ', follows || again, line_end);
                    } while (again);
                    continue;
                }
                case 7: platform_.sleep_ms(kBellMs); continue;
                // Both 10 and 13 move to column 1 of the next row, scrolling at the view bottom.
                case 10:
                case 13: advance_line(d); continue;
                default: break;
            }
        }
        wrapped = print_glyph(d, c, follows, line_end);
    }
    if (line_end && !wrapped) advance_line(d);
}

// Returns true only when it moved to a new line. With width 80 at column 80: the cell is written,
// 81 exceeds the width, so it advances if more follows or a line end is due, and otherwise stays
// at 80 with wrap_pending set, so filling the bottom-right cell does not scroll yet.
bool TextOutput::print_glyph(ScreenImage& d, uint8_t character, bool follows, bool line_end) {
    put_cell(character);
    const int32_t column = d.cursor_column + 1;
    if (column <= d.width) {
        store_shared(d.cursor_column, int16_t(column));
        return false;
    }
    if (line_end || follows) {
        advance_line(d);
        return true;
    }
    store_shared(d.cursor_column, int16_t(d.width));
    store_wrap_pending(d, 1);
    return false;
}

// Does not move the cursor, and drops the write when the cursor is outside the image. Foreground
// 20 on background 1 gives attribute 16 + 128 + 4 = 148.
void TextOutput::put_cell(uint8_t character) {
    ScreenImage& d = screen_.destination();
    if (!writable(d)) return;
    const int32_t row = d.cursor_row, column = d.cursor_column;
    if (row < 1 || row > d.height || column < 1 || column > d.width) return;
    store_cell(d, uint32_t((row - 1) * d.width + column - 1),
               text_cell(character, text_attribute(d.foreground, d.background)));
}

void TextOutput::new_line() {
    if (errors_.pending()) return;
    ScreenImage& d = screen_.destination();
    if (writable(d)) advance_line(d);
}

// With view rows 1 to 24 on an 80x25 page, cells 0 to 1839 take the contents of the row below, row
// 24 is blanked, the cursor goes to row 24 column 1, and row 25 is untouched. The bottom row is
// clamped to the image height before copying.
void TextOutput::advance_line(ScreenImage& d) {
    const int32_t row = d.cursor_row + 1;
    if (row <= d.view_bottom) {
        store_cursor(d, row, 1);
        return;
    }
    // Scroll the view only: the rows outside it never move.
    const int32_t top = d.view_top, bottom = std::min<int32_t>(d.view_bottom, d.height);
    const uint32_t width = d.width;
    for (uint32_t i = uint32_t(top - 1) * width; i < uint32_t(bottom - 1) * width; ++i)
        store_cell(d, i, load_cell(d, i + width));
    blank_rows(d, bottom, bottom, text_attribute(d.foreground, d.background));
    store_cursor(d, d.view_bottom, 1);
}

// Clamps the range to 1..height; an empty range writes nothing.
void TextOutput::blank_rows(ScreenImage& d, int32_t first, int32_t last, uint8_t attribute) {
    first = std::max(first, 1);
    last = std::min<int32_t>(last, d.height);
    if (first > last) return;
    const uint16_t blank = text_cell(' ', attribute);
    for (uint32_t i = uint32_t(first - 1) * d.width; i < uint32_t(last) * d.width; ++i)
        store_cell(d, i, blank);
}

// Starts a new line first when the text would not fit in the rest of the line: at column 75 of 80,
// a length of 10 ends at 84 and moves down, while a length of 6 ends at 80 and fits. Skipped at
// column 1 or with a wrap pending, since the item already starts a line there.
void TextOutput::print_fit(const StringDescriptor* text) {
    if (errors_.pending()) return;
    ScreenImage& d = screen_.destination();
    if (!writable(d) || d.wrap_pending || d.cursor_column == 1) return;
    const int64_t length = text ? text->length : 0;
    if (d.cursor_column + length - 1 > d.width) advance_line(d);
}

void TextOutput::print_zone() {
    if (errors_.pending()) return;
    ScreenImage& d = screen_.destination();
    static constexpr uint8_t kSpace = ' ';
    if (d.is_console) {
        // A console has no columns to reach; the comma still separates.
        print_bytes(&kSpace, 1, false);
        return;
    }
    if (!writable(d)) return;
    // The deferred wrap lands at column 1, which is itself a zone start.
    if (d.wrap_pending) {
        advance_line(d);
        store_wrap_pending(d, 0);
        return;
    }
    auto zone_start = [&](int32_t column) {
        return (column - 1) % kZoneWidth == 0 && column <= d.width - 13;
    };
    // At least one space is always printed: from column 1 the padding runs to 15. On an 80-column
    // line from column 60 no zone start qualifies, so it pads to column 80.
    do {
        print_bytes(&kSpace, 1, false);
    } while (!(d.cursor_column == 1 || zone_start(d.cursor_column) || d.cursor_column == d.width));
}

// Both arguments are checked before anything changes; a colour is only range-checked on images
// that are not 4 bytes per unit. The colour only shapes the blanking attribute and is never stored
// as the background.
void TextOutput::clear_screen(int32_t method, uint32_t colour, ClsArgs args) {
    if (errors_.pending()) return;
    ScreenImage& d = screen_.destination();
    const bool method_given = given(args, ClsArgs::Method);
    const bool colour_given = given(args, ClsArgs::Colour);
    uint32_t background = d.background;
    if (colour_given) {
        if (d.bytes_per_unit != 4 && colour > d.colour_mask) {
            errors_.raise_error(ErrorCode::IllegalFunctionCall);
            return;
        }
        background = colour;
    }
    if (method_given && (method < 0 || method > 2)) {
        errors_.raise_error(ErrorCode::IllegalFunctionCall);
        return;
    }
    // The cursor, wrap state and drawing state are reset even when writable rejects the image.
    store_cursor(d, d.view_top, 1);
    store_wrap_pending(d, 0);
    d.graphics.draw_state = 0;
    d.graphics.draw_scale = 1.0;
    // Clearing pixel images belongs to the graphics statements.
    if (!writable(d)) return;
    const uint8_t attribute = text_attribute(d.foreground, background);
    // No method blanks the view and the last row; method 0 blanks the whole page; method 2 blanks
    // the view only; method 1 leaves the text cells as they are.
    if (!method_given) {
        blank_rows(d, d.view_top, d.view_bottom, attribute);
        blank_rows(d, d.height, d.height, attribute);
        redraw_soft_key_line();
    } else if (method == 0) {
        blank_rows(d, 1, d.height, attribute);
        redraw_soft_key_line();
    } else if (method == 2) {
        blank_rows(d, d.view_top, d.view_bottom, attribute);
    }
}

void TextOutput::set_color(uint32_t foreground, uint32_t background, uint32_t third,
                           ColorArgs args) {
    (void)third;
    // In mode 0 the third argument is accepted and ignored; in other modes giving it raises an
    // error.
    if (errors_.pending() || args == ColorArgs::None) return;
    ScreenImage& d = screen_.destination();
    const bool fg_given = given(args, ColorArgs::Foreground);
    const bool bg_given = given(args, ColorArgs::Background);
    const bool third_given = given(args, ColorArgs::Third);
    const DisplayTables& tables = screen_.tables();

    if (d.mode == 0) {
        // Foregrounds 16 to 31 set the blink bit through text_attribute. A background up to 15 is
        // accepted but only its low 3 bits are kept, so 9 is stored as 1.
        if ((fg_given && foreground > 31) || (bg_given && background > 15)) {
            errors_.raise_error(ErrorCode::IllegalFunctionCall);
            return;
        }
        if (fg_given) d.foreground = int32_t(foreground);
        if (bg_given) d.background = background & 7;
        return;
    }

    const ColorLimits limits = color_limits(d.mode);
    if ((fg_given && foreground > limits.fg_max) || (bg_given && background > limits.bg_max) ||
        third_given) {
        errors_.raise_error(ErrorCode::IllegalFunctionCall);
        return;
    }
    uint32_t* pal = d.palette;
    // Mode 1 stores neither colour: the foreground fills palette entry 0, and an odd background
    // copies default entries 3, 5, 7 into entries 1 to 3, an even one entries 2, 4, 6.
    if (d.mode == 1) {
        if (fg_given && pal) pal[0] = tables.default_palette_256[foreground];
        if (bg_given && pal) {
            const int first = (background & 1) ? 3 : 2;
            for (int i = 0; i < 3; ++i) pal[1 + i] = tables.default_palette_256[first + 2 * i];
        }
        return;
    }
    if (fg_given && limits.store_fg) d.foreground = int32_t(foreground);
    if (!bg_given) return;
    if (limits.store_bg) {
        d.background = background;
    } else if (pal) {
        // Mode 10 puts the background value itself into entry 4; the other modes look it up in a
        // default table for entry 0.
        if (d.mode == 9)
            pal[0] = tables.default_palette_ega64[background];
        else if (d.mode == 10)
            pal[4] = background;
        else
            pal[0] = tables.default_palette_256[background];
    }
}

// Copies the 2000 cells of an 80x25 screen out of text video memory, lets set_width rebuild the
// pages, then writes the cells and the colours back so the visible text survives. The destination
// is fetched again afterwards because the rebuild replaces it.
void TextOutput::switch_to_50_rows() {
    EmulatedMemory& memory = screen_.memory();
    uint16_t saved[2000];
    const auto* video = reinterpret_cast<const uint16_t*>(memory.at(EmulatedMemory::kTextVideo));
    for (int i = 0; i < 2000; ++i) saved[i] = load_shared(video[i]);
    const int32_t foreground = screen_.destination().foreground;
    const uint32_t background = screen_.destination().background;
    screen_.set_width(80, 50, WidthArgs::Columns | WidthArgs::Rows);
    if (errors_.pending()) return;
    auto* cells = reinterpret_cast<uint16_t*>(memory.at(EmulatedMemory::kTextVideo));
    for (int i = 0; i < 2000; ++i) store_shared(cells[i], saved[i]);
    screen_.destination().foreground = foreground;
    screen_.destination().background = background;
}

void TextOutput::set_cursor(int32_t row, int32_t column, int32_t visibility, int32_t start,
                            int32_t stop, LocateArgs args) {
    if (errors_.pending()) return;
    const bool row_given = given(args, LocateArgs::Row);
    const bool column_given = given(args, LocateArgs::Column);
    const bool visibility_given = given(args, LocateArgs::Visibility);
    const bool start_given = given(args, LocateArgs::Start);
    const bool stop_given = given(args, LocateArgs::Stop);
    ScreenImage* d = &screen_.destination();
    if (row_given) {
        if (row < d->view_top) {
            errors_.raise_error(ErrorCode::IllegalFunctionCall);
            return;
        }
        // A row past the view other than the last text row is allowed only once, while
        // screen_untouched is set, and only up to row 50. The flag is cleared before the remaining
        // checks, so even a rejected request uses up that chance.
        if (row > d->view_bottom && row != screen_.text_rows(*d)) {
            if (!screen_.screen_untouched) {
                errors_.raise_error(ErrorCode::IllegalFunctionCall);
                return;
            }
            screen_.screen_untouched = 0;
            if (row > 50 || (column_given && (column < 1 || column > screen_.text_columns(*d)))) {
                errors_.raise_error(ErrorCode::IllegalFunctionCall);
                return;
            }
            switch_to_50_rows();
            if (errors_.pending()) return;
            // The rebuild replaced the pages, so the old pointer must not be used.
            d = &screen_.destination();
        }
    }
    if ((column_given && (column < 1 || column > screen_.text_columns(*d))) ||
        (visibility_given && visibility != 0 && visibility != 1) ||
        (start_given && (start < 0 || start > 31)) || (stop_given && (stop < 0 || stop > 31))) {
        errors_.raise_error(ErrorCode::IllegalFunctionCall);
        return;
    }
    // Without a position, a pending wrap becomes state 2, which every test in this file still
    // treats as pending.
    if (row_given || column_given) {
        store_cursor(*d, row_given ? row : d->cursor_row, column_given ? column : d->cursor_column);
        store_wrap_pending(*d, 0);
    } else if (d->wrap_pending) {
        store_wrap_pending(*d, 2);
    }
    // On screen pages, visibility and shape go to every existing page, so changing pages keeps the
    // same cursor look; other images change only themselves.
    const bool screen_page = d->image_flags & kImageScreenPage;
    auto for_targets = [&](auto&& apply) {
        if (!screen_page) {
            apply(*d);
            return;
        }
        for (int32_t page = 0; page < screen_.page_count(); ++page)
            if (int32_t slot = screen_.page_slot(page)) apply(*screen_.image(slot));
    };
    if (visibility_given) {
        const uint8_t visible = visibility != 0;
        for_targets([&](ScreenImage& image) { store_shared(image.cursor_visible, visible); });
    }
    if (start_given || stop_given) {
        // A bound that was not given keeps the destination's current value.
        const uint8_t first = start_given ? uint8_t(start) : d->cursor_start;
        const uint8_t last = stop_given ? uint8_t(stop) : d->cursor_stop;
        for_targets([&](ScreenImage& image) {
            store_shared(image.cursor_start, first);
            store_shared(image.cursor_stop, last);
        });
    }
}

// Without arguments the view spans every text row; in either case the cursor goes to column 1 of
// the top row.
void TextOutput::view_print(int32_t top, int32_t bottom, bool given) {
    if (errors_.pending()) return;
    ScreenImage& d = screen_.destination();
    const int32_t rows = screen_.text_rows(d);
    if (given) {
        if (top < 1 || top > bottom || bottom > rows) {
            errors_.raise_error(ErrorCode::IllegalFunctionCall);
            return;
        }
    } else {
        top = 1;
        bottom = rows;
    }
    d.view_top = int16_t(top);
    d.view_bottom = int16_t(bottom);
    store_cursor(d, top, 1);
    store_wrap_pending(d, 0);
}

// With a wrap pending this reports where the next glyph will land: the next row, or the view
// bottom when that glyph would scroll.
int32_t TextOutput::current_row() {
    if (errors_.pending()) return 0;
    const ScreenImage& d = screen_.destination();
    if (!d.wrap_pending) return d.cursor_row;
    return d.cursor_row < d.view_bottom ? d.cursor_row + 1 : d.view_bottom;
}

int32_t TextOutput::current_column() {
    if (errors_.pending()) return 0;
    const ScreenImage& d = screen_.destination();
    return d.wrap_pending ? 1 : d.cursor_column;
}

void TextOutput::set_control_chars(int32_t setting) {
    if (errors_.pending()) return;
    // Only setting 2 turns control codes off; any other value turns them back on.
    control_chars_off = setting == 2;
}

void TextOutput::soft_keys_on() {
    if (errors_.pending()) return;
    soft_keys_shown = 1;
    // The line is drawn only when its shown state differs from what was last drawn.
    if (soft_keys_drawn_ != soft_keys_shown) draw_soft_key_line();
}

void TextOutput::soft_keys_off() {
    if (errors_.pending()) return;
    soft_keys_shown = 0;
    if (soft_keys_drawn_ != soft_keys_shown) draw_soft_key_line();
}

void TextOutput::redraw_soft_key_line() {
    // Called by Screen after a rebuild; does nothing while the line is hidden.
    if (soft_keys_shown) draw_soft_key_line();
}

void TextOutput::draw_soft_key_line() {
    soft_keys_drawn_ = soft_keys_shown;
    ScreenImage& d = screen_.destination();
    if (!writable(d)) return;
    // Cells are written directly: the cursor, wrap state and colours of the
    // destination stay as they are, and the last column never scrolls.
    const uint8_t normal = text_attribute(d.foreground, d.background);
    blank_rows(d, d.height, d.height, normal);
    if (!soft_keys_shown) return;
    // The reverse colours depend on whether the background is nonzero.
    const uint8_t reverse = d.background != 0 ? text_attribute(7, 0) : text_attribute(0, 7);
    const int32_t width = d.width;
    // Twelve labels share the width unless that leaves under 8 columns each: 80 columns give 10
    // labels of 8, 40 columns give 5 labels, 96 columns give 12 labels of 8.
    int32_t label_width = width / 12, labels = 12;
    if (label_width < 8) {
        label_width = 8;
        labels = width / 8;
    }
    const uint32_t row_start = uint32_t(d.height - 1) * uint32_t(width);
    for (int32_t key = 1; key <= labels; ++key) {
        const int32_t start = (key - 1) * label_width;  // 0-based column
        const int32_t end = std::min(start + label_width, width);
        char digits[4];
        // Keys run up to 12, so the digits always fit in 4 bytes.
        const auto [past, ec] = std::to_chars(digits, digits + sizeof digits, key);
        (void)ec;
        int32_t column = start;
        for (const char* p = digits; p < past && column < end; ++p, ++column)
            store_cell(d, row_start + uint32_t(column), text_cell(uint8_t(*p), normal));
        const std::string_view text =
            soft_key_texts_ ? soft_key_texts_->soft_key_text(key) : std::string_view();
        // A key without text shows only its number in normal colours; otherwise its text fills to
        // the label end in reverse, padded with spaces.
        if (text.empty()) continue;
        for (size_t i = 0; column < end; ++i, ++column) {
            const uint8_t c = i < text.size() ? soft_key_glyph(uint8_t(text[i])) : uint8_t(' ');
            store_cell(d, row_start + uint32_t(column), text_cell(c, reverse));
        }
    }
}

}  // namespace quendrel
