/*
 * Checks the terminal key decoder, which turns terminal bytes into key press and release events
 * the way a PC keyboard reports them, modifiers included. A table of complete inputs is decoded
 * one case at a time, and also as one stream split at every point, so chunk boundaries must never
 * change the result. Timing tests feed bytes at chosen millisecond stamps and call expire to see
 * how a held escape, a cut sequence or a cut UTF-8 character resolves. Other tests cover unknown
 * sequences, bad UTF-8, bracketed paste and sequences that never end.
 */
#include "runtime/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/console/key_codes.h"

namespace quendrel {
namespace {

using Event = std::pair<int32_t, bool>;
using Events = std::vector<Event>;

enum : unsigned { S = 1, C = 2, A = 4 };

// A key as a PC keyboard reports it: modifiers down, the key down and up,
// modifiers up in reverse.
struct Key {
    int32_t code;
    unsigned modifiers = 0;
};

// Expands keys into the events the decoder should emit: Shift, Ctrl and Alt pressed in that order,
// the key pressed and released, then the modifiers released in reverse. For example {'a', C} gives
// Ctrl down, a down, a up, Ctrl up, and a key with no modifiers gives just its own two events.
Events presses(const std::vector<Key>& keys) {
    Events events;
    for (const Key& k : keys) {
        if (k.modifiers & S) events.push_back({kKeyLeftShift, true});
        if (k.modifiers & C) events.push_back({kKeyLeftCtrl, true});
        if (k.modifiers & A) events.push_back({kKeyLeftAlt, true});
        events.push_back({k.code, true});
        events.push_back({k.code, false});
        if (k.modifiers & A) events.push_back({kKeyLeftAlt, false});
        if (k.modifiers & C) events.push_back({kKeyLeftCtrl, false});
        if (k.modifiers & S) events.push_back({kKeyLeftShift, false});
    }
    return events;
}

// Key code of function key n. Apart from 11 and 12, which have their own constants, codes step by
// 0x100 from kKeyF1, so F(5) is kKeyF1 + 0x400, the value the modifier test spells out by hand.
constexpr int32_t F(int n) {
    return n == 11 ? kKeyF11 : n == 12 ? kKeyF12 : kKeyF1 + 0x100 * (n - 1);
}

// Each test gets a fresh decoder whose callback appends every event to events, so expectations
// compare whole event lists.
class TerminalKeysTest : public ::testing::Test {
protected:
    Events events;
    TerminalKeyDecoder decoder{[this](int32_t code, bool pressed) {
        events.push_back({code, pressed});
    }};

    void feed(const std::string& bytes, uint32_t now = 0) {
        decoder.feed(bytes.data(), bytes.size(), now);
    }

