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

    bool pending() const { return !held_.empty(); }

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
    void emit(int32_t code, unsigned modifiers);

    Sink sink_;
    std::string held_;
    uint32_t held_since_ = 0;
};

}  // namespace quendrel
