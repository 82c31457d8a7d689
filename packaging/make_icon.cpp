// Draws the game's icon from its own tables: "Q?" in the 8 x 16 code page
// 437 font, yellow and light cyan on the text screen's blue, each font pixel
// a square block, written as an RGBA PNG of the asked size. Run at build
// time, so the repository holds no picture.
//   make_icon size out.png       size a multiple of 16
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/console/display_tables.h"
#include "runtime/console/glyphs_8x16.h"

namespace {

constexpr int kGlyphWidth = 8, kGlyphHeight = 16;
struct Letter {
    unsigned char code;
    int colour;  // palette index
};
constexpr Letter kLetters[] = {{'Q', 14}, {'?', 11}};
constexpr int kBackground = 1;

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    put32(png, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    put32(png, crc32(body.data(), body.size()));
}

// A zlib stream of stored (uncompressed) blocks: an icon is small, and no
// compressor is needed.
std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z{0x78, 0x01};
    size_t at = 0;
    do {
        const size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);
    return z;
}

}  // namespace

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    const int columns = int(std::size(kLetters)) * kGlyphWidth;
    if (size <= 0 || size % kGlyphHeight != 0 || columns != kGlyphHeight) {
        std::fprintf(stderr, "usage: make_icon size out.png (size a multiple of 16)\n");
        return 2;
    }
    const int scale = size / kGlyphHeight;
    const auto& palette = quendrel::stored::default_palette_256;
    const auto& glyphs = quendrel::stored::glyphs_8x16;

    // Rows of filter byte 0 and RGBA pixels.
    std::vector<uint8_t> raw;
    raw.reserve(size_t(size) * size_t(size * 4 + 1));
    for (int y = 0; y < size; ++y) {
        raw.push_back(0);
        const int row = y / scale;
        for (int x = 0; x < size; ++x) {
            const int column = x / scale;
            const Letter& letter = kLetters[column / kGlyphWidth];
            const bool lit = glyphs[size_t(letter.code) * kGlyphWidth * kGlyphHeight +
                                    size_t(row) * kGlyphWidth + size_t(column % kGlyphWidth)] != 0;
            const uint32_t rgb = palette[size_t(lit ? letter.colour : kBackground)];
            raw.push_back(uint8_t(rgb >> 16));
            raw.push_back(uint8_t(rgb >> 8));
            raw.push_back(uint8_t(rgb));
            raw.push_back(0xFF);
        }
    }

    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, uint32_t(size));
    put32(header, uint32_t(size));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlib_stored(raw));
    chunk(png, "IEND", {});

    FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
