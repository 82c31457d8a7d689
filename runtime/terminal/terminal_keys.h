// Bytes from a terminal in raw mode turned into PC key presses.
//
// Escape sequences (xterm, rxvt, linux console) become extended keys with
// their Shift, Ctrl and Alt delivered as modifier key presses around the
// key, the way a PC keyboard reports them. Characters are decoded from UTF-8
// to code page 437. A lone ESC cannot be told from the start of a sequence,
// so it is held until more bytes come or kEscapeWaitMs pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/console/key_events.h"

namespace quendrel {

// Terminals have no Pause or Break key. These control bytes stand in for
// them: in raw mode they raise no signal, and PC programs rarely read the
// characters 28 and 29 they would otherwise be.
constexpr uint8_t kBreakChordByte = 0x1C;  // Ctrl+\ gives Ctrl+Break
constexpr uint8_t kPauseChordByte = 0x1D;  // Ctrl+] gives Pause

class TerminalKeyDecoder {
public:
    using Sink = std::function<void(int32_t code, bool pressed)>;

    // How long a lone ESC or an unfinished sequence waits for the rest,
    // counted from the last byte that arrived.
    static constexpr uint32_t kEscapeWaitMs = 50;

    explicit TerminalKeyDecoder(Sink sink);

    // Decodes what it can; an unfinished sequence is held for the next call.
    // Held bytes whose wait is over by now_ms are resolved first. The sink
    // must not call back into the decoder.
    void feed(const char* bytes, size_t n, uint32_t now_ms);

    // No key sequence is longer; a sequence that runs past this many bytes
    // is given up at once, and it and the rest of its bytes, up to and
    // including the byte that ends it, are dropped, never typed.
    static constexpr size_t kLongestSequence = 64;

    bool pending() const { return !held_.empty() || skipping_; }
    // Bytes held for the next call: never more than kLongestSequence.
    size_t held_bytes() const { return held_.size(); }

    // Milliseconds until expire() must be called, 0 when due, -1 when
    // nothing is held.
    int timeout_ms(uint32_t now_ms) const;

    // Resolves held bytes once their wait is over: a lone ESC is the Esc
    // key, ESC ESC two of them; "ESC [" and "ESC O" are Alt+[ and Alt+O; a
    // longer unfinished sequence or a cut UTF-8 character is dropped, since
    // typing its letters would be worse than losing it.
    void expire(uint32_t now_ms);

private:
    void decode_held(bool final);
    // Past a given-up sequence's parameter and intermediate bytes and the
    // byte that ends it; where the next key starts.
    size_t skip_given_up(const uint8_t* p, size_t n, size_t at);
    // The key with its modifier keys pressed around it.
    void emit(int32_t code, KeyModifiers modifiers);

    Sink sink_;
    std::string held_;
    bool skipping_ = false;  // inside a given-up sequence
    uint32_t held_since_ = 0;
};

}  // namespace quendrel
