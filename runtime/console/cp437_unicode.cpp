#include "runtime/console/cp437_unicode.h"

#include <array>

namespace quendrel {
namespace {

// Codes 0-31, then 127-255; 32-126 are ASCII.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};

// Entry 0 is code 127 and entry i is code 127 + i, so 129 entries reach code 255.
constexpr std::array<char32_t, 129> kHighGlyphs = {
    0x2302,                                                          // 7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8-FF
};

// One character per code, as a string of two bytes each: the stand-in and
// a terminating zero, so a pointer into it is a C string.
constexpr char kStandins[] =
    // 00-1F: blank, faces, suits, bullets, symbols, arrows
    " \0@\0@\0*\0*\0*\0*\0*\0#\0o\0O\0m\0f\0d\0d\0*\0"
    ">\0<\0|\0!\0P\0S\0=\0|\0^\0v\0>\0<\0L\0-\0^\0v\0"
    // 20-7E: ASCII itself
    " \0!\0\"\0#\0$\0%\0&\0'\0(\0)\0*\0+\0,\0-\0.\0/\0"
    "0\0"
    "1\0"
    "2\0"
    "3\0"
    "4\0"
    "5\0"
    "6\0"
    "7\0"
    "8\0"
    "9\0:\0;\0<\0=\0>\0?\0"
    "@\0A\0B\0C\0D\0E\0F\0G\0H\0I\0J\0K\0L\0M\0N\0O\0"
    "P\0Q\0R\0S\0T\0U\0V\0W\0X\0Y\0Z\0[\0\\\0]\0^\0_\0"
    "`\0a\0b\0c\0d\0e\0f\0g\0h\0i\0j\0k\0l\0m\0n\0o\0"
    "p\0q\0r\0s\0t\0u\0v\0w\0x\0y\0z\0{\0|\0}\0~\0"
    // 7F house
    "^\0"
    // 80-AF: accented letters, currencies, punctuation
    "C\0u\0e\0a\0a\0a\0a\0c\0e\0e\0e\0i\0i\0i\0A\0A\0"
    "E\0a\0A\0o\0o\0o\0u\0u\0y\0O\0U\0c\0L\0Y\0P\0f\0"
    "a\0i\0o\0u\0n\0N\0a\0o\0?\0-\0-\0/\0/\0!\0<\0>\0"
    // B0-DF: shades, lines, corners, blocks
    ".\0:\0#\0|\0+\0+\0+\0+\0+\0+\0|\0+\0+\0+\0+\0+\0"
    "+\0+\0+\0+\0-\0+\0+\0+\0+\0+\0+\0+\0+\0-\0+\0+\0"
    "+\0+\0+\0+\0+\0+\0+\0+\0+\0+\0+\0#\0#\0#\0#\0#\0"
    // E0-FF: Greek, mathematics, no-break space
    "a\0B\0G\0p\0S\0s\0u\0t\0F\0O\0O\0d\0"
    "8\0f\0e\0n\0"
    "=\0+\0>\0<\0(\0)\0/\0~\0o\0.\0.\0v\0n\0"
    "2\0#\0 \0";

static_assert(sizeof(kStandins) == 256 * 2 + 1, "one stand-in for every code");

}  // namespace

char32_t cp437_to_unicode(uint8_t code) {
    if (code < 32) return kLowGlyphs[code];
    if (code < 127) return code;
    return kHighGlyphs[code - 127];
}

// Code c starts at byte 2c, so code 65 points at offset 130: a one-letter string ended by the zero
// that follows it.
const char* cp437_ascii_standin(uint8_t code) { return kStandins + code * 2; }

int unicode_to_cp437(char32_t ch) {
    // Below 128 the value comes back unchanged, controls included, without consulting the tables;
    // a hit at high index i gives 127 + i, so index 1 gives 128.
    if (ch < 128) return int(ch);
    // The upper half first: typed letters belong there, not among the pictures.
    for (int i = 1; i < int(kHighGlyphs.size()); ++i)
        if (kHighGlyphs[i] == ch) return 127 + i;
    // The low-table search also starts at index 1, so code 0 never answers a value above 127; code
    // 127, the high table's entry 0, is tried only after both searches, so any other code with the
    // same glyph wins.
    for (int i = 1; i < int(kLowGlyphs.size()); ++i)
        if (kLowGlyphs[i] == ch) return i;
    if (kHighGlyphs[0] == ch) return 127;
    // -1 for any value found in neither table.
    return -1;
}

void append_utf8(std::string& out, char32_t ch) {
    // Surrogates and values above U+10FFFF become U+FFFD, which then takes the three-byte path as
    // EF BF BD.
    if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) ch = 0xFFFD;
    if (ch < 0x80) {
        out += char(ch);
    } else if (ch < 0x800) {
        out += char(0xC0 | (ch >> 6));
        out += char(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += char(0xE0 | (ch >> 12));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    } else {
        // Only 0x10000 to 0x10FFFF reach this branch, so ch >> 18 is at most 4 and the lead byte
        // stays within 0xF0-0xF4.
        out += char(0xF0 | (ch >> 18));
        out += char(0x80 | ((ch >> 12) & 0x3F));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    }
}

std::string safe_text(std::string_view cp437, bool utf8) {
    std::string out;
    for (const char byte : cp437) {
        const uint8_t code = static_cast<uint8_t>(byte);
        if (!utf8) {
            for (const char* c = cp437_ascii_standin(code); *c; ++c)
                if (*c >= 0x20 && *c < 0x7F) out += *c;
            continue;
        }
        char32_t ch = cp437_to_unicode(code);
        // A zero from the mapping becomes a space, and any C0, DEL or C1 value the mapping yields
        // is dropped rather than written.
        if (ch == 0) ch = ' ';
        if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) continue;
        append_utf8(out, ch);
    }
    return out;
}

}  // namespace quendrel
