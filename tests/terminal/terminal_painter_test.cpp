/*
 * Checks the terminal painter, which turns a page of PC text cells (character in the low byte,
 * attribute in the high byte) with cursor, blink phase, palette and an optional message box into
 * escape output. Each test writes that output into a VtScreen emulator and compares what it shows
 * against the page, cell by cell. The tests cover repeat paints writing only what changed, a
 * terminal one row short choosing between the page's two edge rows, a notice for a too-small
 * terminal, and the ASCII-only and true-colour options.
 */
#include "runtime/terminal/terminal_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/console/screen_image.h"
#include "runtime/console/cp437_unicode.h"
#include "vt_screen.h"

namespace quendrel {
namespace {

// SGR numbers of the PC colours 0-15 as foreground, 0-7 as background.
constexpr int kForegroundSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
constexpr int kBackgroundSgr[8] = {40, 44, 42, 46, 41, 45, 43, 47};

constexpr std::array<uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Minimal UTF-8 decoder for test expectations that assumes valid input. The lead byte gives the
// number n of continuation bytes: below 0x80 none, below 0xE0 one, below 0xF0 two, else three; its
// payload bits are kept and each continuation byte shifts in six more.
std::u32string u32(std::string_view utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t b = uint8_t(utf8[i]);
        const size_t n = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t ch = n == 0 ? b : n == 1 ? b & 0x1F : n == 2 ? b & 0x0F : b & 0x07;
        for (size_t k = 1; k <= n; ++k) ch = ch << 6 | (uint8_t(utf8[i + k]) & 0x3F);
        out += ch;
        i += n + 1;
    }
    return out;
}

class TerminalPainterTest : public ::testing::Test {
protected:
    TerminalOptions options;
    // The painter remembers what it last wrote, which is why a repeat paint can write nothing and
    // why garbling vt behind its back goes unnoticed.
    TerminalPainter painter;
    VtScreen vt{80, 25};
    // Starts as blanks in attribute 0x07; tests write text or random values into it.
    std::vector<uint16_t> cells = std::vector<uint16_t>(80 * 25, text_cell(' ', 0x07));
    TerminalPicture picture;

    TerminalPainterTest() { picture.palette = kPalette; }

    // Options go to the painter's constructor, so changing them means building a new painter, and
    // the old one's state goes with it.
    void use(TerminalOptions new_options) {
        options = new_options;
        painter = TerminalPainter(options);
    }

    void resize(int columns, int rows) {
        painter.resize(columns, rows);
        vt.resize(columns, rows);
    }

    void put_text(int row, int column, std::string_view text, uint8_t attribute = 0x07) {
        for (char ch : text)
            cells[size_t(row * picture.columns + column++)] = text_cell(uint8_t(ch), attribute);
    }

    void randomise(std::mt19937& random) {
        for (uint16_t& cell : cells) cell = uint16_t(random());
    }

    // Every paint's output goes into vt, so vt always holds the terminal as the painter's bytes
    // left it.
    std::string paint() {
        picture.cells = cells.data();
        const std::string out = painter.paint(picture);
        vt.write(out);
        return out;
    }

    std::string full_repaint() {
        picture.cells = cells.data();
        const std::string out = painter.full_repaint(picture);
        vt.write(out);
        return out;
    }

