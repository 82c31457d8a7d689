#include "runtime/terminal/terminal_keys.h"

#include <utility>

#include "runtime/console/key_codes.h"
#include "runtime/console/cp437_unicode.h"
#include "runtime/console/key_events.h"

namespace quendrel {
namespace {

constexpr uint8_t kEsc = 0x1B;

// What the bytes at the front of the buffer amount to.
struct Step {
    enum Kind { kKey, kDrop, kNeedMore } kind;
    size_t length = 0;
    int32_t code = 0;
    KeyModifiers modifiers = 0;
};

Step key(size_t length, int32_t code, KeyModifiers modifiers = 0) {
    return {Step::kKey, length, code, modifiers};
}
Step drop(size_t length) { return {Step::kDrop, length}; }
Step need_more() { return {Step::kNeedMore}; }

constexpr int32_t function_key(int n) {
    return n == 11 ? kKeyF11 : n == 12 ? kKeyF12 : kKeyF1 + 0x100 * (n - 1);
}

// xterm's modifier parameter is 1 + a bit set: 1 Shift, 2 Alt, 4 Ctrl,
// 8 Meta (taken as Alt).
KeyModifiers modifiers_from_parameter(int m) {
    if (m < 2) return 0;
    unsigned bits = unsigned(m - 1);
    KeyModifiers modifiers = 0;
    if (bits & 1) modifiers |= kModShift;
    if (bits & (2 | 8)) modifiers |= kModAlt;
    if (bits & 4) modifiers |= kModCtrl;
    return modifiers;
}

// A single byte below 0x80 that is not ESC starting a sequence.
Step ascii_key(uint8_t b, size_t length) {
    // clang-format off
    switch (b) {
        case 0x00: return key(length, ' ', kModCtrl);
        case 0x08: case 0x7F: return key(length, 8);
        case 0x09: return key(length, 9);
        // A terminal sends CR for Enter; LF (Ctrl+J) is taken as Enter too, since
        // pasted text and some terminals use it as the line end.
        case 0x0A: case 0x0D: return key(length, kKeyEnter);
        case kEsc: return key(length, 27);
        case kBreakChordByte: return key(length, kKeyBreak);
        case kPauseChordByte: return key(length, kKeyPause);
        case 0x1E: return key(length, '6', kModCtrl);  // the PC's Ctrl+6 gives 30
        case 0x1F: return key(length, '-', kModCtrl);  // and Ctrl+- gives 31
        default: break;
    }
    // clang-format on
    if (b < 0x20) return key(length, 'a' + b - 1, kModCtrl);
    return key(length, b);
}

// A character named by its code point (the CSI u and modifyOtherKeys forms).
Step character_key(size_t length, long value, KeyModifiers modifiers) {
    if (value >= 0 && value < 0x80) {
        Step s = ascii_key(uint8_t(value), length);
        s.modifiers |= modifiers;
        return s;
    }
    const int code = value >= 0 && value < 0x110000 ? unicode_to_cp437(char32_t(value)) : -1;
    return code < 0 ? drop(length) : key(length, code, modifiers);
}

// A character not introduced by ESC: ASCII or one UTF-8 sequence. A bad
// byte is dropped alone so that the bytes after it still count.
Step character(const uint8_t* p, size_t n, bool final) {
    const uint8_t b = p[0];
    if (b < 0x80) return ascii_key(b, 1);
    size_t need;
    char32_t value;
    uint8_t low = 0x80, high = 0xBF;  // range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1, value = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2, value = b & 0x0F;
        if (b == 0xE0) low = 0xA0;   // overlong
        if (b == 0xED) high = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3, value = b & 0x07;
        if (b == 0xF0) low = 0x90;   // overlong
        if (b == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        return drop(1);
    }
    for (size_t i = 1; i <= need; ++i) {
        if (i >= n) return final ? drop(1) : need_more();
        const uint8_t c = p[i];
        if (i == 1 ? (c < low || c > high) : (c & 0xC0) != 0x80) return drop(1);
        value = value << 6 | (c & 0x3F);
    }
    const int code = unicode_to_cp437(value);
    return code < 0 ? drop(need + 1) : key(need + 1, code);
}

// Up to four numeric parameters; of a colon-separated group only the first.
struct Parameters {
    long values[4] = {0, 0, 0, 0};
    int count = 0;
    long get(int i, long fallback) const {
        return i < count && values[i] > 0 ? values[i] : fallback;
    }
};

Parameters parse_parameters(const uint8_t* p, size_t n) {
    Parameters params;
    if (n == 0) return params;
    params.count = 1;
    bool sub = false;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == ';') {
            if (params.count < 4) params.values[params.count] = 0;
            ++params.count;
            sub = false;
        } else if (p[i] == ':') {
            sub = true;
        } else if (p[i] >= '0' && p[i] <= '9' && !sub && params.count <= 4) {
            long& v = params.values[params.count - 1];
            if (v < 100000) v = v * 10 + (p[i] - '0');
        }
    }
    if (params.count > 4) params.count = 4;
    return params;
}

