// A terminal that understands just what the painter may send: cursor
// position, colours, erase display, cursor show/hide, the alternate screen
// and autowrap, and UTF-8 text. Anything else, and text written past the
// right edge, fails the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendrel {

// One screen position. A new cell is a blank with both colours at kVtDefault, which is also what
// resize and a failed write leave behind.
struct VtCell {
    char32_t ch = U' ';
    uint32_t foreground = 0, background = 0;  // kVtDefault, kVtIndexed | SGR number, kVtRgb | rgb
};

// The tag sits above the 24 bits of an RGB value, so SGR 31 is stored as 0x0100001F and the colour
// 0x0000AA as 0x020000AA.
constexpr uint32_t kVtDefault = 0;
constexpr uint32_t kVtIndexed = 0x01000000;
constexpr uint32_t kVtRgb = 0x02000000;

// The fields are public so tests can read the cursor, modes and cells directly. Every unexpected
// byte is reported through ADD_FAILURE, and parsing goes on after it.
class VtScreen {
public:
    // Members start at 0 by 0, so this first resize copies nothing and only allocates blank cells.
    VtScreen(int columns, int rows) { resize(columns, rows); }

    int columns = 0, rows = 0;
    int row = 0, column = 0;
    bool cursor_visible = true, alternate = false, autowrap = true;
    std::vector<VtCell> cells;

    // Like xterm: what fits stays.
    void resize(int new_columns, int new_rows) {
        // The overlap is copied at the top left: going from 80x25 to 60x20 keeps columns 0 to 59
        // of rows 0 to 19.
        std::vector<VtCell> resized(size_t(new_columns * new_rows));
        for (int r = 0; r < std::min(rows, new_rows); ++r)
            for (int c = 0; c < std::min(columns, new_columns); ++c)
                resized[r * new_columns + c] = at(r, c);
        // The new cells and width are set only after the copy, because at() still indexes with the
        // old width.
        cells = std::move(resized);
        columns = new_columns;
        rows = new_rows;
        row = std::min(row, rows - 1);
        column = std::min(column, columns - 1);
    }

    // Cells are stored row by row: cell (r, c) is at r * columns + c.
    const VtCell& at(int r, int c) const { return cells[size_t(r * columns + c)]; }

    // A negative count runs to the end of the row, so from 10 on 80 columns yields 70 characters.
    std::u32string text(int r, int from = 0, int count = -1) const {
        if (count < 0) count = columns - from;
        std::u32string s;
        for (int c = from; c < from + count; ++c) s += at(r, c).ch;
        return s;
    }

    // Each helper returns the index of the first byte it did not consume.
    void write(const std::string& bytes) {
        size_t i = 0;
        while (i < bytes.size()) {
            const uint8_t b = uint8_t(bytes[i]);
            if (b == 0x1B) {
                i = sequence(bytes, i);
            } else if (b < 0x20 || b == 0x7F) {
                ADD_FAILURE() << "control byte " << int(b) << " at " << i;
                ++i;
            } else {
                i = character(bytes, i);
            }
        }
    }

private:
    uint32_t foreground_ = kVtDefault, background_ = kVtDefault;

    size_t character(const std::string& bytes, size_t i) {
        const uint8_t b = uint8_t(bytes[i]);
        // The lead byte gives the number of continuation bytes and its own payload bits. For E2 94
        // AC this gives 2, then 0x94, then 0x252C.
        size_t n = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t ch = n == 0 ? b : n == 1 ? b & 0x1F : n == 2 ? b & 0x0F : b & 0x07;
        for (size_t k = 1; k <= n; ++k) {
            if (i + k >= bytes.size() || (uint8_t(bytes[i + k]) & 0xC0) != 0x80) {
                ADD_FAILURE() << "bad UTF-8 at " << i;
                return i + k;
            }
            ch = ch << 6 | (uint8_t(bytes[i + k]) & 0x3F);
        }
        // There is no wrapping, even with autowrap on. After the last column is written, column
        // equals columns, so the next character is dropped and reported.
        if (column >= columns) {
            ADD_FAILURE() << "text past the right edge on row " << row;
        } else {
            cells[size_t(row * columns + column)] = {ch, foreground_, background_};
            ++column;
        }
        return i + n + 1;
    }