    // The first few cells where the terminal does not show the page from
    // view_top on; empty when it does.
    std::string mismatches(int view_top = 0) const {
        std::string report;
        int count = 0;
        // A terminal shorter than the page shows only its own rows, starting at view_top.
        const int view_rows = std::min(vt.rows, picture.rows);
        for (int r = 0; r < view_rows; ++r) {
            for (int c = 0; c < picture.columns; ++c) {
                const uint16_t cell = cells[size_t((r + view_top) * picture.columns + c)];
                const uint8_t ch = uint8_t(cell), attribute = uint8_t(cell >> 8);
                // A cell shows as a space when it blinks in the off phase or holds 0, a space or
                // 255; such cells have no visible foreground, so only their background is
                // compared.
                const bool blank = ((attribute & 0x80) && !picture.blink_phase) || ch == 0 ||
                                   ch == ' ' || ch == 255;
                const char32_t glyph = blank          ? U' '
                                       : options.utf8 ? cp437_to_unicode(ch)
                                                      : char32_t(cp437_ascii_standin(ch)[0]);
                // Bits 0-3 are the foreground and bits 4-6 the background; for example 0x1E gives
                // foreground 14 and background 1, which indexed mode expects as SGR 93 on 44.
                const int fg = attribute & 15, bg = attribute >> 4 & 7;
                const uint32_t foreground = options.true_colour ? kVtRgb | picture.palette[fg]
                                                                : kVtIndexed | kForegroundSgr[fg];
                const uint32_t background = options.true_colour ? kVtRgb | picture.palette[bg]
                                                                : kVtIndexed | kBackgroundSgr[bg];
                const VtCell& shown = vt.at(r, c);
                if (shown.ch != glyph || shown.background != background ||
                    (!blank && shown.foreground != foreground)) {
                    if (count++ < 5)
                        report += "row " + std::to_string(r) + " column " + std::to_string(c) +
                                  " shows " + std::to_string(shown.ch) + "/" +
                                  std::to_string(shown.foreground) + "/" +
                                  std::to_string(shown.background) + " for " +
                                  std::to_string(cell) + "; ";
                }
            }
        }
        return report;
    }
};

TEST_F(TerminalPainterTest, EnterAndLeaveSwitchScreensAndCursor) {
    // leave is static, needing no painter state to undo what enter set.
    vt.write(painter.enter());
    EXPECT_TRUE(vt.alternate);
    EXPECT_FALSE(vt.cursor_visible);
    EXPECT_FALSE(vt.autowrap);
    vt.write(TerminalPainter::leave());
    EXPECT_FALSE(vt.alternate);
    EXPECT_TRUE(vt.cursor_visible);
    EXPECT_TRUE(vt.autowrap);
}

TEST_F(TerminalPainterTest, ThePageIsDrawnWholeAtTheTopLeft) {
    std::mt19937 random(7);
    randomise(random);
    const struct {
        int columns, rows;
        bool utf8, true_colour;
    } cases[] = {{80, 25, true, false},
                 {80, 25, true, true},
                 {80, 25, false, false},
                 {132, 43, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        use({c.utf8, c.true_colour});
        vt = VtScreen(c.columns, c.rows);
        // Junk in red on green written first shows that the first paint does not rely on the
        // terminal's earlier colours or contents.
        vt.write("\x1b[31;42mjunk");
        painter.resize(c.columns, c.rows);
        const std::string out = paint();
        EXPECT_EQ(mismatches(), "");
        // Without UTF-8 every byte of output, escapes included, stays below 0x80.
        if (!c.utf8) {
            EXPECT_TRUE(
                std::all_of(out.begin(), out.end(), [](char b) { return uint8_t(b) < 0x80; }));
        }
        // Beyond the page the terminal is cleared to its own colours.
        for (int r = 0; r < c.rows; ++r)
            for (int col = r < 25 ? 80 : 0; col < c.columns; ++col)
                ASSERT_EQ(vt.at(r, col).ch, U' ') << r << "," << col;
        // Past the page's 80 columns, the bottom-right cell keeps the terminal's default
        // background rather than a page colour.
        if (c.columns > 80) {
            EXPECT_EQ(vt.at(c.rows - 1, c.columns - 1).background, kVtDefault);
        }
    }
}

TEST_F(TerminalPainterTest, AnUnchangedPageWritesNothing) {
    std::mt19937 random(8);
    randomise(random);
    picture.cursor_visible = true;
    picture.cursor_row = 24, picture.cursor_column = 10;
    // Random cells include blink bits, so flipping the phase changes cells and the first paint in
    // each phase writes something; the repeat paints then write nothing, cursor included.
    for (bool phase : {true, false}) {
        picture.blink_phase = phase;
        EXPECT_NE(paint(), "");
        EXPECT_EQ(paint(), "");
        EXPECT_EQ(paint(), "");
        EXPECT_EQ(mismatches(), "");
    }
}

TEST_F(TerminalPainterTest, SmallChangesWriteFewBytes) {
    // The cursor sits at row 24, column 2 throughout; each case checks it is put back there after
    // the changed cells are written.
    put_text(24, 0, "> _", 0x0E);
    picture.cursor_visible = true;
    picture.cursor_row = 24, picture.cursor_column = 2;
    paint();
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> changed;
        size_t at_most;
    } cases[] = {
        {"one cell", {{10, 40}}, 22},
        {"two cells on one row, close", {{5, 10}, {5, 13}}, 19},  // no second jump
        {"the last column", {{7, 79}}, 16},
        {"the bottom right corner", {{24, 79}}, 16},
        {"two rows", {{0, 0}, {20, 70}}, 24},
    };
    // The byte limits bound the cost of moving to a cell and writing it; each case's cells are put
    // back and repainted so that cases do not add up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto [r, col] : c.changed) cells[size_t(r * 80 + col)] = text_cell('#', 0x07);
        const std::string out = paint();
        EXPECT_LE(out.size(), c.at_most) << testing::PrintToString(out);
        EXPECT_EQ(mismatches(), "");
        EXPECT_TRUE(vt.cursor_visible);
        EXPECT_EQ(vt.row, 24);
        EXPECT_EQ(vt.column, 2);
        for (auto [r, col] : c.changed) cells[size_t(r * 80 + col)] = text_cell(' ', 0x07);
        paint();
    }
}

