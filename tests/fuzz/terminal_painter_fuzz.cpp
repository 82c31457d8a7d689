// libFuzzer target for the terminal painter: a run of page changes (cells,
// colours, palette, cursor, blink phase, message boxes, page and terminal
// sizes, repaints) painted and read back through libvterm, in UTF-8 or ASCII
// and in 16 or true colours. After every paint the terminal must show the
// page (the rows of the view, with their colours and the cursor), and the
// bytes must hold no control byte outside the painter's own sequences.
#include <fuzzer/FuzzedDataProvider.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "runtime/terminal/cp437_unicode.h"
#include "runtime/terminal/terminal_painter.h"

namespace {

using namespace quendrel;

// ANSI colour numbers of the PC's first eight colours.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Prints the message and up to the first 400 bytes in hex, then aborts, so libFuzzer stops on the
// input that caused it.
[[noreturn]] void fail(const std::string& what, const std::string& bytes = {}) {
    std::fprintf(stderr, "terminal painter: %s\n", what.c_str());
    if (!bytes.empty()) {
        std::fprintf(stderr, "bytes:");
        for (unsigned char b : bytes.substr(0, 400)) std::fprintf(stderr, " %02X", b);
        std::fprintf(stderr, "\n");
    }
    std::abort();
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The sequences the painter writes, and nothing else: modes 25, 1049 and 7
// set or reset, a cursor position with row and column, erase display 2, and
// SGR with numbers. Returns the index after the sequence at `i`.
size_t own_sequence(const std::string& bytes, size_t i) {
    // Called only where bytes[i] is ESC, and every accepted sequence is a CSI, so an ESC last in
    // the output or followed by anything but '[' fails.
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') fail("ESC without [", bytes);
    size_t k = i + 2;
    // A '?' straight after '[' marks a private mode; only that one position is checked for it.
    const bool is_private = k < bytes.size() && bytes[k] == '?';
    if (is_private) ++k;
    // The list starts with one empty parameter and each ';' opens another, so "12;5" gives
    // {"12","5"} and a bare "ESC[m" gives one empty parameter.
    std::vector<std::string> params(1);
    for (; k < bytes.size() && (is_digit(bytes[k]) || bytes[k] == ';'); ++k) {
        if (bytes[k] == ';')
            params.emplace_back();
        else
            params.back() += bytes[k];
    }
    // Each paint must end on a final byte, because the output is checked on its own; a sequence
    // running to the end of the bytes fails.
    if (k >= bytes.size()) fail("a sequence cut off", bytes);
    const char final = bytes[k];
    // Every parameter must be one to three digits, so an empty one, as in "ESC[m" or "ESC[;5H", is
    // refused.
    auto all_numbers = [&] {
        return std::all_of(params.begin(), params.end(),
                           [](const std::string& p) { return !p.empty() && p.size() <= 3; });
    };
    bool known;
    if (is_private) {
        known = (final == 'h' || final == 'l') && params.size() == 1 &&
                (params[0] == "25" || params[0] == "1049" || params[0] == "7");
    } else if (final == 'H') {
        // Both row and column must be given, and neither may be "0", since the positions the
        // painter sends are one-based.
        known = params.size() == 2 && all_numbers() && params[0] != "0" && params[1] != "0";
    } else if (final == 'J') {
        known = params.size() == 1 && params[0] == "2";
    } else if (final == 'm') {
        known = all_numbers();
    } else {
        known = false;
    }
    // The quoted part runs from '[' through the final byte.
    if (!known) fail("a sequence the painter does not send: " + bytes.substr(i + 1, k - i), bytes);
    return k + 1;
}

// Text is printable ASCII, or in UTF-8 mode well-formed UTF-8 without C1
// (U+0080-U+009F) or surrogates; ESC only starts the painter's sequences.
void check_bytes(const std::string& bytes, bool utf8) {
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t b = uint8_t(bytes[i]);
        // own_sequence fails on anything it does not know, so on return the loop simply resumes
        // after the final byte.
        if (b == 0x1B) {
            i = own_sequence(bytes, i);
        } else if (b < 0x20 || b == 0x7F) {
            fail("control byte " + std::to_string(b) + " in the text", bytes);
        } else if (b < 0x80) {
            ++i;
        } else {
            if (!utf8) fail("a byte past ASCII in ASCII mode", bytes);
            // n counts the continuation bytes from the lead: C2 to DF one, E0 to EF two, F0 to F4
            // three; C0, C1, F5 to FF and stray continuation bytes give zero.
            const size_t n = b >= 0xC2 && b <= 0xDF   ? 1
                             : b >= 0xE0 && b <= 0xEF ? 2
                             : b >= 0xF0 && b <= 0xF4 ? 3
                                                      : 0;
            if (n == 0) fail("bad UTF-8 lead", bytes);
            // 0x3F >> n keeps the lead's payload bits: 0x1F, 0x0F or 0x07. For E2 82 AC: 0x2, then
            // 0x82, then 0x20AC.
            char32_t ch = b & (0x3F >> n);
            for (size_t k = 1; k <= n; ++k) {
                // A sequence cut short at the end of the bytes fails here as well as a wrong
                // continuation byte.
                if (i + k >= bytes.size() || (uint8_t(bytes[i + k]) & 0xC0) != 0x80)
                    fail("bad UTF-8 continuation", bytes);
                ch = ch << 6 | (uint8_t(bytes[i + k]) & 0x3F);
            }
            // The smallest code point each length may carry; E0 80 80 decodes to 0, below 0x800,
            // and is refused as overlong.
            const char32_t least = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
            if (ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
                fail("overlong or invalid UTF-8", bytes);
            // Only two-byte forms C2 80 to C2 9F can reach this range.
            if (ch <= 0x9F) fail("a C1 control in the text", bytes);
            i += n + 1;
        }
    }
}

// Wraps one libvterm terminal with its screen layer; the cursor's visibility is kept here because
// it comes only through the settermprop callback, starting as shown.
struct Terminal {
    VTerm* vt;
    VTermScreen* screen;
    bool cursor_visible = true;
    int columns, rows;

    static int settermprop(VTermProp prop, VTermValue* value, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE)
            static_cast<Terminal*>(user)->cursor_visible = value->boolean;
        return 1;
    }

    Terminal(int c, int r, bool utf8) : columns(c), rows(r) {
        // libvterm takes rows before columns, here and in vterm_set_size.
        vt = vterm_new(rows, columns);
        vterm_set_utf8(vt, utf8 ? 1 : 0);
        screen = vterm_obtain_screen(vt);
        // The table is static because libvterm keeps a pointer to it; one table serves every
        // Terminal, since each call finds its object through `user`.
        static VTermScreenCallbacks callbacks{};
        callbacks.settermprop = &Terminal::settermprop;
        vterm_screen_set_callbacks(screen, &callbacks, this);
        // With the alternate screen enabled, the painter's mode 1049 switches screens and the
        // reads below see that screen.
        vterm_screen_enable_altscreen(screen, 1);
        // A hard reset gives a known start before the bytes of enter arrive.
        vterm_screen_reset(screen, 1);
    }
    ~Terminal() { vterm_free(vt); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void resize(int c, int r) {
        columns = c;
        rows = r;
        vterm_set_size(vt, rows, columns);
    }
    void write(const std::string& bytes) {
        if (!bytes.empty()) vterm_input_write(vt, bytes.data(), bytes.size());
    }
    // Row and column are zero-based.
    VTermScreenCell cell(int r, int c) const {
        VTermScreenCell raw{};
        vterm_screen_get_cell(screen, VTermPos{r, c}, &raw);
        return raw;
    }
    VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
        return pos;
    }
};

// Each cell holds a code page 437 character in the low byte and a PC attribute in the high byte;
// 0x0720 is a space in light grey on black.
struct Page {
    int columns = 80, rows = 25;
    std::vector<uint16_t> cells = std::vector<uint16_t>(80 * 25, 0x0720);
    TerminalPicture picture;