    size_t sequence(const std::string& bytes, size_t i) {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
            ADD_FAILURE() << "ESC without [ at " << i;
            return i + 1;
        }
        size_t k = i + 2;
        const bool is_private = k < bytes.size() && bytes[k] == '?';
        if (is_private) ++k;
        // Params starts with one 0 so that an empty field reads as 0. The flag records whether any
        // digit appeared.
        std::vector<int> params{0};
        bool any = false;
        for (; k < bytes.size() && ((bytes[k] >= '0' && bytes[k] <= '9') || bytes[k] == ';'); ++k) {
            if (bytes[k] == ';') {
                params.push_back(0);
            } else {
                params.back() = params.back() * 10 + (bytes[k] - '0');
                any = true;
            }
        }
        if (k >= bytes.size()) {
            ADD_FAILURE() << "cut sequence at " << i;
            // Here k equals bytes.size(), which ends the write loop.
            return k;
        }
        const char final = bytes[k];
        const std::string text = bytes.substr(i, k + 1 - i);
        if (is_private) {
            const bool on = final == 'h';
            // A private mode takes exactly one number: h sets it and l resets it.
            if ((final != 'h' && final != 'l') || params.size() != 1) {
                ADD_FAILURE() << "unexpected " << text.substr(1);
            } else if (params[0] == 25) {
                cursor_visible = on;
            } else if (params[0] == 1049) {
                alternate = on;
            } else if (params[0] == 7) {
                autowrap = on;
            } else {
                ADD_FAILURE() << "unexpected mode " << text.substr(1);
            }
        } else if (final == 'H') {
            // Positions are 1-based, and 0 or missing means 1. ESC[5;10H puts the cursor at row 4,
            // column 9. An off-screen position is clamped after it is reported.
            const int r = params.size() > 0 && params[0] ? params[0] : 1;
            const int c = params.size() > 1 && params[1] ? params[1] : 1;
            if (r > rows || c > columns)
                ADD_FAILURE() << "cursor off the screen: " << text.substr(1);
            row = std::min(r, rows) - 1;
            column = std::min(c, columns) - 1;
        } else if (final == 'J' && params.size() == 1 && params[0] == 2) {
            // Only ESC[2J is accepted. It fills the screen with the current colours.
            for (VtCell& cell : cells) cell = {U' ', foreground_, background_};
        } else if (final == 'm') {
            // With no digits, even ESC[;m, the whole list counts as a single reset.
            if (!any) params = {0};
            for (size_t p = 0; p < params.size(); ++p) {
                const int v = params[p];
                if (v == 0) {
                    foreground_ = background_ = kVtDefault;
                } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
                    // An indexed colour keeps its SGR number, so bright 90 to 97 is accepted for
                    // the foreground only.
                    foreground_ = kVtIndexed | uint32_t(v);
                } else if (v >= 40 && v <= 47) {
                    background_ = kVtIndexed | uint32_t(v);
                } else if ((v == 38 || v == 48) && p + 4 < params.size() && params[p + 1] == 2) {
                    const uint32_t rgb =
                        uint32_t(params[p + 2] << 16 | params[p + 3] << 8 | params[p + 4]);
                    (v == 38 ? foreground_ : background_) = kVtRgb | rgb;
                    p += 4;
                } else {
                    ADD_FAILURE() << "unexpected SGR " << v;
                }
            }
        } else {
            ADD_FAILURE() << "unexpected sequence " << text.substr(1);
        }
        // The index points just past the final byte.
        return k + 1;
    }
};

}  // namespace quendrel
