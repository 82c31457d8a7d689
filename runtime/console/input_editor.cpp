/*
 * Runs the INPUT line editor. input_editor saves display and page state, makes two scratch copies
 * of the page and clears the variables. It then reads keys and reparses the whole line after each
 * change, taking back refused characters and redrawing. finish undoes the set-up: pixel cursor
 * off, optional line end, temporaries freed, cursor visibility restored, scratch images freed,
 * manual display handed back and source slot reset. The pixel-cursor helpers keep cursor_drawn_
 * matching what is on the image, so every mark can be undone. random_seed_prompt drives the same
 * editor for one 16-bit integer.
 */
#include "runtime/console/input_editor.h"

#include <algorithm>
#include <cstring>

#include "runtime/console/field_validation.h"
#include "runtime/console/frame_hand_over.h"
#include "runtime/console/input_types.h"

namespace quendrel {

namespace {

constexpr char kSeedPrompt[] = "Random-number seed (-32768 to 32767)? ";

// A descriptor over text the editor holds itself; print_string only reads it.
StringDescriptor view_of(const uint8_t* text, size_t length) {
    StringDescriptor d;
    d.text = const_cast<uint8_t*>(text);
    d.length = int32_t(length);
    return d;
}

}  // namespace

void InputVariableList::set(int32_t index, void* address, int32_t type_word) {
    // Indices below 1 are ignored. Growing to a higher index leaves the gaps with a null address,
    // which variables_usable refuses.
    if (index < 1) return;
    if (size_t(index) > entries_.size()) entries_.resize(size_t(index));
    entries_[size_t(index) - 1] = {address, type_word, 0};
}

InputVariable* InputVariableList::at(int32_t index) {
    if (index < 1 || size_t(index) > entries_.size()) return nullptr;
    return &entries_[size_t(index) - 1];
}

InputEditor::InputEditor(RuntimeErrors& errors, Platform& platform, Screen& screen,
                         TextOutput& text, StringHeap& strings, KeySource& keys,
                         std::istream& console_input)
    : errors_(errors),
      platform_(platform),
      screen_(screen),
      text_(text),
      strings_(strings),
      keys_(keys),
      console_input_(console_input) {
    typed_.reserve(kMaxLine + 1);
    displayed_.reserve(kMaxLine + 1);
}

bool InputEditor::variables_usable(int32_t count) {
    // Every index from 1 to count must be set, with a non-null address and a supported type.
    if (count < 1 || count > variables.size()) return false;
    for (int32_t i = 1; i <= count; ++i) {
        const InputVariable* v = variables.at(i);
        if (!v->address || !input_type_supported(v->type_word)) return false;
    }
    return true;
}

int32_t InputEditor::scratch_copy(int32_t slot) {
    const ScreenImage& from = *screen_.image(slot);
    // The copy has the page's width, height and mode, so the record copy below describes memory of
    // the right size.
    int32_t copy = screen_.image_alloc(from.width, from.height, from.mode);
    if (!copy) return 0;
    ScreenImage& to = *screen_.image(copy);
    // The whole record, but the copy keeps its own memory and palette and
    // is not a screen page.
    uint8_t* data = to.data;
    uint32_t* palette = to.palette;
    const uint32_t flags = to.image_flags;
    to = from;
    to.data = data;
    to.palette = palette;
    to.image_flags = flags;
    // The copy carries no memory-view record of the original.
    to.lock_record = nullptr;
    to.lock_id = 0;
    // Byte count is width × height × bytes_per_unit, for example 320 × 200 × 1 = 64000.
    std::memcpy(data, from.data, size_t(from.width) * from.height * from.bytes_per_unit);
    // Both palettes must exist; the 256 entries are copied whole.
    if (palette && from.palette) std::memcpy(palette, from.palette, 256 * sizeof(uint32_t));
    return copy;
}

void InputEditor::clear_variables() {
    // The variables start empty because only the last field is stored on each parse, so a field
    // never typed keeps its cleared value. Fixed strings become spaces, other strings empty,
    // numbers zero, and bit fields only their pending value.
    for (int32_t i = 1; i <= count_; ++i) {
        InputVariable& v = *variables.at(i);
        v.bit_field_value = 0;
        if (v.type_word & kTypeString) {
            auto* s = static_cast<StringDescriptor*>(v.address);
            if (s->fixed)
                std::memset(s->text, ' ', uint32_t(s->length));
            else
                strings_.string_assign(s, strings_.empty_string());
        } else if (!(v.type_word & kTypeBitField)) {
            std::memset(v.address, 0, size_t(type_byte_count(v.type_word)));
        }
    }
}

void InputEditor::input_editor(int32_t count, bool line_end) {
    if (errors_.pending()) return;
    if (!variables_usable(count)) {
        errors_.raise_error(ErrorCode::IllegalFunctionCall);
        return;
    }
    count_ = count;
    DisplayState& display = screen_.display();

    // Set-up: the frame thread shows the typing; reads come from the page.
    saved_.display_mode = display.display_mode.exchange(DisplayMode::Automatic);
    saved_.source_slot = screen_.source_image_slot();
    saved_.page_slot = screen_.destination_slot();
    // The source becomes the page, so that the copies made next read from it.
    screen_.set_source_slot(saved_.page_slot);
    // Both failures are critical errors, which end the process.
    scratch_[0] = scratch_copy(saved_.page_slot);
    if (!scratch_[0]) errors_.raise_error(ErrorCode::InputFirstCopyFailed);
    // The second copy is attempted only when the first succeeded.
    scratch_[1] = scratch_[0] ? scratch_copy(saved_.page_slot) : 0;
    if (scratch_[0] && !scratch_[1]) errors_.raise_error(ErrorCode::InputSecondCopyFailed);
    ScreenImage& page = screen_.destination();
    saved_.cursor_column = page.cursor_column;
    saved_.cursor_row = page.cursor_row;
    saved_.wrap_pending = page.wrap_pending;
    // Temporary strings made while editing are freed back to this mark after each key and at the
    // end.
    saved_.temp_mark = strings_.temp_count();
    const int32_t first_type = variables.at(1)->type_word;
    // LINE INPUT applies only when the first variable is a string with the line-input flag; then
    // commas and quotes are ordinary characters.
    line_input_ = (first_type & kTypeString) && (first_type & kTypeLineInput);
    saved_.cursor_visible = page.cursor_visible;
    // The cursor is forced visible, and finish restores the saved visibility.
    store_shared(page.cursor_visible, uint8_t(1));
    typed_.clear();
    displayed_.clear();
    fields_.assign(size_t(count_), std::string());
    tab_spaces_ = 0;
    cursor_drawn_ = false;
    clear_variables();

    // Each pass parses the line and, on refusal, drops the last character and tries again. It
    // stops when the line parses, and displayed_ then takes the shortened line, or when nothing is
    // left to drop. For example, if "12x" fails its check, "12" is tried next.
    bool parse = true;
    bool stopping = false;
    for (;;) {
        while (parse) {
            if (parse_and_store()) {
                displayed_ = typed_;
                break;
            }
            if (!refuse()) break;
        }
        parse = false;
        uint8_t key;
        if (!wait_key(key)) {
            stopping = errors_.run().stop_threads.load() != 0;
            break;
        }
        // Enter (carriage return) ends the line; the variables already hold their values.
        if (key == 13) break;
        switch (key) {
            // The bell is printed but not added to the line.
            case 7: print_character(7); break;  // the bell pauses; the line stays
            case 10:
            case 11:
            case 12:
            case 28:
            case 29:
            case 30:
            case 31: break;
            // Tab becomes spaces up to the next multiple of 8, fed in by wait_key: at length 5
            // that is 3 spaces, and at length 8 it is 8.
            case 9: tab_spaces_ = 8 - int32_t(displayed_.size() & 7); break;
            // Backspace drops and redraws one character; parsing runs again only if one was
            // dropped.
            case 8: parse = refuse(); break;
            default:
                // Characters past kMaxLine are dropped silently.
                if (displayed_.size() >= kMaxLine) break;
                displayed_ += char(key);
                // A console terminal echoes its own typing.
                if (!screen_.destination().is_console) print_character(key);
                typed_ = displayed_;
                parse = true;
                break;
        }
    }
    finish(line_end, stopping);
}

void InputEditor::finish(bool line_end, bool stopping) {
    // The exclusive-or mark is removed before any output, so it is not left on the page.
    erase_pixel_cursor();
    fields_.clear();
    ScreenImage& page = *screen_.image(saved_.page_slot);
    if (line_end && !stopping && !page.is_console) {
        StringDescriptor nothing = view_of(nullptr, 0);
        // An empty string printed with the flag set moves the cursor to the next line.
        text_.print_string(&nothing, true);
    }
    typed_.clear();
    displayed_.clear();
    strings_.temp_cleanup(saved_.temp_mark, 0);
    store_shared(page.cursor_visible, saved_.cursor_visible);
    for (int32_t& slot : scratch_) {
        // Slots left at zero by a failed copy are skipped, and all are reset for the next call.
        if (slot) screen_.image_free(slot);
        slot = 0;
    }
    // Skipped when stopping. Otherwise the frame thread is asked to hand over and this waits for
    // its last frame.
    if (saved_.display_mode == DisplayMode::Manual && !stopping) {
        if (!errors_.run().display_started.load())
            // No frame thread runs, so none is building a frame to finish.
            screen_.display().display_mode.store(DisplayMode::Manual);
        else
            hand_frames_to_program(screen_.display(), errors_.run(), platform_);
    }
    // The source slot is restored last, after the scratch images are freed.
    screen_.set_source_slot(saved_.source_slot);
}

bool InputEditor::parse_and_store() {
    // The whole line is split again on every change; the fields are not carried from the last
    // parse.
    for (std::string& f : fields_) f.clear();
    int32_t current = 0;
    int quote = 0;  // 0 none, 1 inside a quoted field, 2 after its closing quote
    bool at_start = true;
    for (char c : typed_) {
        if (!line_input_) {
            // A comma outside quotes starts the next field. With count 2, a second comma makes
            // current + 1 = 2, which reaches count, so the line is refused.
            if (c == ',' && quote != 1) {
                if (current + 1 >= count_) return false;  // more fields than variables
                ++current;
                quote = 0;
                at_start = true;
                continue;
            }
            // A quote opens a quoted field only as its first character; elsewhere it is kept as
            // text.
            if (c == '"' && at_start && quote == 0) {
                quote = 1;
                continue;
            }
            if (c == '"' && quote == 1) {
                quote = 2;
                continue;
            }
            if (quote == 2) return false;  // only a comma may follow a closing quote
        }
        // In LINE INPUT mode every character lands in the first field.
        fields_[size_t(current)] += c;
        at_start = false;
    }
    // Only the field being typed is stored; earlier fields were stored while they were last.
    // Variables are numbered from 1, hence current + 1.
    return store_field(current + 1, fields_[size_t(current)]);
}

bool InputEditor::store_field(int32_t index, const std::string& text) {
    InputVariable& v = *variables.at(index);
    if (v.type_word & kTypeString) {
        auto* s = static_cast<StringDescriptor*>(v.address);
        // A fixed-length string refuses text longer than its length.
        if (s->fixed && text.size() > size_t(s->length)) return false;
        StringDescriptor* value = strings_.string_new(uint32_t(text.size()), true);
        if (!value) return false;
        if (!text.empty()) std::memcpy(value->text, text.data(), text.size());
        strings_.string_assign(s, value);
        return true;
    }
    // Bit fields are checked into bit_field_value, leaving the packing to the caller.
    void* store = v.type_word & kTypeBitField ? static_cast<void*>(&v.bit_field_value) : v.address;
    return validate_number_field(text, v.type_word, store);
}

bool InputEditor::refuse() {
    if (typed_.empty()) return false;
    typed_.pop_back();
    redraw();
    return true;
}

void InputEditor::redraw() {
    ScreenImage& page = *screen_.image(saved_.page_slot);
    // A console's terminal shows its own echo; nothing here to draw.
    if (page.is_console || errors_.pending()) return;
    ScreenImage& work = *screen_.image(scratch_[1]);
    // The work copy starts from the untouched first copy, so earlier drawing of the line is gone.
    screen_.page_copy(-scratch_[0], -scratch_[1]);
    screen_.set_destination_slot(scratch_[1]);
    // Printing restarts at the cursor position and wrap state saved when the editor began.
    store_cursor(work, saved_.cursor_row, saved_.cursor_column);
    store_wrap_pending(work, saved_.wrap_pending);
    for (char c : typed_) print_character(uint8_t(c));
    screen_.set_destination_slot(saved_.page_slot);
    // The finished line reaches the page in one copy.
    screen_.page_copy(-scratch_[1], -saved_.page_slot);
    store_cursor(page, work.cursor_row, work.cursor_column);
    // The waiting wrap goes with the cursor, or the next character would
    // overwrite the last column instead of starting the next line.
    store_wrap_pending(page, work.wrap_pending);
}

void InputEditor::print_character(uint8_t character) {
    StringDescriptor one = view_of(&character, 1);
    text_.print_string(&one, false);
}

std::string InputEditor::read_key() {
    std::string key;
    if (screen_.destination().is_console) {
        int c = console_input_.get();
        // At end of input the stream is cleared and polled again after a short sleep; the empty
        // result makes wait_key loop.
        if (c == std::char_traits<char>::eof()) {
            console_input_.clear();
            platform_.sleep_ms(kPollMs);
            return key;
        }
        // A newline is turned into a carriage return, so it ends the line like Enter.
        key = c == '\n' ? '\r' : char(c);
        return key;
    }
    update_pixel_cursor();
    // The program's event procedure runs after every wait, so with one the
    // wait keeps its length; without one only a key, an event or the pixel
    // cursor's next blink ends it.
    if (event_procedure_ || !keys_.wait_for_key(key_wait_ms())) platform_.sleep_ms(kPollMs);
    StringDescriptor* k = keys_.poll_key();
    if (k) {
        if (k->length > 0) key.assign(reinterpret_cast<const char*>(k->text), size_t(k->length));
        // The key string is freed once its bytes are copied.
        strings_.free_if_temporary(k);
    }
    return key;
}

bool InputEditor::wait_key(uint8_t& key) {
    RunState& run = errors_.run();
    for (;;) {
        // Spaces owed by a tab are delivered before any new key is read.
        if (tab_spaces_ > 0) {
            --tab_spaces_;
            key = ' ';
            return true;
        }
        std::string k = read_key();
        if (event_procedure_) event_procedure_();
        // Temporaries made by the event procedure are freed back to the editor's mark.
        strings_.temp_cleanup(saved_.temp_mark, 0);
        if (run.stop_threads.load() || errors_.pending()) return false;
        // Extended keys (two bytes) mean nothing to the editor.
        if (k.size() == 1) {
            // The cursor mark is removed before the character is printed, so it is not mixed into
            // the text.
            erase_pixel_cursor();
            key = uint8_t(k[0]);
            return true;
        }
    }
}

// The pixel-image cursor: the destination's foreground colour exclusive-or'd
// into the cursor cell, or into its first pixel column on 32-bit images,
// free 8-bit images and loaded fonts, where it blinks in 512 ms phases.
void InputEditor::update_pixel_cursor() {
    const ScreenImage& d = screen_.destination();
    // Text pages, images without memory and console images get no drawn cursor.
    if (d.is_text || !d.data || d.is_console) return;
    const bool thin =
        d.bytes_per_unit == 4 || d.mode == 256 || !screen_.tables().is_builtin_font(d.font);
    // A solid cursor is always drawn; a thin one is drawn only while bit 9 of the clock is clear.
    const bool wanted = !thin || (platform_.clock_ms() & 512) == 0;
    if (wanted != cursor_drawn_) toggle_pixel_cursor();
}

uint32_t InputEditor::key_wait_ms() {
    const ScreenImage& d = screen_.destination();
    if (d.is_text || !d.data || d.is_console) return kLongestWaitMs;
    const bool thin =
        d.bytes_per_unit == 4 || d.mode == 256 || !screen_.tables().is_builtin_font(d.font);
    if (!thin) return kLongestWaitMs;
    // The blink phase flips when bit 9 of the clock does.
    return std::min<uint32_t>(kLongestWaitMs, 512 - (platform_.clock_ms() & 511));
}

void InputEditor::erase_pixel_cursor() {
    if (cursor_drawn_) toggle_pixel_cursor();
}

void InputEditor::toggle_pixel_cursor() {
    ScreenImage& d = screen_.destination();
    const DisplayTables& tables = screen_.tables();
    if (!cursor_drawn_) {
        // The position is recorded when drawing, so erasing hits the same cell even after the
        // cursor has moved.
        cursor_drawn_row_ = d.cursor_row;
        cursor_drawn_column_ = d.cursor_column;
    }
    // The flag toggles even when nothing is drawn, so drawing and erasing stay paired.
    cursor_drawn_ = !cursor_drawn_;
    // Loaded fonts keep their metrics with the graphics statements, which
    // this runtime does not have; without metrics there is no cell to mark.
    if (!tables.is_builtin_font(d.font)) return;
    const int32_t cell_width = tables.font_cell_width[d.font];
    const int32_t cell_height = tables.font_cell_height[d.font];
    const bool thin = d.bytes_per_unit == 4 || d.mode == 256;
    // Rows and columns start at 1: with column 3 and cell width 8, x0 is 16.
    const int32_t x0 = (cursor_drawn_column_ - 1) * cell_width;
    const int32_t y0 = (cursor_drawn_row_ - 1) * cell_height;
    // The cell is clipped to the image's edges.
    const int32_t x1 = std::min<int32_t>(x0 + (thin ? 1 : cell_width), d.width);
    const int32_t y1 = std::min<int32_t>(y0 + cell_height, d.height);
    for (int32_t y = std::max(y0, 0); y < y1; ++y) {
        for (int32_t x = std::max(x0, 0); x < x1; ++x) {
            const size_t at = size_t(y) * d.width + size_t(x);
            if (d.bytes_per_unit == 4) {
                uint32_t& pixel = reinterpret_cast<uint32_t*>(d.data)[at];
                store_shared(pixel, pixel ^ uint32_t(d.foreground));
            } else {
                uint8_t& pixel = d.data[at];
                // colour_mask keeps the exclusive-or within the bits an 8-bit pixel uses.
                store_shared(pixel, uint8_t(pixel ^ (uint32_t(d.foreground) & d.colour_mask)));
            }
        }
    }
}

int16_t InputEditor::random_seed_prompt() {
    if (errors_.pending()) return 0;
    StringDescriptor prompt =
        view_of(reinterpret_cast<const uint8_t*>(kSeedPrompt), sizeof kSeedPrompt - 1);
    text_.print_string(&prompt, false);
    int16_t seed = 0;
    // The list holds only the seed during the call and is left empty afterwards.
    variables.clear();
    variables.set(1, &seed, kTypeInt16);
    input_editor(1, true);
    variables.clear();
    return seed;
}

}  // namespace quendrel