// Keys named by a number before '~' (and rxvt's '$', '^', '@').
int32_t numbered_key(long n) {
    // clang-format off
    switch (n) {
        case 1: case 7: return kKeyHome;
        case 2: return kKeyInsert;
        case 3: return kKeyDelete;
        case 4: case 8: return kKeyEnd;
        case 5: return kKeyPageUp;
        case 6: return kKeyPageDown;
        case 11: case 12: case 13: case 14: case 15: return function_key(int(n - 10));
        case 17: case 18: case 19: case 20: case 21: return function_key(int(n - 11));
        case 23: return kKeyF11;
        case 24: return kKeyF12;
        default: return 0;
    }
    // clang-format on
}

// Keys named by the final byte of CSI or SS3: cursor keys, Home, End, the
// keypad centre and F1-F4.
int32_t lettered_key(uint8_t final) {
    switch (final) {
        case 'A': return kKeyUp;
        case 'B': return kKeyDown;
        case 'C': return kKeyRight;
        case 'D': return kKeyLeft;
        case 'E': return kKeyCentre;
        case 'F': return kKeyEnd;
        case 'H': return kKeyHome;
        case 'P': return kKeyF1;
        case 'Q': return function_key(2);
        case 'R': return function_key(3);
        case 'S': return function_key(4);
        default: return 0;
    }
}

// rxvt's Shift+cursor (CSI a-d) and Ctrl+cursor (SS3 a-d).
int32_t rxvt_cursor_key(uint8_t final) {
    return final >= 'a' && final <= 'd' ? lettered_key(uint8_t(final - 'a' + 'A')) : 0;
}

// p[0] is ESC, p[1] '['; n > 2. Never NeedMore with a byte that cannot
// belong to the sequence: a cut-off sequence is dropped up to that byte.
Step control_sequence(const uint8_t* p, size_t n) {
    if (p[2] == '[') {
        // The linux console's F1-F5: ESC [ [ A-E.
        if (n == 3) return need_more();
        const uint8_t f = p[3];
        if (f >= 'A' && f <= 'E') return key(4, function_key(f - 'A' + 1));
        return drop(f >= 0x40 && f <= 0x7E ? 4 : 3);
    }
    size_t i = 2;
    while (i < n && p[i] >= 0x30 && p[i] <= 0x3F) ++i;
    const size_t parameters_end = i;
    // rxvt ends Shift+key sequences in '$', which is otherwise an
    // intermediate byte; no key sequence has an intermediate.
    const bool dollar = i < n && p[i] == '$' && i > 2 && p[2] <= '9';
    if (!dollar)
        while (i < n && p[i] >= 0x20 && p[i] <= 0x2F) ++i;
    if (i == n) return need_more();
    const uint8_t final = p[i];
    if (!dollar && (final < 0x40 || final > 0x7E)) return drop(i);
    const size_t length = i + 1;
    // Private parameters (reports, mouse) and intermediates are no keys.
    if (i != parameters_end || (parameters_end > 2 && p[2] >= 0x3C)) return drop(length);

    const Parameters params = parse_parameters(p + 2, parameters_end - 2);
    const KeyModifiers modifiers = modifiers_from_parameter(int(params.get(1, 1)));
    int32_t code = 0;
    // clang-format off
    switch (final) {
        case '~':
            // modifyOtherKeys: CSI 27 ; m ; character ~
            if (params.get(0, 0) == 27) return character_key(length, params.get(2, -1), modifiers);
            code = numbered_key(params.get(0, 0));  // 200 and 201 (paste) included: dropped
            return code ? key(length, code, modifiers) : drop(length);
        case '$': case '^': case '@':
            code = params.count == 1 ? numbered_key(params.get(0, 0)) : 0;
            return code ? key(length, code, final == '$' ? kModShift : final == '^' ? kModCtrl : kModShift | kModCtrl)
                        : drop(length);
        case 'Z': return key(length, 9, kModShift | modifiers);
        case 'G': return key(length, kKeyCentre, modifiers);  // the linux console's keypad 5
        case 'u': return character_key(length, params.get(0, -1), modifiers);
        default: break;
    }
    // clang-format on
    // A first parameter other than 1 is no key: CSI row ; column R is a
    // cursor position report, not Shift+F3.
    if (params.get(0, 1) != 1) return drop(length);
    if ((code = lettered_key(final))) return key(length, code, modifiers);
    if ((code = rxvt_cursor_key(final)) && params.count == 0) return key(length, code, kModShift);
    return drop(length);
}

// Keypad keys in application mode: SS3 j-y, then SS3 X (=).
constexpr char kKeypadCharacters[] = "*+,-./0123456789";