TEST_F(TerminalPainterTest, CursorChangesWriteOnlyTheCursor) {
    put_text(3, 0, "Where now?");
    paint();
    const struct {
        bool visible;
        int row, column;
        const char* bytes;
    } steps[] = {
        {true, 3, 11, "\x1b[4;12H\x1b[?25h"},
        {true, 3, 11, ""},
        {true, 4, 0, "\x1b[5;1H"},
        {true, 24, 79, "\x1b[25;80H"},
        {false, 24, 79, "\x1b[?25l"},
        {false, 2, 5, ""},
        {true, 2, 5, "\x1b[3;6H\x1b[?25h"},
        {true, 30, 5, "\x1b[?25l"},  // off the page
    };
    // A cursor at row 3, column 11 is sent as ESC [4;12H, since terminal rows and columns count
    // from 1. Moving a hidden cursor writes nothing, and a row past the page hides the cursor.
    for (const auto& s : steps) {
        picture.cursor_visible = s.visible;
        picture.cursor_row = s.row, picture.cursor_column = s.column;
        EXPECT_EQ(paint(), s.bytes) << s.row << "," << s.column;
        if (s.visible && s.row < 25) {
            EXPECT_EQ(vt.row, s.row);
            EXPECT_EQ(vt.column, s.column);
        }
    }
    EXPECT_EQ(mismatches(), "");
}

TEST_F(TerminalPainterTest, BlinkingCellsFollowThePhase) {
    // Same colours, one row blinking: in the off phase its cells show spaces but keep their
    // background, SGR 44 from background 1.
    put_text(5, 10, "BLINK", 0x80 | 0x1E);
    put_text(6, 10, "steady", 0x1E);
    paint();
    for (bool phase : {true, false, true, false}) {
        picture.blink_phase = phase;
        const std::string out = paint();
        EXPECT_EQ(mismatches(), "");
        EXPECT_EQ(vt.text(5, 10, 5), phase ? U"BLINK" : U"     ");
        EXPECT_EQ(vt.at(5, 12).background, kVtIndexed | 44);  // blue behind, text or not
        EXPECT_EQ(vt.text(6, 10, 6), U"steady");
        // The steady row never reappears in the output, so phase changes rewrite only the blinking
        // cells.
        EXPECT_EQ(out.find("steady"), std::string::npos);
    }
    EXPECT_EQ(paint(), "");
}

TEST_F(TerminalPainterTest, SixteenColoursMapToAnsiNumbers) {
    // Only attributes 0-127 are laid out because bit 7 is blink; they fill row 0 and the first 48
    // cells of row 1.
    for (int attribute = 0; attribute < 128; ++attribute)
        cells[size_t(attribute)] = text_cell('X', uint8_t(attribute));
    paint();
    for (int attribute = 0; attribute < 128; ++attribute) {
        const VtCell& shown = vt.at(attribute / 80, attribute % 80);
        EXPECT_EQ(shown.foreground, kVtIndexed | kForegroundSgr[attribute & 15]) << attribute;
        EXPECT_EQ(shown.background, kVtIndexed | kBackgroundSgr[attribute >> 4]) << attribute;
    }
}