    void resize(int c, int r) {
        columns = c;
        rows = r;
        // Resizing blanks the whole page; no old content is kept.
        cells.assign(size_t(c) * size_t(r), 0x0720);
    }
    // The size and cell pointer are set again on each call because resize may move the vector;
    // palette, cursor and blink phase live only in `picture` and carry over.
    const TerminalPicture& current() {
        picture.columns = columns;
        picture.rows = rows;
        picture.cells = cells.data();
        return picture;
    }
};

// In true colour the 24-bit RGB must match; otherwise the ANSI palette index must.
bool colour_is(const VTermColor& colour, bool true_colour, int ansi_index, uint32_t rgb) {
    if (true_colour)
        return VTERM_COLOR_IS_RGB(&colour) &&
               (uint32_t(colour.rgb.red) << 16 | uint32_t(colour.rgb.green) << 8 |
                colour.rgb.blue) == rgb;
    return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx == ansi_index;
}

// The terminal shows the page's view rows from view_top, blank beyond the
// page, and the cursor where the page has it (hidden under a box).
void check_screen(const Terminal& term, Page& page, const TerminalPainter& painter,
                  const TerminalOptions& options, bool box, const std::string& bytes) {
    const TerminalPicture& p = page.current();
    const int view_rows = std::min(term.rows, p.rows), top = painter.view_top();
    if (top < 0 || top + view_rows > p.rows) fail("a view outside the page");
    // The terminal may be at most one row shorter than the page, the same limit paint's `fits`
    // applies before calling this.
    if (view_rows < p.rows - 1) fail("more than one row hidden");
    auto where = [](int r, int c) {
        return " at row " + std::to_string(r) + " column " + std::to_string(c);
    };
    for (int r = 0; r < term.rows; ++r) {
        for (int c = 0; c < term.columns; ++c) {
            const VTermScreenCell shown = term.cell(r, c);
            // An empty cell reads as character 0 and counts as a space.
            const char32_t ch = shown.chars[0] ? char32_t(shown.chars[0]) : U' ';
            // Every cell must be one column wide, or the rest of the row would be shifted.
            if (shown.width != 1)
                fail("a cell of width " + std::to_string(shown.width) + where(r, c), bytes);
            // Rows past the view and columns past the page must stay blank, box or not.
            if (r >= view_rows || c >= p.columns) {
                if (ch != U' ') fail("text outside the page" + where(r, c), bytes);
                continue;
            }
            if (box) continue;  // the box covers part of the page
            const uint16_t cell = p.cells[size_t(r + top) * size_t(p.columns) + size_t(c)];
            const uint8_t code = uint8_t(cell), attribute = uint8_t(cell >> 8);
            // Attribute bit 7 with the blink phase off hides the glyph, and codes 0, 32 and 255
            // always show as a space; 0x8F41 with blink_phase false shows a space.
            const bool blank =
                ((attribute & 0x80) && !p.blink_phase) || code == 0 || code == ' ' || code == 255;
            const char32_t glyph = blank          ? U' '
                                   : options.utf8 ? cp437_to_unicode(code)
                                                  : char32_t(cp437_ascii_standin(code)[0]);
            if (ch != glyph || shown.chars[1] != 0)
                fail("character " + std::to_string(ch) + " for " + std::to_string(code) +
                         where(r, c),
                     bytes);
            // The foreground is the low nibble, the background only bits 4 to 6, since bit 7 is
            // blink; attribute 0x9E gives foreground 14 and background 1.
            const int fg = attribute & 15, bg = attribute >> 4 & 7;
            // The mask drops the top byte that a fuzzed palette entry may carry.
            if (!colour_is(shown.bg, options.true_colour, kAnsiOfPc[bg],
                           p.palette[size_t(bg)] & 0xFFFFFF))
                fail("background" + where(r, c), bytes);
            // A blank cell shows no foreground, so it goes unchecked. Colours 8 to 15 map to ANSI
            // 8 and up: foreground 14 gives 8 + kAnsiOfPc[6], which is 11.
            if (!blank &&
                !colour_is(shown.fg, options.true_colour, (fg < 8 ? 0 : 8) + kAnsiOfPc[fg & 7],
                           p.palette[size_t(fg)] & 0xFFFFFF))
                fail("foreground" + where(r, c), bytes);
        }
    }
    const int cursor_row = p.cursor_row - top;
    // The cursor must show exactly when it is visible, no box is up, and it lies inside both the
    // page and the view; the fuzzer sets row and column to -1 or one past the end.
    const bool cursor_shown = p.cursor_visible && !box && p.cursor_row >= 0 &&
                              p.cursor_row < p.rows && cursor_row >= 0 && cursor_row < view_rows &&
                              p.cursor_column >= 0 && p.cursor_column < p.columns;
    if (term.cursor_visible != cursor_shown) fail("cursor visibility", bytes);
    if (cursor_shown) {
        const VTermPos at = term.cursor();
        if (at.row != cursor_row || at.col != p.cursor_column) fail("cursor position", bytes);
    }
}

// Up to 120 bytes of any content, for box captions, text and buttons.
std::string fuzz_text(FuzzedDataProvider& data) { return data.ConsumeRandomLengthString(120); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    TerminalOptions options;
    options.utf8 = data.ConsumeBool();
    options.true_colour = data.ConsumeBool();
    TerminalPainter painter(options);
    Page page;
    // The page is 1 to 82 columns by 1 to 52 rows.
    page.resize(data.ConsumeIntegralInRange(1, 82), data.ConsumeIntegralInRange(1, 52));
    // The standard colours; a step may change one (the input stays short).
    page.picture.palette = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                            0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                            0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    // A terminal the page's size, one row short, larger, or any size.
    auto terminal_size = [&](int& columns, int& rows) {
        switch (data.ConsumeIntegralInRange(0, 3)) {
            case 0: columns = page.columns, rows = page.rows; break;
            // The max keeps at least one row when the page has only one.
            case 1: columns = page.columns, rows = std::max(1, page.rows - 1); break;
            case 2:
                columns = page.columns + data.ConsumeIntegralInRange(0, 8);
                rows = page.rows + data.ConsumeIntegralInRange(0, 5);
                break;
            default:
                columns = data.ConsumeIntegralInRange(1, 90);
                rows = data.ConsumeIntegralInRange(1, 55);
        }
    };
    int columns, rows;
    terminal_size(columns, rows);
    Terminal term(columns, rows, options.utf8);
    painter.resize(columns, rows);
    // The bytes of enter are checked and written before any paint.
    std::string out = painter.enter();
    check_bytes(out, options.utf8);
    term.write(out);
    bool box = false;

    auto paint = [&](bool whole) {
        const TerminalPicture& p = page.current();
        out = whole ? painter.full_repaint(p) : painter.paint(p);
        check_bytes(out, options.utf8);
        term.write(out);
        // Smaller terminals have only their bytes checked, not the screen.
        const bool fits = term.columns >= p.columns && term.rows >= std::max(1, p.rows - 1);
        if (fits) check_screen(term, page, painter, options, box, out);
        // Nothing changed, nothing to send.
        const std::string again = painter.paint(page.current());
        if (!again.empty()) fail("a second paint of the same page sends bytes", again);
    };

    int steps = 0;
    while (data.remaining_bytes() > 0 && steps++ < 200) {
        // Taken before the step; the page is at least 1x1, so count - 1 never wraps.
        const size_t count = page.cells.size();
        switch (data.ConsumeIntegralInRange(0, 12)) {
            case 0:
            case 1: {  // a few cells
                const int n = data.ConsumeIntegralInRange(1, 8);
                for (int k = 0; k < n; ++k)
                    page.cells[data.ConsumeIntegralInRange<size_t>(0, count - 1)] =
                        data.ConsumeIntegral<uint16_t>();
                break;
            }
            case 2: {  // a run of one cell, as a print or a clear makes
                const size_t from = data.ConsumeIntegralInRange<size_t>(0, count - 1);
                // The length runs at most to the end of the page, so the fill stays in bounds.
                const size_t length = data.ConsumeIntegralInRange<size_t>(1, count - from);
                std::fill_n(page.cells.begin() + ptrdiff_t(from), length,
                            data.ConsumeIntegral<uint16_t>());
                break;
            }
            case 3: {  // a scroll: every row moves up one, a blank row comes in
                const size_t width = size_t(page.columns);
                // Rows shift up by one width; with a one-row page nothing is copied and the fill
                // replaces that row. The new row is spaces with a fuzzed attribute.
                std::copy(page.cells.begin() + ptrdiff_t(width), page.cells.end(),
                          page.cells.begin());
                std::fill(page.cells.end() - ptrdiff_t(width), page.cells.end(),
                          uint16_t(data.ConsumeIntegral<uint8_t>() << 8 | ' '));
                break;
            }
            case 4:
                // Any 32-bit value, high byte included.
                page.picture.palette[data.ConsumeIntegralInRange<size_t>(0, 15)] =
                    data.ConsumeIntegral<uint32_t>();
                break;
            case 5:
                page.picture.cursor_visible = data.ConsumeBool();
                page.picture.cursor_row = data.ConsumeIntegralInRange(-1, page.rows);
                page.picture.cursor_column = data.ConsumeIntegralInRange(-1, page.columns);
                break;
            case 6: page.picture.blink_phase = !page.picture.blink_phase; break;
            case 7:
                if (data.ConsumeBool()) {
                    TerminalBox b;
                    b.caption = fuzz_text(data);
                    b.text = fuzz_text(data);
                    const int buttons = data.ConsumeIntegralInRange(0, 3);
                    for (int k = 0; k < buttons; ++k) b.buttons.push_back(fuzz_text(data));
                    // The selection may be -1 or past the number of buttons.
                    b.selected = data.ConsumeIntegralInRange(-1, 3);
                    painter.set_box(b);
                    // Mirrors the painter's box so check_screen skips the covered cell contents.
                    box = true;
                } else {
                    painter.set_box(std::nullopt);
                    box = false;
                }
                break;
            case 8:
                // Painter and terminal take the new size together, then a paint follows at once so
                // the new size is checked.
                terminal_size(columns, rows);
                painter.resize(columns, rows);
                term.resize(columns, rows);
                paint(false);
                break;
            case 9:
                // Only the page changes; the next paint must cope with the new size, and the
                // cursor may now lie outside the page.
                page.resize(data.ConsumeIntegralInRange(1, 82), data.ConsumeIntegralInRange(1, 52));
                break;
            case 10: paint(true); break;
            default: paint(false); break;
        }
    }
    // A last paint so the final steps are checked too.
    paint(false);
    // leave is static; its bytes are checked but not written to the terminal.
    check_bytes(TerminalPainter::leave(), options.utf8);
    return 0;
}
