// Code page 437 as the PC shows it, in Unicode and in plain ASCII: for a
// terminal front-end that draws the text page with the terminal's own font,
// and for program text a front-end shows outside the page (a title).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quendrel {

// The glyph the PC draws for a character code: 0 is a blank cell, 1-31 and
// 127 are the pictures, 255 is a no-break space.
char32_t cp437_to_unicode(uint8_t code);

// One printable ASCII character that stands in for the glyph when the
// terminal cannot show UTF-8: lines become + - |, blocks #, accented
// letters their base letter.
const char* cp437_ascii_standin(uint8_t code);

// The code of a typed character, or -1 when code page 437 has no such glyph.
// ASCII, control characters included, maps to itself.
int unicode_to_cp437(char32_t ch);

// Surrogates and values past U+10FFFF are written as U+FFFD.
void append_utf8(std::string& out, char32_t ch);

// Program text (code page 437) shown outside the page, such as a title:
// each character as the page shows it, in UTF-8 or in printable ASCII
// stand-ins, and never a control character (C0, DEL, or C1 from U+0080 to
// U+009F): a program's text must not become a terminal command, nor a
// window name with controls in it. A blank cell's character is a space.
std::string safe_text(std::string_view cp437, bool utf8);

}  // namespace quendrel