TEST_F(TerminalPainterTest, TrueColourFollowsThePalette) {
    use({true, true});
    for (int attribute = 0; attribute < 128; ++attribute)
        cells[size_t(attribute)] = text_cell('X', uint8_t(attribute));
    // Sixteen distinct palette values, so each cell's colours show which entries it used.
    for (int i = 0; i < 16; ++i)
        picture.palette[size_t(i)] = 0x010203u * uint32_t(i + 1) + 0x400000;
    paint();
    EXPECT_EQ(mismatches(), "");
    // Cell 0x4C holds attribute 0x4C: foreground 12, background 4.
    EXPECT_EQ(vt.at(0, 0x4C).foreground, kVtRgb | picture.palette[12]);
    EXPECT_EQ(vt.at(0, 0x4C).background, kVtRgb | picture.palette[4]);
    // A palette change repaints the cells in that colour, and only those.
    picture.palette[12] = 0x123456;
    const std::string out = paint();
    EXPECT_EQ(mismatches(), "");
    EXPECT_EQ(vt.at(0, 0x4C).foreground, kVtRgb | 0x123456u);
    // Among attributes 0-127 foreground 12 occurs eight times (0x0C, 0x1C, ..., 0x7C) and
    // background 12 never, so the limit allows 60 bytes for each of those eight cells.
    EXPECT_LE(out.size(), 8u * 60);
}

// The page has 25 rows, the terminal 24.
class ShortTerminalTest : public TerminalPainterTest {
protected:
    // Rows labelled 1 to 25 make every page row distinct, so a wrong view_top shows up as
    // mismatches.
    ShortTerminalTest() {
        resize(80, 24);
        for (int r = 0; r < 25; ++r) put_text(r, 0, "row " + std::to_string(r + 1));
    }

    void expect_view(int top) {
        EXPECT_EQ(painter.view_top(), top);
        EXPECT_EQ(mismatches(top), "");
    }
};

TEST_F(ShortTerminalTest, TheViewFollowsTheCursor) {
    picture.cursor_visible = true;
    const struct {
        int cursor_row, view_top;
    } steps[] = {{24, 1}, {12, 1}, {0, 0}, {12, 0}, {24, 1}, {1, 1}, {0, 0}};
    // A visible cursor picks the view: the bottom row needs top 1, row 0 needs top 0, and a row
    // both views contain keeps the current one, as the 1 after 24 shows.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.cursor_row);
        picture.cursor_row = s.cursor_row;
        paint();
        expect_view(s.view_top);
        EXPECT_EQ(vt.row, s.cursor_row - s.view_top);
        EXPECT_TRUE(vt.cursor_visible);
    }
}

TEST_F(ShortTerminalTest, OtherwiseTheViewShowsTheLatestChange) {
    struct Step {
        const char* name;
        bool change_top, change_bottom, cursor;
        int cursor_row, view_top;
    };
    const Step steps[] = {
        {"first paint, both rows new", false, false, false, 0, 1},
        {"nothing changed", false, false, false, 0, 1},
        {"the top row changed", true, false, false, 0, 0},
        {"the middle changed", false, false, false, 0, 0},
        {"the bottom row changed", false, true, false, 0, 1},
        {"both changed", true, true, false, 0, 1},
        {"the top row changed, cursor in the middle", true, false, true, 10, 0},
        {"the bottom row changed, cursor on the top row", false, true, true, 0, 0},
        {"the top row changed, cursor on the bottom row", true, false, true, 24, 1},
    };
    // The stamp makes each change new text; the middle row changes on every step, showing that a
    // change only in the middle leaves the view alone.
    int stamp = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.change_top) put_text(0, 20, "top " + std::to_string(++stamp));
        if (s.change_bottom) put_text(24, 20, "bottom " + std::to_string(++stamp));
        put_text(12, 20, "middle " + std::to_string(++stamp));
        picture.cursor_visible = s.cursor;
        picture.cursor_row = s.cursor_row;
        // With no visible cursor, the latest edge change picks the view, the bottom winning when
        // both change; a visible cursor on an edge row overrides that, while one at row 10, seen
        // by both views, does not.
        paint();
        expect_view(s.view_top);
    }
}

