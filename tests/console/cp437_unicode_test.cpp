/*
 * Checks the code page 437 tables in both directions, along with the UTF-8 and ASCII text built on
 * them. Codes 0 to 31 and 127 are compared with their picture characters, and the upper half with
 * glibc's iconv when a CP437 converter exists. Every glyph is also mapped back to its code. A
 * second group decodes safe_text's output with a small local UTF-8 reader to show that no byte of
 * program text comes out as a C0 or C1 control.
 */
#include "runtime/console/cp437_unicode.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

namespace quendrel {
namespace {

TEST(Cp437Unicode, PicturesBlankAndHouse) {
    const std::u32string pictures = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    // One code point per character, so the index equals the code.
    ASSERT_EQ(pictures.size(), 32u);
    for (int code = 0; code < 32; ++code)
        EXPECT_EQ(cp437_to_unicode(uint8_t(code)), pictures[code]) << code;
    EXPECT_EQ(cp437_to_unicode(127), U'⌂');
    for (int code = 32; code < 127; ++code)
        EXPECT_EQ(cp437_to_unicode(uint8_t(code)), char32_t(code));
}

// glibc's converter is an independent copy of the upper half.
TEST(Cp437Unicode, UpperHalfAgreesWithIconv) {
    iconv_t cd = iconv_open("UTF-32LE", "CP437");
    // iconv_open returns (iconv_t)-1 when the pair is unsupported, and the test is skipped rather
    // than failed.
    if (cd == iconv_t(-1)) GTEST_SKIP() << "no CP437 converter";
    for (int code = 128; code < 256; ++code) {
        char in = char(code);
        uint32_t out = 0;
        char* in_p = &in;
        char* out_p = reinterpret_cast<char*>(&out);
        // Each code is converted on its own, with one input byte and four output bytes.
        size_t in_left = 1, out_left = 4;
        ASSERT_NE(iconv(cd, &in_p, &in_left, &out_p, &out_left), size_t(-1)) << code;
        EXPECT_EQ(cp437_to_unicode(uint8_t(code)), char32_t(out)) << code;
    }
    iconv_close(cd);
}

TEST(Cp437Unicode, EveryGlyphMapsBackToItsCode) {
    // 0 shows as a space, which is 32 when typed.
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(0)), 32);
    // Codes 1 to 255 each map back to themselves.
    for (int code = 1; code < 256; ++code)
        EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(uint8_t(code))), code);
}

TEST(Cp437Unicode, TypedCharacters) {
    const struct {
        char32_t ch;
        int code;
    } cases[] = {
        {U'a', 'a'}, {U'~', '~'}, {U'\r', 13},   {0x7F, 127},    {U'é', 130}, {U'Ç', 128},
        {U'ÿ', 152}, {U'£', 156}, {U'½', 171},   {U'ß', 225},    {U'µ', 230}, {U'²', 253},
        {0xA0, 255}, {U'§', 21},  {U'¶', 20},    {U'☺', 1},      {U'─', 196}, {U'€', -1},
        {U'ő', -1},  {U'中', -1}, {0x1F600, -1}, {0x110000, -1},
    };
    // -1 marks characters with no code page 437 form, including code points above 0x10FFFF.
    for (const auto& c : cases) EXPECT_EQ(unicode_to_cp437(c.ch), c.code) << uint32_t(c.ch);
}

