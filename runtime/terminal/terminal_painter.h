// The bytes that bring a terminal from what it shows to a new picture of the
// text page: only the cells that changed, the cursor, and a message box drawn
// over the page. The painter remembers what it has written, so every byte it
// returns must reach the terminal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quendrel {

struct TerminalPicture {
    int columns = 80, rows = 25;
    const uint16_t* cells = nullptr;     // rows * columns, attribute * 256 + character
    std::array<uint32_t, 16> palette{};  // 0x00RRGGBB of attribute colours 0-15
    bool cursor_visible = false;
    int cursor_row = 0, cursor_column = 0;  // 0-based
    bool blink_phase = true;                // true: blinking cells show their text
};

struct TerminalOptions {
    bool utf8 = true;          // false: plain ASCII stand-ins for the glyphs
    bool true_colour = false;  // false: the 16 ANSI colours
};

// Texts are UTF-8; characters code page 437 lacks are shown as '?'.
struct TerminalBox {
    std::string caption, text;
    std::vector<std::string> buttons;
    int selected = 0;
};

class TerminalPainter {
public:
    // {min_columns} {min_rows} {columns} {rows} are replaced by the sizes.
    static constexpr const char* kDefaultTooSmallText =
        "This program needs a terminal of at least {min_columns} x {min_rows} characters "
        "(now {columns} x {rows}).";

    explicit TerminalPainter(TerminalOptions options = {},
                             std::string too_small_text = kDefaultTooSmallText);

    // Alternate screen, no autowrap, cursor hidden, screen cleared.
    std::string enter();
    // Back to the normal screen with the cursor shown.
    static std::string leave();

    // The terminal's size. A new size makes the next paint clear and draw whole.
    void resize(int term_columns, int term_rows);

    // A box drawn centred over the page from the next paint on; nullopt
    // removes it and the page shows again.
    void set_box(std::optional<TerminalBox> box);

    // Bytes that change the terminal from the last paint to this picture;
    // empty when nothing changed. A terminal at least as big as the page
    // shows it at the top left; one row short, a view of all rows but one
    // (see view_top); smaller still, only a notice, centred, made of the
    // text given to the constructor (a box waits until the page shows).
    std::string paint(const TerminalPicture& picture);

    // Clears and draws everything, for a terminal whose content is unknown
    // (after a resize, a stop and continue, or a clear by someone else).
    std::string full_repaint(const TerminalPicture& picture);

    // First page row shown. On a terminal one row shorter than the page:
    // - a visible cursor on the top or bottom row keeps that row on screen;
    // - otherwise, when the top or the bottom row alone changed since the
    //   last paint, the view moves to show it;
    // - when both changed, the view hides the one that is now blank, or else
    //   the top row, since printing scrolls up from the bottom (first paint
    //   included);
    // - when neither changed, the view stays.
    int view_top() const { return view_top_; }

    const TerminalOptions& options() const { return options_; }

private:
    // A cell as the terminal shows it. Colours are attribute colour indexes,
    // or 0xRRGGBB in true-colour mode; blanks take any foreground.
    struct Cell {
        uint8_t glyph = ' ';
        uint32_t foreground = 0, background = 0;
        bool operator==(const Cell&) const = default;
    };
    enum class Screen { kUnknown, kCleared, kNotice, kPage };

    bool fits(int columns, int rows) const;
    std::string draw_notice(int columns, int rows);
    int choose_view(const TerminalPicture& picture) const;
    void compose(const TerminalPicture& picture, std::vector<Cell>& desired) const;
    void compose_box(std::vector<Cell>& desired, int columns, int rows) const;
    void write_changes(std::string& out, int columns);
    void place_cursor(std::string& out, const TerminalPicture& picture);
    Cell resolved(uint8_t glyph, int foreground, int background,
                  const std::array<uint32_t, 16>& palette) const;
    void put_cell(std::string& out, const Cell& cell);
    void put_glyph(std::string& out, uint8_t glyph) const;
    std::string cursor_to(int row, int column) const;

    TerminalOptions options_;
    std::string too_small_text_;
    std::optional<TerminalBox> box_;
    int term_columns_ = 80, term_rows_ = 25;
    int page_columns_ = 0, page_rows_ = 0;
    int view_top_ = 0, view_rows_ = 0;
    Screen screen_ = Screen::kUnknown;
    std::vector<Cell> shown_;           // view_rows_ * page_columns_, as on the terminal
    std::vector<uint16_t> last_cells_;  // the page of the last paint, for the view choice
    std::vector<Cell> desired_;         // kept to save an allocation a paint
    // The terminal's colours, cursor position and cursor visibility as the
    // painter left them; an impossible colour or -1 when not known.
    uint32_t sgr_foreground_, sgr_background_;
    int cursor_row_ = -1, cursor_column_ = -1;
    int cursor_shown_ = -1;
};

}  // namespace quendrel