TEST_F(ShortTerminalTest, WhenBothEdgesChangeTheBlankOneIsHidden) {
    // The constructor's labels make both edge rows new and non-blank, so the first paint shows the
    // bottom.
    paint();
    expect_view(1);
    // Cleared, then text at the top: the bottom row is blank.
    std::fill(cells.begin(), cells.end(), text_cell(' ', 0x07));
    put_text(0, 0, "TALLOWBY EPISODE TEN");
    // Clearing changes the bottom row too, but it is now blank, so the top row with the new text
    // is shown.
    paint();
    expect_view(0);
    std::fill(cells.begin(), cells.end(), text_cell(' ', 0x07));
    put_text(24, 0, "> ");
    paint();
    // Now the top row is the blank one, so it is the one hidden.
    expect_view(1);
}

TEST_F(TerminalPainterTest, ATooSmallTerminalGetsANoticeThenThePage) {
    put_text(0, 0, "PAGE");
    paint();
    resize(60, 20);
    // At 60 x 20 the page is replaced by a notice giving the required and current sizes, and the
    // cursor is hidden; page changes then write nothing while the notice is up.
    paint();
    std::u32string screen;
    for (int r = 0; r < vt.rows; ++r) screen += vt.text(r) + U"\n";
    EXPECT_NE(screen.find(U"at least 80 x 24 characters"), std::u32string::npos);
    EXPECT_NE(screen.find(U"(now 60 x 20)"), std::u32string::npos);
    EXPECT_EQ(screen.find(U"PAGE"), std::u32string::npos);
    EXPECT_FALSE(vt.cursor_visible);
    put_text(1, 0, "more");
    EXPECT_EQ(paint(), "");
    resize(79, 30);
    // 79 x 30 has enough rows but too few columns, so the notice stays, now with the new size.
    paint();
    screen.clear();
    for (int r = 0; r < vt.rows; ++r) screen += vt.text(r);
    EXPECT_NE(screen.find(U"(now 79 x 30)"), std::u32string::npos);
    resize(80, 24);
    // At 80 x 24 the page returns, compared from the painter's chosen view row.
    paint();
    EXPECT_EQ(mismatches(painter.view_top()), "");
    resize(80, 25);
    paint();
    EXPECT_EQ(mismatches(), "");
}

TEST_F(TerminalPainterTest, TheNoticeTextIsTheCallersAndWraps) {
    // The caller's notice text has its placeholders filled with the minimum and current sizes.
    painter = TerminalPainter({},
                              "Quendrel needs a terminal of at least {min_columns} x {min_rows}; "
                              "this one is {columns} x {rows}.");
    const struct {
        int columns, rows;
        std::vector<std::u32string> lines;
    } cases[] = {
        {79, 24, {U"Quendrel needs a terminal of at least 80 x 24; this one is 79 x 24."}},
        {30, 10, {U"Quendrel needs a terminal of", U"at least 80 x 24; this one is", U"30 x 10."}},
    };
    for (const auto& c : cases) {
        resize(c.columns, c.rows);
        paint();
        // Lines are centred both ways: at 30 x 10 the three lines start at row (10 - 3) / 2 = 3,
        // and the 28-character first line at column (30 - 28) / 2 = 1.
        const int first = (c.rows - int(c.lines.size())) / 2;
        for (int r = 0; r < c.rows; ++r) {
            const int l = r - first;
            std::u32string expected(size_t(c.columns), U' ');
            if (l >= 0 && l < int(c.lines.size())) {
                const std::u32string& line = c.lines[size_t(l)];
                expected.replace(size_t(c.columns - int(line.size())) / 2, line.size(), line);
            }
            EXPECT_EQ(vt.text(r), expected) << c.columns << " columns, row " << r;
        }
    }
}

TEST_F(TerminalPainterTest, AFullRepaintMendsAGarbledTerminal) {
    std::mt19937 random(9);
    randomise(random);
    paint();
    // Writing straight into vt changes the screen without the painter knowing, so the next paint
    // still finds nothing changed.
    vt.write("\x1b[0m\x1b[2J\x1b[5;5Hjunk");
    EXPECT_EQ(paint(), "");
    // full_repaint writes the page out regardless, which puts every cell right again.
    full_repaint();
    EXPECT_EQ(mismatches(), "");
}

// The box's rows as text, and where its frame is.
struct BoxOnScreen {
    int top = -1, left = -1, bottom = -1, right = -1;
};