// p[0] is ESC, p[1] 'O'; n > 2.
Step single_shift(const uint8_t* p, size_t n) {
    size_t i = 2;
    while (i < n && ((p[i] >= '0' && p[i] <= '9') || p[i] == ';')) ++i;
    if (i == n) return need_more();
    const uint8_t final = p[i];
    if (final < 0x40 || final > 0x7E) return drop(i);
    const size_t length = i + 1;
    // Older xterms put the modifier alone: ESC O 5 P is Ctrl+F1.
    const Parameters params = parse_parameters(p + 2, i - 2);
    const KeyModifiers modifiers =
        params.count ? modifiers_from_parameter(int(params.get(params.count - 1, 1))) : 0;
    if (int32_t code = lettered_key(final)) return key(length, code, modifiers);
    if (int32_t code = rxvt_cursor_key(final)) return key(length, code, kModCtrl);
    if (final == 'M') return key(length, kKeyEnter, modifiers);
    if (final == 'X') return key(length, '=', modifiers);
    if (final >= 'j' && final <= 'y')
        return key(length, uint8_t(kKeypadCharacters[final - 'j']), modifiers);
    return drop(length);
}

// One step at the front of p. With final set nothing more will come, so the
// step never asks for more.
Step decode(const uint8_t* p, size_t n, bool final) {
    if (p[0] != kEsc) return character(p, n, final);
    if (n == 1) return final ? key(1, 27) : need_more();
    const uint8_t b = p[1];
    if (b == '[' || b == 'O') {
        if (n == 2) return final ? key(2, b, kModAlt) : need_more();
        const Step s = b == '[' ? control_sequence(p, n) : single_shift(p, n);
        return s.kind == Step::kNeedMore && final ? drop(n) : s;
    }
    if (b == kEsc) {
        // rxvt sends Alt with a sequence key as ESC before the sequence.
        if (n > 2 && (p[2] == '[' || p[2] == 'O')) {
            if (n == 3) return final ? key(1, 27) : need_more();
            Step s = p[2] == '[' ? control_sequence(p + 1, n - 1) : single_shift(p + 1, n - 1);
            if (s.kind == Step::kNeedMore) return final ? drop(n) : s;
            s.length += 1;
            s.modifiers |= kModAlt;
            return s;
        }
        if (n == 2 && !final) return need_more();
        return key(1, 27);  // the second ESC starts afresh
    }
    // ESC before a character: Alt with it.
    Step s = character(p + 1, n - 1, final);
    if (s.kind == Step::kNeedMore) return s;
    if (s.kind == Step::kDrop) return key(1, 27);
    s.length += 1;
    s.modifiers |= kModAlt;
    return s;
}

}  // namespace

TerminalKeyDecoder::TerminalKeyDecoder(Sink sink) : sink_(std::move(sink)) {}

void TerminalKeyDecoder::feed(const char* bytes, size_t n, uint32_t now_ms) {
    expire(now_ms);
    held_.append(bytes, n);
    decode_held(false);
    if (pending()) held_since_ = now_ms;
}

int TerminalKeyDecoder::timeout_ms(uint32_t now_ms) const {
    if (!pending()) return -1;
    const uint32_t waited = now_ms - held_since_;  // wraps with the clock
    return waited >= kEscapeWaitMs ? 0 : int(kEscapeWaitMs - waited);
}

void TerminalKeyDecoder::expire(uint32_t now_ms) {
    if (pending() && timeout_ms(now_ms) == 0) {
        skipping_ = false;  // a quiet moment ends a given-up sequence too
        decode_held(true);
    }
}

size_t TerminalKeyDecoder::skip_given_up(const uint8_t* p, size_t n, size_t at) {
    while (at < n && p[at] >= 0x20 && p[at] <= 0x3F) ++at;
    if (at == n) return n;  // still inside: the next bytes are skipped too
    skipping_ = false;
    return p[at] >= 0x40 && p[at] <= 0x7E ? at + 1 : at;
}

void TerminalKeyDecoder::decode_held(bool final) {
    const auto* p = reinterpret_cast<const uint8_t*>(held_.data());
    const size_t n = held_.size();
    size_t at = skipping_ ? skip_given_up(p, n, 0) : 0;
    while (at < n) {
        const Step s = decode(p + at, n - at, final);
        if (s.kind == Step::kNeedMore) {
            if (n - at <= kLongestSequence) break;
            // Only ESC [, ESC O (after an optional ESC) and their parameter
            // and intermediate bytes can make a sequence this long.
            skipping_ = true;
            at = skip_given_up(p, n, at + (p[at + 1] == kEsc ? 3 : 2));
            continue;
        }
        if (s.kind == Step::kKey) emit(s.code, s.modifiers);
        at += s.length;
    }
    held_.erase(0, at);
}

void TerminalKeyDecoder::emit(int32_t code, KeyModifiers modifiers) {
    if (modifiers & kModShift) sink_(kKeyLeftShift, true);
    if (modifiers & kModCtrl) sink_(kKeyLeftCtrl, true);
    if (modifiers & kModAlt) sink_(kKeyLeftAlt, true);
    sink_(code, true);
    sink_(code, false);
    if (modifiers & kModAlt) sink_(kKeyLeftAlt, false);
    if (modifiers & kModCtrl) sink_(kKeyLeftCtrl, false);
    if (modifiers & kModShift) sink_(kKeyLeftShift, false);
}

}  // namespace quendrel