    // Everything at once, then whatever is held resolved.
    Events decode(const std::string& bytes) {
        events.clear();
        feed(bytes, 0);
        // Expiring a whole second later resolves anything held, such as a trailing lone Esc or a
        // cut character, so every case must end with nothing pending.
        decoder.expire(1000);
        EXPECT_FALSE(decoder.pending());
        // std::exchange hands back this input's events and leaves the member empty for the next
        // call.
        return std::exchange(events, {});
    }
};

struct Case {
    std::string bytes;
    std::vector<Key> keys;
};

// Every case is complete without waiting, so they can follow one another.
const std::vector<Case>& cases() {
    // clang-format off
    static const std::vector<Case> table = {
        // Characters
        {"a", {{'a'}}}, {"A", {{'A'}}}, {"~", {{'~'}}}, {" ", {{' '}}},
        {"\xc3\xa9", {{130}}}, {"\xc3\x89", {{144}}}, {"\xe2\x94\x80", {{196}}}, {"\xc2\xa3", {{156}}},
        {"\xe2\x98\xba", {{1}}},
        // Control bytes
        {"\r", {{13}}}, {"\n", {{13}}}, {"\x7f", {{8}}}, {"\b", {{8}}}, {"\t", {{9}}},
        {std::string(1, '\0'), {{' ', C}}}, {"\x01", {{'a', C}}}, {"\x03", {{'c', C}}},
        {"\x0b", {{'k', C}}}, {"\x1a", {{'z', C}}}, {"\x1e", {{'6', C}}}, {"\x1f", {{'-', C}}},
        {"\x1c", {{kKeyBreak}}}, {"\x1d", {{kKeyPause}}},
        // Cursor keys, normal and application mode
        {"\x1b[A", {{kKeyUp}}}, {"\x1b[B", {{kKeyDown}}}, {"\x1b[C", {{kKeyRight}}}, {"\x1b[D", {{kKeyLeft}}},
        {"\x1bOA", {{kKeyUp}}}, {"\x1bOB", {{kKeyDown}}}, {"\x1bOC", {{kKeyRight}}}, {"\x1bOD", {{kKeyLeft}}},
        {"\x1b[H", {{kKeyHome}}}, {"\x1b[F", {{kKeyEnd}}}, {"\x1bOH", {{kKeyHome}}}, {"\x1bOF", {{kKeyEnd}}},
        {"\x1b[E", {{kKeyCentre}}}, {"\x1b[G", {{kKeyCentre}}},
        // With xterm's modifier parameter
        {"\x1b[1;2A", {{kKeyUp, S}}}, {"\x1b[1;3B", {{kKeyDown, A}}}, {"\x1b[1;4C", {{kKeyRight, S | A}}},
        {"\x1b[1;5D", {{kKeyLeft, C}}}, {"\x1b[1;6H", {{kKeyHome, C | S}}}, {"\x1b[1;7F", {{kKeyEnd, C | A}}},
        {"\x1b[1;8A", {{kKeyUp, S | C | A}}}, {"\x1b[1;9A", {{kKeyUp, A}}},
        // The numbered keys
        {"\x1b[1~", {{kKeyHome}}}, {"\x1b[7~", {{kKeyHome}}}, {"\x1b[4~", {{kKeyEnd}}},
        {"\x1b[8~", {{kKeyEnd}}},
        {"\x1b[2~", {{kKeyInsert}}}, {"\x1b[3~", {{kKeyDelete}}}, {"\x1b[5~", {{kKeyPageUp}}},
        {"\x1b[6~", {{kKeyPageDown}}}, {"\x1b[3;5~", {{kKeyDelete, C}}}, {"\x1b[6;2~", {{kKeyPageDown, S}}},
        {"\x1b[2;3~", {{kKeyInsert, A}}},
        // Function keys in every form
        {"\x1bOP", {{F(1)}}}, {"\x1bOQ", {{F(2)}}}, {"\x1bOR", {{F(3)}}}, {"\x1bOS", {{F(4)}}},
        {"\x1b[11~", {{F(1)}}}, {"\x1b[12~", {{F(2)}}}, {"\x1b[13~", {{F(3)}}}, {"\x1b[14~", {{F(4)}}},
        {"\x1b[15~", {{F(5)}}}, {"\x1b[17~", {{F(6)}}}, {"\x1b[18~", {{F(7)}}}, {"\x1b[19~", {{F(8)}}},
        {"\x1b[20~", {{F(9)}}}, {"\x1b[21~", {{kKeyF10}}}, {"\x1b[23~", {{kKeyF11}}},
        {"\x1b[24~", {{kKeyF12}}},
        {"\x1b[[A", {{F(1)}}}, {"\x1b[[B", {{F(2)}}}, {"\x1b[[C", {{F(3)}}}, {"\x1b[[D", {{F(4)}}},
        {"\x1b[[E", {{F(5)}}},
        {"\x1b[1;2P", {{F(1), S}}}, {"\x1b[1;5Q", {{F(2), C}}}, {"\x1b[1;3R", {{F(3), A}}},
        {"\x1b[1;6S", {{F(4), C | S}}}, {"\x1bO5P", {{F(1), C}}}, {"\x1bO1;2S", {{F(4), S}}},
        {"\x1b[15;5~", {{F(5), C}}}, {"\x1b[21;2~", {{kKeyF10, S}}}, {"\x1b[24;7~", {{kKeyF12, C | A}}},
        {"\x1b[23;8~", {{kKeyF11, S | C | A}}},
        // Shift+Tab, keypad in application mode
        {"\x1b[Z", {{9, S}}}, {"\x1bOM", {{13}}}, {"\x1bOk", {{'+'}}}, {"\x1bOp", {{'0'}}},
        {"\x1bOy", {{'9'}}},
        // rxvt's modified keys
        {"\x1b[2$", {{kKeyInsert, S}}}, {"\x1b[5^", {{kKeyPageUp, C}}}, {"\x1b[3@", {{kKeyDelete, C | S}}},
        {"\x1b[a", {{kKeyUp, S}}}, {"\x1bOd", {{kKeyLeft, C}}}, {"\x1b\x1b[A", {{kKeyUp, A}}},
        {"\x1b\x1b[15~", {{F(5), A}}},
        // Alt with a character
        {"\x1bx", {{'x', A}}}, {"\x1bX", {{'X', A}}}, {"\x1b\r", {{13, A}}}, {"\x1b\x7f", {{8, A}}},
        {"\x1b\x01", {{'a', C | A}}}, {"\x1b\xc3\xa9", {{130, A}}}, {"\x1b\x1bx", {{27}, {'x', A}}},
        // Characters named by their code
        {"\x1b[27;5;106~", {{'j', C}}}, {"\x1b[106;5u", {{'j', C}}}, {"\x1b[233;3u", {{130, A}}},
        {"\x1b[13;2u", {{13, S}}},
        // Parameters past the modifier are ignored
        {"\x1b[1;2;3;4;5;6A", {{kKeyUp, S}}},
    };
    // clang-format on
    return table;
}

// The bytes are printed on failure because many of them are unprintable.
TEST_F(TerminalKeysTest, EachInputGivesItsKeys) {
    for (const Case& c : cases())
        EXPECT_EQ(decode(c.bytes), presses(c.keys)) << testing::PrintToString(c.bytes);
}

// The events are written out by hand here rather than built by presses, so the nesting presses
// produces is itself checked: all three modifiers of Shift+Ctrl+Alt+F5 surround the key, and an
// unmodified key gets only its own pair.
TEST_F(TerminalKeysTest, ModifiersArePressedAroundTheKey) {
    const std::pair<std::string, Events> cases[] = {
        {"\x01", {{kKeyLeftCtrl, true}, {'a', true}, {'a', false}, {kKeyLeftCtrl, false}}},
        {"\x1b[Z", {{kKeyLeftShift, true}, {9, true}, {9, false}, {kKeyLeftShift, false}}},
        {"\x1bx", {{kKeyLeftAlt, true}, {'x', true}, {'x', false}, {kKeyLeftAlt, false}}},
        {"\x1b[15;8~",
         {{kKeyLeftShift, true},
          {kKeyLeftCtrl, true},
          {kKeyLeftAlt, true},
          {kKeyF1 + 0x400, true},
          {kKeyF1 + 0x400, false},
          {kKeyLeftAlt, false},
          {kKeyLeftCtrl, false},
          {kKeyLeftShift, false}}},
        {"\x1c", {{kKeyBreak, true}, {kKeyBreak, false}}},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(decode(bytes), expected) << testing::PrintToString(bytes);
}

// No sequence types its letters, and none takes the key after it.
TEST_F(TerminalKeysTest, UnknownAndNonKeySequencesAreDroppedWhole) {
    const std::string sequences[] = {
        "\x1b[200~", "\x1b[201~",       "\x1b[99~",    "\x1b[1;5X",   "\x1b[?1;2c", "\x1b[<0;10;5M",
        "\x1b[I",    "\x1b[O",          "\x1b[12;40R", "\x1b[?1;2$y", "\x1b[ q",    "\x1bOz",
        "\x1b[[Z",   "\x1b[27;5;8364~", "\x1b[8364u",  "\x1b[3x",
    };
    for (const std::string& s : sequences) {
        // The trailing z proves the decoder resumes at the byte right after the dropped sequence,
        // neither swallowing it nor typing leftovers.
        const std::string bytes = s + "z";
        EXPECT_EQ(decode(bytes), presses({{'z'}})) << testing::PrintToString(bytes);
    }
}

TEST_F(TerminalKeysTest, CutOffSequencesLeaveTheNextKey) {
    // A sequence interrupted by a control byte or a new ESC is abandoned, and the interrupting
    // byte is decoded as if it came first, so the control byte in the first case still gives
    // Ctrl+A.
    const Case cases[] = {
        {"\x1b[1;5\x01", {{'a', C}}}, {"\x1b[12\x1b[A", {{kKeyUp}}},  {"\x1bO5\x1bOP", {{F(1)}}},
        {"\x1b[\x7f", {{8}}},         {"\x1b[[\x1b[B", {{kKeyDown}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.bytes), presses(c.keys)) << testing::PrintToString(c.bytes);
}

TEST_F(TerminalKeysTest, BadUtf8IsIgnoredWithoutTheBytesAfterIt) {
    // Malformed UTF-8 is dropped and decoding restarts at the next byte that can begin something;
    // valid characters with no code-page glyph are dropped the same way. A lone lead byte at the
    // very end gives nothing once decode expires it.
    const Case cases[] = {
        {"\xff"
         "a",
         {{'a'}}},
        {"\x80"
         "a",
         {{'a'}}},
        {"\xc3"
         "a",
         {{'a'}}},
        {"\xe2\x94"
         "b",
         {{'b'}}},
        {"\xc0\xaf"
         "c",
         {{'c'}}},  // overlong '/'
        {"\xe0\x80\xaf"
         "d",
         {{'d'}}},  // overlong
        {"\xed\xa0\x80"
         "e",
         {{'e'}}},  // surrogate
        {"\xf4\x90\x80\x80"
         "f",
         {{'f'}}},                  // past U+10FFFF
        {"\xc3\xc3\xa9", {{130}}},  // a cut character, then a whole one
        {"\xe2\x82\xac"
         "g",
         {{'g'}}},  // euro: valid, but no glyph
        {"\xf0\x9f\x98\x80"
         "h",
         {{'h'}}},                          // emoji
        {"\xe4\xb8\xad\xc3\xbc", {{129}}},  // a Chinese character, then u umlaut
        {"\xc3", {}},                       // cut off at the end and timed out
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.bytes), presses(c.keys)) << testing::PrintToString(c.bytes);
}

TEST_F(TerminalKeysTest, LoneEscapeWaitsThenIsTheEscKey) {
    // Esc fed at 100 ms is held, since it may begin a sequence; timeout_ms tells the caller how
    // long is left to wait at a given time.
    feed("\x1b", 100);
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(decoder.timeout_ms(100), int(TerminalKeyDecoder::kEscapeWaitMs));
    EXPECT_EQ(decoder.timeout_ms(130), int(TerminalKeyDecoder::kEscapeWaitMs) - 30);
    // Together with the checks that follow, these stamps fix the wait at 50 ms: still held at 149,
    // due at 150, and a wait that has passed reads 0, not a negative number.
    decoder.expire(149);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(decoder.timeout_ms(150), 0);
    EXPECT_EQ(decoder.timeout_ms(400), 0);
    decoder.expire(150);
    EXPECT_EQ(events, presses({{27}}));
    EXPECT_FALSE(decoder.pending());
    // Once the Esc is emitted nothing is held and the wait reads -1, as it does after input that
    // ends complete.
    EXPECT_EQ(decoder.timeout_ms(150), -1);
}

TEST_F(TerminalKeysTest, HeldBytesResolveByTheirTiming) {
    struct Timed {
        const char* name;
        std::vector<std::pair<std::string, uint32_t>> feeds;
        uint32_t expire_at;
        std::vector<Key> keys;
    };
    // Each case feeds pieces at given stamps and then expires at a given time; a gap under 50 ms
    // keeps a held ESC waiting for more, a gap of 50 or more lets it resolve first, as the x at 49
    // and at 50 shows.
    const Timed cases[] = {
        {"Alt+x inside the wait", {{"\x1b", 0}, {"x", 49}}, 1000, {{'x', A}}},
        {"Esc then x after the wait", {{"\x1b", 0}, {"x", 50}}, 1000, {{27}, {'x'}}},
        {"the wait restarts with each byte",
         {{"\x1b", 0}, {"[1;", 40}, {"5", 80}, {"A", 120}},
         1000,
         {{kKeyUp, C}}},
        {"ESC [ alone is Alt+[", {{"\x1b[", 0}}, 50, {{'[', A}}},
        {"ESC O alone is Alt+O", {{"\x1bO", 0}}, 50, {{'O', A}}},
        {"a cut sequence is dropped", {{"\x1b[1;5", 0}, {"x", 60}}, 1000, {{'x'}}},
        {"a cut SS3 is dropped", {{"\x1bO5", 0}}, 50, {}},
        {"a cut linux F-key is dropped", {{"\x1b[[", 0}}, 50, {}},
        {"two Esc presses", {{"\x1b\x1b", 0}}, 50, {{27}, {27}}},
        {"Esc then Alt+[", {{"\x1b\x1b[", 0}}, 50, {{27}, {'[', A}}},
        {"a cut rxvt Alt sequence is dropped", {{"\x1b\x1b[1", 0}}, 50, {}},
        {"Esc, then a cut character dropped", {{"\x1b\xc3", 0}}, 50, {{27}}},
        {"a character in two parts", {{"\xe2\x94", 0}, {"\x80", 30}}, 1000, {{196}}},
        {"a cut character is dropped", {{"\xe2\x94", 0}, {"a", 60}}, 1000, {{'a'}}},
        {"the clock wraps", {{"\x1b", 0xFFFFFFF0u}}, 0x22, {{27}}},
        {"the clock wraps, inside the wait",
         {{"\x1b", 0xFFFFFFF0u}, {"[B", 0x10}},
         0x10,
         {{kKeyDown}}},
    };
    for (const Timed& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh decoder per case keeps bytes held by one case out of the next.
        TerminalKeyDecoder d([this](int32_t code, bool pressed) {
            events.push_back({code, pressed});
        });
        events.clear();
        for (const auto& [bytes, at] : c.feeds) d.feed(bytes.data(), bytes.size(), at);
        // The wrap cases need elapsed time taken modulo 2^32: Esc at 0xFFFFFFF0 is 0x32 = 50 ms
        // old at 0x22 and so expires, while [B arriving at 0x10, 32 ms after it, still joins it
        // into Down.
        d.expire(c.expire_at);
        EXPECT_EQ(events, presses(c.keys));
        EXPECT_FALSE(d.pending());
    }
}

TEST_F(TerminalKeysTest, NothingHeldAfterCompleteInput) {
    // Plain letters, a whole cursor sequence and a whole character all end on complete boundaries,
    // so nothing waits afterwards, while a CSI cut after its separator must be held.
    feed("ab\x1b[A\xc3\xa9");
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(decoder.timeout_ms(0), -1);
    feed("\x1b[1;");
    EXPECT_TRUE(decoder.pending());
}

// All the table's inputs in one stream, cut at every place and fed in
// pieces of every size: the same keys, none lost or doubled.
TEST_F(TerminalKeysTest, AStreamCutAnywhereGivesTheSameKeys) {
    // Concatenating every case works because each is complete on its own, so the expected events
    // are simply the cases' keys in order.
    std::string stream;
    std::vector<Key> keys;
    for (const Case& c : cases()) {
        stream += c.bytes;
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    }
    const Events expected = presses(keys);
    ASSERT_EQ(decode(stream), expected);

    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        events.clear();
        TerminalKeyDecoder d([this](int32_t code, bool pressed) {
            events.push_back({code, pressed});
        });
        // Both halves carry the same stamp 7, so no wait can expire between them and only the
        // split itself is under test.
        d.feed(stream.data(), cut, 7);
        d.feed(stream.data() + cut, stream.size() - cut, 7);
        d.expire(1000);
        ASSERT_EQ(events, expected) << "cut at " << cut;
    }
    for (size_t piece = 1; piece <= 8; ++piece) {
        events.clear();
        TerminalKeyDecoder d([this](int32_t code, bool pressed) {
            events.push_back({code, pressed});
        });
        // Stamping each piece with its byte offset puts at most 8 ms between feeds, under the 50
        // ms Esc wait, so a sequence split across pieces still joins up; the final expire resolves
        // whatever is left.
        for (size_t at = 0; at < stream.size(); at += piece)
            d.feed(stream.data() + at, std::min(piece, stream.size() - at),
                   uint32_t(at));  // 1 ms a piece
        d.expire(uint32_t(stream.size()) + 1000);
        ASSERT_EQ(events, expected) << "pieces of " << piece;
    }
}

TEST_F(TerminalKeysTest, ABracketedPasteTypesItsTextInChunksOfAnySize) {
    // A fixed seed makes the words and chunk sizes the same on every run; one generator serves
    // both, so each round cuts the text differently.
    std::mt19937 random(1234);
    const std::string words[] = {"look ",        "north", "\r", "caf\xc3\xa9 ",
                                 "\xe2\x94\x80", "x",     "\t", "42 "};
    // clang-format off
    const std::vector<std::vector<Key>> words_keys = {
        {{'l'}, {'o'}, {'o'}, {'k'}, {' '}}, {{'n'}, {'o'}, {'r'}, {'t'}, {'h'}}, {{13}},
        {{'c'}, {'a'}, {'f'}, {130}, {' '}}, {{196}}, {{'x'}}, {{9}}, {{'4'}, {'2'}, {' '}},
    };
    // clang-format on
    std::string text = "\x1b[200~";
    std::vector<Key> keys;
    // About 10000 bytes of words go between the paste start and end markers, which give no keys,
    // so only the words' keys are expected.
    while (text.size() < 10000) {
        const size_t w = random() % std::size(words);
        text += words[w];
        keys.insert(keys.end(), words_keys[w].begin(), words_keys[w].end());
    }
    text += "\x1b[201~";
    const Events expected = presses(keys);
    for (int round = 0; round < 20; ++round) {
        events.clear();
        TerminalKeyDecoder d([this](int32_t code, bool pressed) {
            events.push_back({code, pressed});
        });
        for (size_t at = 0; at < text.size();) {
            // Chunks of 1 to 700 bytes, all at stamp 0, so the result can depend only on where the
            // chunks split.
            const size_t n = std::min(text.size() - at, size_t(1 + random() % 700));
            d.feed(text.data() + at, n, 0);
            at += n;
        }
        // No expire is called: the closing marker is complete, so nothing may be held.
        EXPECT_FALSE(d.pending());
        ASSERT_EQ(events, expected) << "round " << round;
    }
}

}  // namespace
}  // namespace quendrel