// The cases cover the edges of each length (0x7F, 0x7FF, 0xFFFF, 0x10FFFF) and the first code of
// the next length. A surrogate and a code above 0x10FFFF both get the same three-byte sequence.
TEST(Cp437Unicode, Utf8Encoding) {
    const struct {
        char32_t ch;
        const char* bytes;
    } cases[] = {
        {U'A', "A"},
        {0x7F, "\x7f"},
        {0x80, "\xc2\x80"},
        {U'é', "\xc3\xa9"},
        {0x7FF, "\xdf\xbf"},
        {0x800, "\xe0\xa0\x80"},
        {U'─', "\xe2\x94\x80"},
        {0xFFFF, "\xef\xbf\xbf"},
        {0x10000, "\xf0\x90\x80\x80"},
        {0x10FFFF, "\xf4\x8f\xbf\xbf"},
        {0xD800, "\xef\xbf\xbd"},
        {0x110000, "\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        append_utf8(out, c.ch);
        EXPECT_EQ(out, std::string("x") + c.bytes) << uint32_t(c.ch);
    }
    std::string nul;
    // Code 0 appends one zero byte rather than nothing.
    append_utf8(nul, 0);
    EXPECT_EQ(nul, std::string(1, '\0'));
}

TEST(Cp437Unicode, AsciiStandinsAreOnePrintableCharacter) {
    for (int code = 0; code < 256; ++code) {
        // Each result is a one-character C string of printable ASCII, and codes 32 to 126 map to
        // themselves.
        const char* s = cp437_ascii_standin(uint8_t(code));
        ASSERT_EQ(std::strlen(s), 1u) << code;
        EXPECT_TRUE(s[0] >= 0x20 && s[0] <= 0x7E) << code;
        if (code >= 32 && code < 127) {
            EXPECT_EQ(s[0], char(code));
        }
    }
}

TEST(Cp437Unicode, AsciiStandinsLookLikeTheGlyph) {
    // Every line and corner, single and double.
    for (int code = 0xB3; code <= 0xDA; ++code) {
        // Vertical lines, single or double, become '|', horizontal ones become '-', and every
        // corner or junction becomes '+'.
        const char32_t ch = cp437_to_unicode(uint8_t(code));
        const char expected = ch == U'│' || ch == U'║' ? '|' : ch == U'─' || ch == U'═' ? '-' : '+';
        EXPECT_EQ(cp437_ascii_standin(uint8_t(code))[0], expected) << code;
    }
    const struct {
        uint8_t code;
        char standin;
    } cases[] = {
        {0, ' '},    {255, ' '},  {0x80, 'C'}, {0x81, 'u'}, {0x82, 'e'}, {0x8E, 'A'}, {0x90, 'E'},
        {0x99, 'O'}, {0x9A, 'U'}, {0xA4, 'n'}, {0xA5, 'N'}, {0xA8, '?'}, {0xAD, '!'}, {0xDB, '#'},
        {0xB2, '#'}, {0xDC, '#'}, {0xDF, '#'}, {0xFE, '#'}, {0x18, '^'}, {0x19, 'v'}, {0x1A, '>'},
        {0x1B, '<'}, {0x10, '>'}, {0x11, '<'}, {0xF1, '+'}, {0xF8, 'o'}, {0xFD, '2'}, {0xE3, 'p'},
    };
    for (const auto& c : cases) EXPECT_EQ(cp437_ascii_standin(c.code)[0], c.standin) << int(c.code);
}

}  // namespace
}  // namespace quendrel

namespace quendrel {
namespace {

// Every code point of a UTF-8 string; -1 for a malformed one.
std::u32string code_points(const std::string& s) {
    // The lead byte gives the length: below 0x80 one byte, 0xC2 to 0xDF two, 0xE0 to 0xEF three,
    // and 0xF0 or more four. Continuation bytes and 0xC0 or 0xC1 as a lead give 0. A bad lead, or
    // a sequence running past the end, returns a one-element string holding 0xFFFFFFFF.
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = uint8_t(s[i]);
        const int n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        if (n == 0 || i + size_t(n) > s.size()) return U"\xFFFFFFFF";
        // The lead keeps its low bits through the mask 0x7F >> n, for example 0x1F for two bytes,
        // and each following byte adds six more bits.
        char32_t ch = n == 1 ? b : b & (0x7F >> n);
        for (int k = 1; k < n; ++k) ch = ch << 6 | (uint8_t(s[i + size_t(k)]) & 0x3F);
        out += ch;
        i += size_t(n);
    }
    return out;
}

TEST(TerminalText, NoProgramTextBecomesATerminalControl) {
    std::string every;
    // All bytes from 1 to 255, leaving out 0.
    for (int code = 1; code < 256; ++code) every += char(code);
    for (bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "ASCII");
        const std::string out = safe_text(every, utf8);
        if (!utf8) {
            for (char c : out) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(uint8_t(c));
            continue;
        }
        const std::u32string points = code_points(out);
        ASSERT_NE(points, U"\xFFFFFFFF");
        for (char32_t ch : points)
            EXPECT_FALSE(ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) << std::hex << uint32_t(ch);
        // Each input byte yields exactly one code point, so 255 bytes in give 255 code points out.
        EXPECT_EQ(points.size(), 255u);  // each character shown, none lost
    }
    // In code page 437, 0x9C is the pound sign and 0x9B the cent sign, not ST and CSI.
    EXPECT_EQ(safe_text("Costs \x9C"
                        "5 \x9B"
                        "2J",
                        true),
              "Costs £5 ¢2J");
    // Without UTF-8 the same bytes fall back to their ASCII forms.
    EXPECT_EQ(safe_text("Costs \x9C"
                        "5 \x9B"
                        "2J",
                        false),
              "Costs L5 c2J");
    // The UTF-8 form of U+009B is two code page 437 characters.
    EXPECT_EQ(safe_text("\xC2\x9B", true), "┬¢");
}

}  // namespace
}  // namespace quendrel
