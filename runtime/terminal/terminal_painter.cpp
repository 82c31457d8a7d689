/*
 * Turns a page of 16-bit cells (character in the low byte, attribute in the high byte), with a
 * palette, a cursor and a blink phase, into the escape sequences that show it on a terminal. The
 * painter keeps a model of what the terminal already holds: the cells in shown_, the current SGR
 * colours, the cursor position and visibility, and the screen_ state. Each paint writes only the
 * cells that differ from that model. enter() must run first and leave() last; resize() reports the
 * terminal's size, and full_repaint() forgets the model. When the page does not fit, a notice is
 * drawn instead, and a box set with set_box is laid over the page in kVgaPalette's colours.
 */
#include "runtime/terminal/terminal_painter.h"

#include <algorithm>
#include <utility>

#include "runtime/console/cp437_unicode.h"

namespace quendrel {
namespace {

// The foreground of a blank cell does not show, so it matches any.
constexpr uint32_t kAnyColour = 0xFFFFFFFF;
// Never a colour: what the painter has not written or cannot know.
constexpr uint32_t kUnknownColour = 0xFFFFFFFE;

// ANSI colour numbers of the PC's first eight colours (blue is bit 0 on
// the PC, red bit 0 in ANSI).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The box is drawn in the standard colours whatever the program did to its
// palette, so that it stays readable.
constexpr std::array<uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// Indices into kVgaPalette: 15 on 1 is 0xFFFFFF text on 0x0000AA, and the selected button swaps to
// 0 on 7.
constexpr int kBoxForeground = 15, kBoxBackground = 1, kCaptionForeground = 14;
constexpr int kSelectedForeground = 0, kSelectedBackground = 7;
// Upper bound on wrapped text width; compose_box also keeps it within columns - 6 for the frame
// and padding.
constexpr int kBoxTextWidth = 60;

// Code page 437 glyphs, resolved and written like any page character.
constexpr uint8_t kFrameTopLeft = 0xC9, kFrameTopRight = 0xBB, kFrameBottomLeft = 0xC8,
                  kFrameBottomRight = 0xBC, kFrameHorizontal = 0xCD, kFrameVertical = 0xBA;

// These three glyphs all print as a space, so a cell holding one shows only its background.
bool is_blank(uint8_t glyph) { return glyph == 0 || glyph == ' ' || glyph == 255; }

void append_number(std::string& out, uint32_t n) { out += std::to_string(n); }

// For example, intro "38;2;" with 0xAA5500 appends "38;2;170;85;0".
void append_rgb(std::string& out, const char* intro, uint32_t rgb) {
    out += intro;
    append_number(out, rgb >> 16 & 0xFF);
    out += ';';
    append_number(out, rgb >> 8 & 0xFF);
    out += ';';
    append_number(out, rgb & 0xFF);
}

// Bad bytes become U+FFFD, which then shows as '?'.
std::u32string decode_utf8(const std::string& text) {
    std::u32string out;
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t b = uint8_t(text[i]);
        // need is the number of continuation bytes expected; 4 marks a byte that cannot start a
        // sequence (a continuation byte, 0xC0, 0xC1 or 0xF5 and above).
        size_t need = b < 0x80                 ? 0
                      : b >= 0xC2 && b <= 0xDF ? 1
                      : b >= 0xE0 && b <= 0xEF ? 2
                      : b >= 0xF0 && b <= 0xF4 ? 3
                                               : 4;
        char32_t value = need == 0 ? b : need == 1 ? b & 0x1F : need == 2 ? b & 0x0F : b & 0x07;
        size_t k = 1;
        for (;
             need < 4 && k <= need && i + k < text.size() && (uint8_t(text[i + k]) & 0xC0) == 0x80;
             ++k)
            value = value << 6 | (uint8_t(text[i + k]) & 0x3F);
        // The loop stops at the first missing or non-continuation byte, so k <= need means the
        // sequence was cut. Only the lead byte is consumed, so the following byte is examined
        // afresh.
        if (need == 4 || k <= need) {
            out += U'\uFFFD';
            i += 1;
        } else {
            out += value;
            i += need + 1;
        }
    }
    return out;
}

std::vector<uint8_t> to_glyphs(const std::u32string& text) {
    std::vector<uint8_t> glyphs;
    for (char32_t ch : text) {
        // Control characters show as spaces, and characters with no code page 437 glyph show as
        // '?'.
        const int code = ch < 0x20 ? ' ' : unicode_to_cp437(ch);
        glyphs.push_back(code < 0 ? uint8_t('?') : uint8_t(code));
    }
    return glyphs;
}

// Greedy word wrap; a word longer than the width is cut. Lines never
// exceed the width, and line feeds start new lines.
std::vector<std::u32string> wrap(const std::u32string& text, int width) {
    std::vector<std::u32string> lines;
    // A width below one yields no lines at all.
    if (width < 1) return lines;
    const size_t w = size_t(width);
    size_t start = 0;
    while (true) {
        // Each line-feed-separated paragraph yields at least one line, so "ab\n" gives "ab" and an
        // empty line.
        const size_t end = std::min(text.find(U'\n', start), text.size());
        std::u32string line;
        size_t at = start;
        while (at < end) {
            // Words are split on single spaces; runs of spaces give empty words that are skipped,
            // so they collapse into one.
            size_t word_end = std::min(text.find(U' ', at), end);
            std::u32string word = text.substr(at, word_end - at);
            at = word_end < end ? word_end + 1 : end;
            if (word.empty()) continue;
            // The line is flushed when the word plus its separating space would overflow it.
            if (!line.empty() && line.size() + 1 + word.size() > w) {
                lines.push_back(std::move(line));
                line.clear();
            }
            if (!line.empty()) line += U' ';
            // This runs only on an empty line, since a non-empty one was flushed above unless the
            // word fits. With width 4, "abcdefghij" becomes "abcd" and "efgh" and leaves "ij" in
            // the line.
            while (line.size() + word.size() > w) {
                const size_t room = w - line.size();
                line += word.substr(0, room);
                word.erase(0, room);
                lines.push_back(std::move(line));
                line.clear();
            }
            line += word;
        }
        lines.push_back(std::move(line));
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

// The search resumes after the inserted digits, so replacing "{rows}" with 24 never rescans the
// "24".
void replace_all(std::string& text, const std::string& from, int value) {
    const std::string to = std::to_string(value);
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

TerminalPainter::TerminalPainter(TerminalOptions options, std::string too_small_text)
    : options_(options),
      too_small_text_(std::move(too_small_text)),
      sgr_foreground_(kUnknownColour),
      sgr_background_(kUnknownColour) {}

// The returned bytes switch to the alternate screen, turn autowrap off, hide the cursor, reset
// attributes and clear. That is why the model is set to kCleared with a hidden cursor, and the
// first paint does not clear again.
std::string TerminalPainter::enter() {
    screen_ = Screen::kCleared;
    cursor_shown_ = 0;
    sgr_foreground_ = sgr_background_ = kUnknownColour;
    cursor_row_ = cursor_column_ = -1;
    return "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
}

// Undoes enter() in reverse order: attributes, cursor, autowrap, then the main screen.
std::string TerminalPainter::leave() { return "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l"; }

// Only a real change invalidates the screen; kUnknown makes the next paint clear the screen and
// redraw every cell.
void TerminalPainter::resize(int term_columns, int term_rows) {
    if (term_columns == term_columns_ && term_rows == term_rows_) return;
    term_columns_ = term_columns;
    term_rows_ = term_rows;
    screen_ = Screen::kUnknown;
}

void TerminalPainter::set_box(std::optional<TerminalBox> box) { box_ = std::move(box); }

// cursor_shown_ of -1 matches neither 0 nor 1, so the cursor's show or hide sequence is sent
// again.
std::string TerminalPainter::full_repaint(const TerminalPicture& picture) {
    screen_ = Screen::kUnknown;
    cursor_shown_ = -1;
    return paint(picture);
}

// The whole width, and every row or all but one.
bool TerminalPainter::fits(int columns, int rows) const {
    // For example, an 80x25 page fits an 80x24 terminal with one row out of view, and choose_view
    // picks which one.
    return term_columns_ >= columns && term_rows_ >= std::max(1, rows - 1);
}

std::string TerminalPainter::paint(const TerminalPicture& picture) {
    const int columns = picture.columns, rows = picture.rows;
    // With no cells or an empty page, nothing is written and the model is left as it was.
    if (!picture.cells || columns <= 0 || rows <= 0) return {};
    // A new page size drops last_cells_, so choose_view treats every row as changed, and it forces
    // a fresh screen if the page was showing.
    if (columns != page_columns_ || rows != page_rows_) {
        page_columns_ = columns;
        page_rows_ = rows;
        last_cells_.clear();
        if (screen_ == Screen::kPage) screen_ = Screen::kUnknown;
    }
    const size_t count = size_t(columns) * size_t(rows);
    std::string out;
    // The notice is drawn once on entering the notice state and not redrawn on later paints.
    // last_cells_ still follows the page.
    if (!fits(columns, rows)) {
        if (screen_ != Screen::kNotice) out = draw_notice(columns, rows);
        screen_ = Screen::kNotice;
        last_cells_.assign(picture.cells, picture.cells + count);
        return out;
    }

    view_rows_ = std::min(term_rows_, rows);
    // shown_ is filled with colours no cell can have, so every desired cell differs from it and
    // gets written.
    if (screen_ != Screen::kPage) {
        if (screen_ != Screen::kCleared) out += "\x1b[0m\x1b[2J";
        shown_.assign(size_t(view_rows_) * size_t(columns),
                      Cell{' ', kUnknownColour, kUnknownColour});
        sgr_foreground_ = sgr_background_ = kUnknownColour;
        cursor_row_ = cursor_column_ = -1;
        screen_ = Screen::kPage;
    }
    // view_rows_ is at least rows - 1 here, so the view starts at row 0 or row 1.
    view_top_ = view_rows_ < rows ? choose_view(picture) : 0;
    compose(picture, desired_);
    write_changes(out, columns);
    place_cursor(out, picture);
    last_cells_.assign(picture.cells, picture.cells + count);
    return out;
}

void TerminalPainter::write_changes(std::string& out, int columns) {
    for (int r = 0; r < view_rows_; ++r) {
        for (int c = 0; c < columns; ++c) {
            const size_t i = size_t(r) * size_t(columns) + size_t(c);
            if (desired_[i] == shown_[i]) continue;
            if (cursor_row_ != r || cursor_column_ != c) {
                const std::string jump = cursor_to(r, c);
                bool bridged = false;
                // Rewriting a few unchanged cells can be shorter than a jump.
                if (cursor_row_ == r && cursor_column_ >= 0 && cursor_column_ < c &&
                    c - cursor_column_ < int(jump.size())) {
                    // put_cell updates the SGR model while the bridge is built. The model is saved
                    // here so that it can be restored if the bridge is thrown away.
                    const uint32_t foreground = sgr_foreground_, background = sgr_background_;
                    std::string bridge;
                    // The bridge rewrites the unchanged cells between the cursor and c from
                    // shown_. For example, from column 5 to a change at column 8 it rewrites three
                    // cells, about 3 bytes against the 6 of "\x1b[1;9H".
                    for (int k = cursor_column_; k < c; ++k)
                        put_cell(bridge, shown_[i - size_t(c - k)]);
                    bridged = bridge.size() < jump.size();
                    if (bridged) {
                        out += bridge;
                    } else {
                        sgr_foreground_ = foreground;
                        sgr_background_ = background;
                    }
                }
                if (!bridged) out += jump;
            }
            put_cell(out, desired_[i]);
            shown_[i] = desired_[i];
            cursor_row_ = r;
            cursor_column_ = c + 1;
            // At the last column the terminal's cursor position is its own affair.
            if (cursor_column_ >= term_columns_) cursor_row_ = cursor_column_ = -1;
        }
    }
}

// The cursor is hidden while a box is up: the keys go to the box.
void TerminalPainter::place_cursor(std::string& out, const TerminalPicture& picture) {
    // The page's cursor row is mapped to the view; a cursor on a row out of view stays hidden.
    const int cursor_row = picture.cursor_row - view_top_;
    const bool show_cursor = picture.cursor_visible && !box_ && picture.cursor_row >= 0 &&
                             picture.cursor_row < picture.rows && cursor_row >= 0 &&
                             cursor_row < view_rows_ && picture.cursor_column >= 0 &&
                             picture.cursor_column < picture.columns;
    if (show_cursor) {
        if (cursor_row_ != cursor_row || cursor_column_ != picture.cursor_column) {
            out += cursor_to(cursor_row, picture.cursor_column);
            cursor_row_ = cursor_row;
            cursor_column_ = picture.cursor_column;
        }
        if (cursor_shown_ != 1) out += "\x1b[?25h";
        cursor_shown_ = 1;
    } else {
        if (cursor_shown_ != 0) out += "\x1b[?25l";
        cursor_shown_ = 0;
    }
}

// Returns 0 to show the top rows or 1 to show the bottom rows. The cursor on the first or last row
// decides first; otherwise it goes by which edge row changed since the last paint.
int TerminalPainter::choose_view(const TerminalPicture& picture) const {
    const int columns = picture.columns, last = picture.rows - 1;
    const bool cursor =
        picture.cursor_visible && picture.cursor_column >= 0 && picture.cursor_column < columns;
    if (cursor && picture.cursor_row == 0) return 0;
    if (cursor && picture.cursor_row == last) return 1;
    const uint16_t* cells = picture.cells;
    auto row = [&](int r) { return cells + size_t(r) * size_t(columns); };
    auto changed = [&](int r) {
        return last_cells_.empty() ||
               !std::equal(row(r), row(r) + columns, last_cells_.data() + (row(r) - cells));
    };
    auto blank = [&](int r) {
        return std::all_of(row(r), row(r) + columns,
                           [](uint16_t cell) { return is_blank(uint8_t(cell)); });
    };
    const bool top = changed(0), bottom = changed(last);
    if (top && !bottom) return 0;
    if (bottom && !top) return 1;
    // When both edge rows changed, the bottom is shown unless the last row is blank and the first
    // is not; when neither changed, the view stays where it was.
    if (top && bottom) return blank(last) && !blank(0) ? 0 : 1;
    return view_top_;
}

TerminalPainter::Cell TerminalPainter::resolved(uint8_t glyph, int foreground, int background,
                                                const std::array<uint32_t, 16>& palette) const {
    // In true colour a palette index becomes its RGB value, and otherwise the index itself, which
    // put_cell maps to ANSI codes.
    auto colour = [&](int index) {
        return options_.true_colour ? palette[size_t(index)] & 0xFFFFFF : uint32_t(index);
    };
    // A blank cell's foreground is kAnyColour, so put_cell sends no foreground change for it.
    if (is_blank(glyph)) return {' ', kAnyColour, colour(background)};
    return {glyph, colour(foreground), colour(background)};
}

void TerminalPainter::compose(const TerminalPicture& picture, std::vector<Cell>& desired) const {
    const int columns = picture.columns;
    desired.resize(size_t(view_rows_) * size_t(columns));
    for (int r = 0; r < view_rows_; ++r) {
        const uint16_t* source = picture.cells + size_t(r + view_top_) * size_t(columns);
        Cell* target = desired.data() + size_t(r) * size_t(columns);
        for (int c = 0; c < columns; ++c) {
            // The attribute's low four bits are the foreground, bits 4-6 the background and bit 7
            // blinking. For example, 0x9E is 14 on 1, hidden while blink_phase is false.
            const uint8_t character = uint8_t(source[c]), attribute = uint8_t(source[c] >> 8);
            const bool hidden = (attribute & 0x80) && !picture.blink_phase;
            target[c] = resolved(hidden ? ' ' : character, attribute & 15, attribute >> 4 & 7,
                                 picture.palette);
        }
    }
    if (box_) compose_box(desired, columns, view_rows_);
}

void TerminalPainter::compose_box(std::vector<Cell>& desired, int columns, int rows) const {
    const int text_width = std::min(kBoxTextWidth, columns - 6);
    // The fixed rows are the two frame rows and two blank rows, plus one for the button row when
    // there are buttons.
    const int fixed_rows = box_->buttons.empty() ? 4 : 5;  // frame, blank lines, buttons
    // If the view is too narrow or too short, no box is drawn and the page shows alone.
    if (text_width < 1 || rows < fixed_rows) return;
    std::vector<std::u32string> lines = wrap(decode_utf8(box_->text), text_width);

    std::vector<uint8_t> buttons;
    size_t selected_from = 0, selected_to = 0;
    for (size_t b = 0; b < box_->buttons.size(); ++b) {
        if (b) buttons.insert(buttons.end(), 2, ' ');
        if (int(b) == box_->selected) selected_from = buttons.size();
        std::vector<uint8_t> label = to_glyphs(U"[ " + decode_utf8(box_->buttons[b]) + U" ]");
        buttons.insert(buttons.end(), label.begin(), label.end());
        if (int(b) == box_->selected) selected_to = buttons.size();
    }
    buttons.resize(std::min(buttons.size(), size_t(text_width)));
    std::vector<uint8_t> caption = to_glyphs(decode_utf8(box_->caption));

    // Text lines that do not fit the view's height are dropped from the end.
    lines.resize(std::min(lines.size(), size_t(rows - fixed_rows)));
    size_t content = std::max(buttons.size(), caption.size());
    for (const std::u32string& line : lines) content = std::max(content, line.size());
    content = std::clamp(content, size_t(1), size_t(text_width));
    // The caption may run two cells past the content, into the padding, since the frame is content
    // + 6 wide.
    caption.resize(std::min(caption.size(), content + 2));

    // The width is content plus a frame cell and two padding cells on each side. For example,
    // content 20 on 80 columns gives width 26 at left 27.
    const int width = int(content) + 6, height = int(lines.size()) + fixed_rows;
    const int left = (columns - width) / 2, top = (rows - height) / 2;
    const Cell plain = resolved(' ', kBoxForeground, kBoxBackground, kVgaPalette);
    auto put = [&](int r, int c, uint8_t glyph, int foreground = kBoxForeground,
                   int background = kBoxBackground) {
        desired[size_t(top + r) * size_t(columns) + size_t(left + c)] =
            resolved(glyph, foreground, background, kVgaPalette);
    };
    for (int r = 0; r < height; ++r)
        std::fill_n(desired.begin() + (top + r) * columns + left, width, plain);
    for (int c = 1; c < width - 1; ++c) {
        put(0, c, kFrameHorizontal);
        put(height - 1, c, kFrameHorizontal);
    }
    for (int r = 1; r < height - 1; ++r) {
        put(r, 0, kFrameVertical);
        put(r, width - 1, kFrameVertical);
    }
    put(0, 0, kFrameTopLeft);
    put(0, width - 1, kFrameTopRight);
    put(height - 1, 0, kFrameBottomLeft);
    put(height - 1, width - 1, kFrameBottomRight);
    if (!caption.empty()) {
        // The caption is centred in the top frame row with a space on either side.
        const int at = (width - int(caption.size()) - 2) / 2;
        put(0, at, ' ');
        for (size_t k = 0; k < caption.size(); ++k)
            put(0, at + 1 + int(k), caption[k], kCaptionForeground);
        put(0, at + 1 + int(caption.size()), ' ');
    }
    for (size_t l = 0; l < lines.size(); ++l) {
        const std::vector<uint8_t> glyphs = to_glyphs(lines[l]);
        for (size_t k = 0; k < glyphs.size(); ++k) put(2 + int(l), 3 + int(k), glyphs[k]);
    }
    // The buttons are centred under the text. Only the selected button's span, selected_from to
    // selected_to, gets the inverted colours.
    const int button_column = 3 + (int(content) - int(buttons.size())) / 2;
    for (size_t k = 0; k < buttons.size(); ++k) {
        const bool selected = k >= selected_from && k < selected_to;
        put(height - 2, button_column + int(k), buttons[k],
            selected ? kSelectedForeground : kBoxForeground,
            selected ? kSelectedBackground : kBoxBackground);
    }
}

// {min_rows} follows the same rule as fits(), so the notice names the size that would fit.
std::string TerminalPainter::draw_notice(int columns, int rows) {
    std::string text = too_small_text_;
    replace_all(text, "{min_columns}", columns);
    replace_all(text, "{min_rows}", std::max(1, rows - 1));
    replace_all(text, "{columns}", term_columns_);
    replace_all(text, "{rows}", term_rows_);
    // The screen is cleared, so the colour and cursor model is reset to unknown and the next write
    // sets it again.
    std::string out = "\x1b[0m\x1b[2J";
    if (cursor_shown_ != 0) out += "\x1b[?25l";
    cursor_shown_ = 0;
    sgr_foreground_ = sgr_background_ = kUnknownColour;
    cursor_row_ = cursor_column_ = -1;
    // The notice is wrapped to the terminal's width and centred, and lines past the last row are
    // not written.
    const std::vector<std::u32string> lines = wrap(decode_utf8(text), term_columns_);
    const int first = std::max(0, (term_rows_ - int(lines.size())) / 2);
    for (int l = 0; l < int(lines.size()) && first + l < term_rows_; ++l) {
        out +=
            cursor_to(first + l, std::max(0, (term_columns_ - int(lines[size_t(l)].size())) / 2));
        for (uint8_t glyph : to_glyphs(lines[size_t(l)])) put_glyph(out, glyph);
    }
    return out;
}

// Only the colours that differ from the SGR model are sent, joined into one sequence such as
// "\x1b[94;44m".
void TerminalPainter::put_cell(std::string& out, const Cell& cell) {
    std::string sgr;
    auto part = [&] { return sgr.empty() ? "\x1b[" : ";"; };
    if (cell.foreground != kAnyColour && cell.foreground != sgr_foreground_) {
        sgr_foreground_ = cell.foreground;
        if (options_.true_colour) {
            append_rgb(sgr += part(), "38;2;", cell.foreground);
        } else {
            sgr += part();
            // Indices 8-15 use the bright codes. For example, index 9 gives 90 + kAnsiOfPc[1],
            // which is 94.
            append_number(sgr, (cell.foreground < 8 ? 30 : 90) + kAnsiOfPc[cell.foreground & 7]);
        }
    }
    if (cell.background != sgr_background_) {
        sgr_background_ = cell.background;
        if (options_.true_colour) {
            append_rgb(sgr += part(), "48;2;", cell.background);
        } else {
            sgr += part();
            // The background has only eight ANSI codes, so bit 3 of the index is dropped.
            append_number(sgr, 40 + kAnsiOfPc[cell.background & 7]);
        }
    }
    if (!sgr.empty()) out += sgr + 'm';
    put_glyph(out, cell.glyph);
}

void TerminalPainter::put_glyph(std::string& out, uint8_t glyph) const {
    if (is_blank(glyph)) {
        out += ' ';
    } else if (options_.utf8) {
        append_utf8(out, cp437_to_unicode(glyph));
    } else {
        out += cp437_ascii_standin(glyph);
    }
}

// Terminal positions are 1-based, so row 0, column 0 becomes "\x1b[1;1H".
std::string TerminalPainter::cursor_to(int row, int column) const {
    return "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

}  // namespace quendrel