// top and left come from the first top-left corner in reading order, bottom and right from the
// last bottom-right one, so when both corners are the same character, as in plain ASCII, the
// result still spans the whole box.
BoxOnScreen find_box(const VtScreen& vt, char32_t top_left, char32_t bottom_right) {
    BoxOnScreen box;
    for (int r = 0; r < vt.rows; ++r)
        for (int c = 0; c < vt.columns; ++c) {
            if (vt.at(r, c).ch == top_left && box.top < 0) box.top = r, box.left = c;
            if (vt.at(r, c).ch == bottom_right) box.bottom = r, box.right = c;
        }
    return box;
}

TEST_F(TerminalPainterTest, AMessageBoxIsDrawnOverThePageAndRemoved) {
    std::mt19937 random(10);
    randomise(random);
    for (uint16_t& cell : cells) cell &= 0x7FFF;  // no ╔ or ╝ from blinking cells vanishing
    // Page cells holding either corner code become 'x', so find_box can only find the box's own
    // corners.
    for (uint16_t& cell : cells)
        if (uint8_t(cell) == 0xC9 || uint8_t(cell) == 0xBC) cell = uint16_t((cell & 0xFF00) | 'x');
    picture.cursor_visible = true;
    paint();
    const std::string text =
        "The captain will turn the plane round if you leave now. Do you really want to end the "
        "game "
        "and leave Quendrel?";
    painter.set_box(TerminalBox{"Quit", text, {"Yes", "No"}, 1});
    paint();
    EXPECT_FALSE(vt.cursor_visible);
    const BoxOnScreen box = find_box(vt, U'╔', U'╝');
    ASSERT_GE(box.top, 0);
    ASSERT_GT(box.bottom, box.top);
    const int width = box.right - box.left + 1;
    EXPECT_LE(width, 66);
    EXPECT_LE(std::abs(box.left - (80 - box.right - 1)), 1) << "centred across";
    EXPECT_LE(std::abs(box.top - (25 - box.bottom - 1)), 1) << "centred down";
    EXPECT_EQ(vt.at(box.top, box.right).ch, U'╗');
    EXPECT_EQ(vt.at(box.bottom, box.left).ch, U'╚');
    for (int r = box.top + 1; r < box.bottom; ++r) {
        EXPECT_EQ(vt.at(r, box.left).ch, U'║');
        EXPECT_EQ(vt.at(r, box.right).ch, U'║');
    }
    const std::u32string top = vt.text(box.top, box.left, width);
    EXPECT_NE(top.find(U"═ Quit ═"), std::u32string::npos);
    // The text, wrapped in whole words, comes back in order.
    std::u32string inside;
    // Rows between the top edge and the button row hold the text; trimming each and joining with
    // single spaces must give the text back exactly, so no word is split or lost.
    for (int r = box.top + 1; r < box.bottom - 1; ++r) {
        std::u32string line = vt.text(r, box.left + 1, width - 2);
        line.erase(0, line.find_first_not_of(U' '));
        line.erase(line.find_last_not_of(U' ') + 1);
        if (!line.empty()) inside += (inside.empty() ? U"" : U" ") + line;
    }
    EXPECT_EQ(inside, u32(text));
    const std::u32string buttons = vt.text(box.bottom - 1, box.left, width);
    const size_t yes = buttons.find(U"[ Yes ]  [ No ]");
    ASSERT_NE(yes, std::u32string::npos);
    // In "[ Yes ]  [ No ]" the Y sits 2 cells after the start and the N 11 after it.
    const VtCell yes_cell = vt.at(box.bottom - 1, box.left + int(yes) + 2);
    const VtCell no_cell = vt.at(box.bottom - 1, box.left + int(yes) + 11);
    EXPECT_EQ(no_cell.ch, U'N');
    EXPECT_NE(no_cell.background, yes_cell.background) << "the selected button stands out";
    EXPECT_EQ(yes_cell.background, vt.at(box.top + 1, box.left + 1).background);

    // Moving the selection rewrites the buttons only.
    painter.set_box(TerminalBox{"Quit", text, {"Yes", "No"}, 0});
    // Only the button row needs rewriting, so the output stays within 100 bytes, and Yes now takes
    // the selected background.
    const std::string out = paint();
    EXPECT_LE(out.size(), 100u);
    EXPECT_EQ(vt.at(box.bottom - 1, box.left + int(yes) + 2).background, no_cell.background);

    // Removing the box must restore the page beneath it and show the cursor again.
    painter.set_box(std::nullopt);
    paint();
    EXPECT_EQ(mismatches(), "");
    EXPECT_TRUE(vt.cursor_visible);
}

