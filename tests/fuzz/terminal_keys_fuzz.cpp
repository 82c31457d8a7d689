// libFuzzer target for the terminal key decoder: any bytes, cut into reads
// where the input says. Every key comes as a press and its release, with
// only codes a PC keyboard has; nothing is held after the wait, and never
// more than the longest sequence; and where no sequence runs past that
// bound, the reads decode exactly as one read would.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "runtime/console/key_codes.h"
#include "runtime/terminal/terminal_keys.h"

namespace {

using namespace quendrel;
using Events = std::vector<std::pair<int32_t, bool>>;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "terminal keys: %s\n", what);
    std::abort();
}

bool valid_code(int32_t code) {
    if (code > 0 && code < 256) return true;
    if (code >= 256 && code <= 0xFFFF) return (code & 0xFF) == 0;  // scan code * 256
    for (int32_t key : {kKeyPause, kKeyBreak, kKeyLeftShift, kKeyLeftCtrl, kKeyLeftAlt})
        if (code == key) return true;
    return false;
}

Events decode(const uint8_t* data, size_t size, const std::vector<size_t>& cuts) {
    Events events;
    TerminalKeyDecoder decoder([&](int32_t code, bool pressed) {
        events.push_back({code, pressed});
    });
    size_t at = 0;
    uint32_t now = 0;
    for (size_t cut : cuts) {
        decoder.feed(reinterpret_cast<const char*>(data + at), cut - at, now);
        if (decoder.held_bytes() > TerminalKeyDecoder::kLongestSequence) fail("too much held");
        at = cut;
        now += 1;  // reads close together: no wait runs out between them
    }
    decoder.feed(reinterpret_cast<const char*>(data + at), size - at, now);
    decoder.expire(now + TerminalKeyDecoder::kEscapeWaitMs);
    if (decoder.pending() || decoder.held_bytes() != 0) fail("held after the wait");
    return events;
}

// Whether some run of parameter and intermediate bytes is long enough to
// make a sequence past the bound, where giving up may differ from a whole read.
bool has_long_run(const uint8_t* data, size_t size) {
    size_t run = 0;
    for (size_t i = 0; i < size; ++i) {
        run = data[i] >= 0x20 && data[i] <= 0x3F ? run + 1 : 0;
        if (run + 4 > TerminalKeyDecoder::kLongestSequence) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte seeds where the reads are cut.
    uint32_t seed = data[0] * 2654435761u + 1;
    ++data, --size;
    std::vector<size_t> cuts;
    for (size_t at = 0;;) {
        seed = seed * 1103515245u + 12345u;
        at += 1 + (seed >> 16) % 9;
        if (at >= size) break;
        cuts.push_back(at);
    }
    const Events whole = decode(data, size, {});
    const Events pieces = decode(data, size, cuts);
    for (const Events* events : {&whole, &pieces}) {
        // Presses and releases pair up, modifiers around their key.
        std::vector<int32_t> down;
        for (const auto& [code, pressed] : *events) {
            if (!valid_code(code)) fail("a code no keyboard has");
            if (pressed) {
                down.push_back(code);
            } else {
                if (down.empty() || down.back() != code) fail("a release without its press");
                down.pop_back();
            }
        }
        if (!down.empty()) fail("a key left pressed");
    }
    if (!has_long_run(data, size) && whole != pieces) fail("reads decode unlike one read");
    return 0;
}