namespace quendrel {
namespace {

// A sequence longer than any key's never holds more than a key's worth of
// bytes, whether it comes at once or a byte at a time, and typing resumes
// after the byte that ends it.
TEST_F(TerminalKeysTest, ASequenceThatNeverEndsIsGivenUpAtOnce) {
    // The three introducers are CSI, SS3 and ESC before CSI; each is followed by 100000 digits,
    // none of which can end a sequence.
    for (const char* introducer : {"\x1b[", "\x1bO", "\x1b\x1b["}) {
        for (size_t piece : {size_t(1), size_t(7), size_t(4096)}) {
            SCOPED_TRACE(std::string(introducer + 1) + " in pieces of " + std::to_string(piece));
            events.clear();
            const std::string endless = introducer + std::string(100000, '1');
            for (size_t at = 0; at < endless.size(); at += piece) {
                // The member decoder is reused across all nine rounds; the ~ab feed and the
                // pending check at each round's end leave it empty for the next.
                decoder.feed(endless.data() + at, std::min(piece, endless.size() - at), 0);
                ASSERT_LE(decoder.held_bytes(), TerminalKeyDecoder::kLongestSequence);
            }
            EXPECT_TRUE(events.empty()) << "no digit of the sequence is typed";
            // Its final byte ends it; what follows is typed again.
            feed("~ab", 0);
            EXPECT_EQ(events, presses({{'a'}, {'b'}}));
            EXPECT_FALSE(decoder.pending());
        }
    }
    // A byte that cannot belong ends it too, and counts as a key.
    events.clear();
    // Two hundred separators, then a control byte: the control byte ends the sequence and is
    // itself decoded as Ctrl+A, and x follows normally.
    feed("\x1b[" + std::string(200, ';') + "\x01x", 0);
    EXPECT_EQ(events, presses({{'a', C}, {'x'}}));
    // So does a quiet moment.
    events.clear();
    feed("\x1b[" + std::string(200, '2'), 0);
    EXPECT_TRUE(decoder.pending());
    // With no byte to end it, only the expiry drops the held digits, and nothing is typed for
    // them.
    decoder.expire(1000);
    EXPECT_FALSE(decoder.pending());
    feed("q", 1000);
    EXPECT_EQ(events, presses({{'q'}}));
}

}  // namespace
}  // namespace quendrel