TEST_F(TerminalPainterTest, PlainAsciiTerminalsGetStandIns) {
    use({false, false});
    painter.set_box(TerminalBox{"Caf\xc3\xa9", "Fin", {"OK"}, 0});
    std::string out = paint();
    const BoxOnScreen box = find_box(vt, U'+', U'+');
    ASSERT_GE(box.top, 0);
    EXPECT_NE(vt.text(box.top).find(U"- Cafe -"), std::u32string::npos);
    EXPECT_EQ(vt.at(box.top + 1, box.left).ch, U'|');
    EXPECT_NE(vt.text(box.bottom - 1).find(U"[ OK ]"), std::u32string::npos);
    painter.set_box(std::nullopt);
    put_text(2, 2, "\xc9\xcd\xcd\xbb");
    put_text(3, 2, "\xba\x82\x9a\xba");
    put_text(4, 2, "\xc8\xcd\xcd\xbc");
    put_text(5, 2, "\xb0\xb1\xb2\xdb\x01\x18");
    // Box-drawing, shade and symbol cells from the page each come out as one ASCII character, and
    // the output of both paints stays below 0x80.
    out += paint();
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](char b) { return uint8_t(b) < 0x80; }));
    EXPECT_EQ(mismatches(), "");
    EXPECT_EQ(vt.text(2, 2, 4), U"+--+");
    EXPECT_EQ(vt.text(3, 2, 4), U"|eU|");
    EXPECT_EQ(vt.text(5, 2, 6), U".:##@^");
}

// Many paints of a changing page, each checked against the page itself.
TEST_F(TerminalPainterTest, PaintAfterPaintTheTerminalShowsThePage) {
    std::mt19937 random(11);
    // Both a full-height terminal and one a row short, each first with UTF-8 in indexed colour and
    // then with ASCII in true colour.
    for (const int rows : {25, 24}) {
        SCOPED_TRACE(rows);
        for (const TerminalOptions o :
             {TerminalOptions{true, false}, TerminalOptions{false, true}}) {
            use(o);
            vt = VtScreen(80, rows);
            painter.resize(80, rows);
            randomise(random);
            for (int step = 0; step < 300; ++step) {
                // Most steps change 0 to 4 cells, one in four up to 399, so both small updates and
                // near-full repaints occur.
                const int changes =
                    int(random() % 4) == 0 ? int(random() % 400) : int(random() % 5);
                for (int k = 0; k < changes; ++k)
                    cells[random() % cells.size()] = uint16_t(random());
                if (random() % 8 == 0) picture.blink_phase = !picture.blink_phase;
                if (random() % 16 == 0) picture.palette[random() % 16] = random() & 0xFFFFFF;
                if (random() % 4 == 0) {
                    picture.cursor_visible = random() % 3 != 0;
                    picture.cursor_row = int(random() % 25);
                    picture.cursor_column = int(random() % 80);
                }
                // A box shown for one paint and removed on the next must leave no trace on the
                // page.
                const bool boxed = random() % 20 == 0;
                if (boxed) painter.set_box(TerminalBox{"Note", "A box for a moment", {"OK"}, 0});
                paint();
                if (boxed) {
                    painter.set_box(std::nullopt);
                    paint();
                }
                const std::string wrong = mismatches(painter.view_top());
                ASSERT_EQ(wrong, "") << "step " << step;
                const int top = painter.view_top();
                const bool cursor_shown = picture.cursor_visible && picture.cursor_row >= top &&
                                          picture.cursor_row < top + rows;
                ASSERT_EQ(vt.cursor_visible, cursor_shown) << "step " << step;
                if (cursor_shown) {
                    ASSERT_EQ(vt.row, picture.cursor_row - painter.view_top());
                    ASSERT_EQ(vt.column, picture.cursor_column);
                }
            }
        }
    }
}

}  // namespace
}  // namespace quendrel
