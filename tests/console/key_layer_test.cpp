/*
 * Tests KeyLayer through the KeyTest fixture. key_down and key_up feed a character buffer read by
 * poll, a hit queue read by key_hit and take_hits, status bytes in emulated memory and a port byte
 * queue, while KeyTrapTable can claim a press before any of these see it. Lock states arrive
 * through start_up and sync_lock_keys, and Pause, Break and traps reach the program through
 * RunState flags and RuntimeErrors checkpoints. Later tests cover the idle back-off in poll and
 * wait_for_key, the doorbell on a real HostPlatform, and producer threads running against the
 * program thread.
 */
#include "runtime/console/key_layer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "key_fixture.h"
#include "runtime/platform/host_platform.h"

namespace quendrel {
namespace {

using namespace std::chrono_literals;
using Hits = std::vector<int32_t>;
using Pairs = std::vector<std::pair<int, int>>;

// Each down and each up adds one hit entry: the press as the positive code and the release as its
// negative. Code 13 comes back from poll as a carriage return, and an empty poll means the buffer
// has run dry.
TEST_F(KeyTest, TypedKeysComeBackInOrder) {
    for (int c : {int('a'), int('b'), 13}) {
        keys.key_down(c);
        keys.key_up(c);
    }
    EXPECT_EQ(poll(), "a");
    EXPECT_EQ(poll(), "b");
    EXPECT_EQ(poll(), "\r");
    EXPECT_EQ(poll(), "");
    EXPECT_EQ(take_hits(), (Hits{97, -97, 98, -98, 13, -13}));
}

// Sixteen taps go in but only fifteen come out, so the sixteenth ('p') is dropped rather than
// overwriting an unread key.
TEST_F(KeyTest, BufferHoldsFifteenKeys) {
    for (int i = 0; i < 16; ++i) tap('a' + i);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(poll(), std::string(1, char('a' + i)));
    EXPECT_EQ(poll(), "");
    // The ring goes on working after wrapping.
    tap('z');
    EXPECT_EQ(poll(), "z");
}

// start_up resets head and tail to the same offset, 0x001E (30 in the later start-up test), and
// also empties the hit queue, so the earlier tap leaves no trace.
TEST_F(KeyTest, StartUpEmptiesTheBuffer) {
    tap('a');
    keys.start_up(LockKeyStates{});
    EXPECT_EQ(memory.read16(KeyLayer::kBufferHead), 0x001E);
    EXPECT_EQ(memory.read16(KeyLayer::kBufferTail), 0x001E);
    EXPECT_EQ(keys.key_hit(), 0);
    EXPECT_EQ(poll(), "");
}

// The keypad key gives a two-byte poll result with a zero lead byte. Its hit entry carries bit 32
// as a keypad mark above the 0x4800 code. next_key_hit_entry consumes the press, so key_hit then
// returns the release, -0x4800.
TEST_F(KeyTest, KeypadEightWithAndWithoutNumLock) {
    tap(200008);
    EXPECT_EQ(poll(), std::string("\0\x48", 2));
    uint64_t entry = 0;
    ASSERT_TRUE(keys.next_key_hit_entry(entry));
    EXPECT_EQ(entry, (uint64_t(1) << 32) | 0x4800);
    EXPECT_EQ(keys.key_hit(), -0x4800);

    // Per the trap test's comment, this is keypad 8 with Num Lock on: it types "8" and reports the
    // same hits as the main-keyboard '8' (56).
    tap(100264);
    EXPECT_EQ(poll(), "8");
    EXPECT_EQ(take_hits(), (Hits{56, -56}));

    tap('8');
    ASSERT_TRUE(keys.next_key_hit_entry(entry));
    EXPECT_EQ(entry, uint64_t(56));  // the main-keyboard 8 carries no keypad mark
}

// key_is_down answers -1 for held and 0 for not held. Asking for a main code also counts its
// keypad twin as held, as the table below checks pair by pair.
TEST_F(KeyTest, KeyIsDownCountsTheKeypadTwin) {
    keys.key_down(kKeypadEnter);
    EXPECT_EQ(keys.key_is_down(13), -1);
    EXPECT_EQ(keys.key_is_down(kKeypadEnter), -1);
    keys.key_up(kKeypadEnter);
    EXPECT_EQ(keys.key_is_down(13), 0);

    const std::pair<int32_t, int32_t> twins[] = {
        {'*', 100268},    {'+', 100270},    {'-', 100269},    {'.', 100266},
        {'/', 100267},    {'0', 100256},    {'9', 100265},    {0x5200, 200000},
        {0x4F00, 200001}, {0x4C00, 200005}, {0x4800, 200008}, {0x5300, 200010},
    };
    // Each twin is released before the next is pressed, so the 0 check shows that no earlier pair
    // leaves state behind.
    for (const auto& [code, twin] : twins) {
        keys.key_down(twin);
        EXPECT_EQ(keys.key_is_down(code), -1) << code;
        keys.key_up(twin);
        EXPECT_EQ(keys.key_is_down(code), 0) << code;
    }
    // A keypad key does not count as down through the main-keyboard key.
    keys.key_down('5');
    EXPECT_EQ(keys.key_is_down(100261), 0);
}

// Codes of zero or below return 0 and set error 5. The error is cleared between calls so the
// second check proves that -3 sets it on its own.
TEST_F(KeyTest, KeyIsDownRefusesCodesBelowOne) {
    EXPECT_EQ(keys.key_is_down(0), 0);
    EXPECT_EQ(error(), 5);
    clear_error();
    EXPECT_EQ(keys.key_is_down(-3), 0);
    EXPECT_EQ(error(), 5);
}

// A release with no press before it adds no hit entry.
TEST_F(KeyTest, ReleaseWithoutPressIsNotReported) {
    keys.key_up('z');
    EXPECT_EQ(keys.key_hit(), 0);
}

// Auto-repeat reports every press and types every repeat, yet one release is enough to clear the
// held state.
TEST_F(KeyTest, AutoRepeatKeepsOneHeldEntry) {
    keys.key_down('q');
    keys.key_down('q');
    keys.key_up('q');
    EXPECT_EQ(keys.key_is_down('q'), 0);
    EXPECT_EQ(take_hits(), (Hits{113, 113, -113}));
    EXPECT_EQ(poll(), "q");
    EXPECT_EQ(poll(), "q");
}

// 8,200 taps make 16,400 entries and 8,209 of them are dropped. Entry 8,209 (counting from 0) is
// odd, so it is a release, that of tap 4,104, giving the front value -(300 + 4104).
TEST_F(KeyTest, HitQueueDropsTheOldestWhenFull) {
    // 16,400 entries into a ring that keeps 8,191.
    for (int32_t i = 0; i < 8200; ++i) tap(300 + i);
    Hits hits = take_hits();
    ASSERT_EQ(hits.size(), 8191u);
    EXPECT_EQ(hits.front(), -(300 + 4104));
    EXPECT_EQ(hits.back(), -(300 + 8199));
}

TEST_F(KeyTest, StatusBytesFollowModifiersLocksAndInsert) {
    // Before any key is pressed, the third status byte already holds 0x10.
    EXPECT_EQ(memory.read8(KeyLayer::kStatusFlags3), 0x10);
    struct Case {
        int32_t code;
        uint8_t b417, b418, b496;
    };
    // Columns give the bytes at 0x417, 0x418 and 0x496 while the key is held. Shift and the shared
    // Ctrl and Alt bits sit in 0x417; the left Ctrl and Alt bits are in 0x418 and the right ones
    // in 0x496. Insert sets 0x80 in both of the first two bytes.
    const Case cases[] = {
        {kKeyRightShift, 0x01, 0, 0x10},  {kKeyLeftShift, 0x02, 0, 0x10},
        {kKeyLeftCtrl, 0x04, 0x01, 0x10}, {kKeyRightCtrl, 0x04, 0, 0x11},
        {kKeyLeftAlt, 0x08, 0x02, 0x10},  {kKeyRightAlt, 0x08, 0, 0x12},
        {kKeySysReq, 0, 0x04, 0x10},      {kKeyInsert, 0x80, 0x80, 0x10},
    };
    // Each key is released before the next one is pressed, so exact equality shows that only that
    // key's bits are set. Insert comes last, which is why its mode bit remains after the loop.
    for (const Case& c : cases) {
        keys.key_down(c.code);
        EXPECT_EQ(memory.read8(0x417), c.b417) << c.code;
        EXPECT_EQ(memory.read8(0x418), c.b418) << c.code;
        EXPECT_EQ(memory.read8(0x496), c.b496) << c.code;
        keys.key_up(c.code);
    }
    // Insert mode stays on after the key is let go.
    EXPECT_EQ(memory.read8(0x417), 0x80);
    EXPECT_EQ(memory.read8(0x418), 0x00);
}

// The first press toggles insert mode on and the repeat does not toggle it back. A plain tap turns
// it off, and a tap with Shift held leaves it off.
TEST_F(KeyTest, InsertTogglesOnlyWithoutModifiersAndNotOnRepeat) {
    keys.key_down(kKeyInsert);
    keys.key_down(kKeyInsert);  // auto-repeat
    EXPECT_EQ(keys.key_is_down(kInsertState), -1);
    keys.key_up(kKeyInsert);
    tap(kKeyInsert);
    EXPECT_EQ(keys.key_is_down(kInsertState), 0);
    keys.key_down(kKeyLeftShift);
    tap(kKeyInsert);
    EXPECT_EQ(keys.key_is_down(kInsertState), 0);
}

// Scroll Lock toggles bit 0x10 of 0x417 on the first press only. While the key is held, bit 0x10
// of 0x418 is set.
TEST_F(KeyTest, ScrollLockIsKeptInSoftware) {
    keys.key_down(kKeyScrollLockKey);
    keys.key_down(kKeyScrollLockKey);  // auto-repeat does not toggle back
    EXPECT_EQ(memory.read8(0x418) & 0x10, 0x10);
    keys.key_up(kKeyScrollLockKey);
    EXPECT_EQ(memory.read8(0x417) & 0x10, 0x10);
    // The system never reports the toggle; the synchronisation leaves it.
    keys.sync_lock_keys(LockKeyStates{});
    EXPECT_EQ(keys.key_is_down(kScrollLockState), -1);
    keys.key_down(kKeyScrollLockKey);
    keys.key_up(kKeyScrollLockKey);
    EXPECT_EQ(memory.read8(0x417) & 0x10, 0);
    EXPECT_EQ(take_hits(), (Hits{kKeyScrollLockKey, kKeyScrollLockKey, -kKeyScrollLockKey,
                                 kKeyScrollLockKey, -kKeyScrollLockKey}));
}

// Turning a lock on is reported as a press of that lock key and turning it off as a release. A
// repeated sync with unchanged states adds no hit.
TEST_F(KeyTest, LockSynchronisationFollowsTheSystemToggles) {
    LockKeyStates locks;
    locks.caps_toggled = true;
    keys.sync_lock_keys(locks);
    keys.sync_lock_keys(locks);  // no change, nothing reported
    EXPECT_EQ(memory.read8(0x417), 0x40);
    locks.caps_toggled = false;
    locks.num_toggled = true;
    keys.sync_lock_keys(locks);
    EXPECT_EQ(memory.read8(0x417), 0x20);
    EXPECT_EQ(take_hits(), (Hits{kKeyCapsLock, -kKeyCapsLock, kKeyNumLock}));
}

// Lock and modifier states taken at start-up only set status bits: no hits are queued, nothing is
// buffered, and no Break or Pause is raised even though Ctrl is held with both locks.
TEST_F(KeyTest, StartUpTakesLocksAndHeldModifiersWithoutActingOnThem) {
    LockKeyStates locks;
    locks.scroll_toggled = locks.scroll_down = true;
    locks.left_ctrl = locks.right_shift = locks.left_alt = true;
    locks.caps_toggled = locks.num_toggled = true;
    keys.start_up(locks);
    // Ctrl with Scroll Lock and Num Lock would be Break and Pause as presses.
    EXPECT_EQ(run.stop_program.load(), 0);
    EXPECT_EQ(run.user_pause.load(), 0);
    // 0x417 holds right Shift 0x01, Ctrl 0x04, Alt 0x08, Scroll 0x10, Num 0x20 and Caps 0x40.
    // 0x418 holds left Ctrl 0x01, left Alt 0x02 and the held Scroll key 0x10.
    EXPECT_EQ(memory.read8(0x417), 0x01 | 0x04 | 0x08 | 0x10 | 0x20 | 0x40);
    EXPECT_EQ(memory.read8(0x418), 0x01 | 0x02 | 0x10);
    EXPECT_EQ(keys.key_hit(), 0);
    EXPECT_EQ(memory.read16(KeyLayer::kBufferHead), 30);
    EXPECT_EQ(memory.read16(KeyLayer::kBufferTail), 30);
}

// The Break press sets stop_program and is withheld from the hit queue, so key_hit sees only the
// release.
TEST_F(KeyTest, BreakStopsTheProgramOrIsLeftToAProgramThatHandlesExits) {
    tap(kKeyBreak);
    EXPECT_EQ(run.stop_program.load(), 1);
    EXPECT_EQ(keys.key_hit(), -kKeyBreak);  // only the release is reported
    run.stop_program.store(0);

    // Ctrl with Scroll Lock is also Break: it sets stop_program and does not toggle the Scroll
    // Lock state.
    keys.key_down(kKeyLeftCtrl);
    keys.key_down_with(kKeyScrollLockKey, kModCtrl);
    EXPECT_EQ(run.stop_program.load(), 1);
    EXPECT_EQ(keys.key_is_down(kScrollLockState), 0);
    run.stop_program.store(0);

    // Once the program handles exits, Break raises exit_requests instead of stopping the program,
    // and it types nothing.
    run.exit_handled_by_program.store(1);
    keys.key_down(kKeyBreak);
    EXPECT_EQ(run.stop_program.load(), 0);
    EXPECT_EQ(run.exit_requests.load(), 2);
    EXPECT_EQ(poll(), "");
}

// Releasing Pause leaves user_pause and pending_event set, so the next statement checkpoint
// blocks.
TEST_F(KeyTest, PauseHoldsTheCheckpointUntilTheNextKeyPress) {
    keys.key_down(kKeyPause);
    keys.key_up(kKeyPause);
    EXPECT_EQ(run.user_pause.load(), 1);
    EXPECT_EQ(run.pending_event.load(), 1);

    // The checkpoint runs on another thread because it blocks. The timeouts show it is still held
    // after 50 ms and again after the second Pause.
    auto checkpoint = std::async(std::launch::async, [&] { errors.statement_checkpoint(1); });
    EXPECT_EQ(checkpoint.wait_for(50ms), std::future_status::timeout);
    keys.key_down(kKeyPause);  // Pause again keeps it paused
    EXPECT_EQ(checkpoint.wait_for(30ms), std::future_status::timeout);
    // The first non-Pause press ends the pause. That key is marked held, but it is neither
    // buffered nor typed.
    keys.key_down('x');
    EXPECT_EQ(checkpoint.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(run.user_pause.load(), 0);
    // The key that ended the pause goes no further.
    EXPECT_EQ(poll(), "");
    EXPECT_EQ(keys.key_is_down('x'), -1);
}

// A Num Lock toggle that arrives through sync while Ctrl is held raises a pause, just like a
// pressed Ctrl+Num Lock.
TEST_F(KeyTest, CtrlNumLockPauses) {
    keys.key_down(kKeyLeftCtrl);
    LockKeyStates locks;
    locks.num_toggled = true;
    locks.left_ctrl = true;
    keys.sync_lock_keys(locks);
    EXPECT_EQ(run.user_pause.load(), 1);
}

// Counts the calls KeyLayer makes to step the window's full-screen state.
class CountingWindow : public WindowControl {
public:
    void step_full_screen() override { ++steps; }
    int steps = 0;
};

// Right Alt with main Enter steps full screen once and types nothing. Keypad Enter under Alt does
// not step, and it leaves the single buffer pair seen by take_pairs.
TEST_F(KeyTest, AltEnterStepsFullScreen) {
    CountingWindow window;
    keys.set_window(&window);
    keys.key_down(kKeyRightAlt);
    keys.key_down(13);
    keys.key_up(13);
    tap(kKeypadEnter);  // keypad Enter is not Enter here
    EXPECT_EQ(window.steps, 1);
    EXPECT_EQ(take_pairs(), (Pairs{{0, 0xA6}}));
}

// 'a' queues 30 on make and 158 (30 + 128) on break. The repeated Shift down queues 42 only once,
// F1 gives 59 and 187, and code 1 adds no bytes.
TEST_F(KeyTest, PortQueueHoldsMakeAndBreakCodes) {
    tap('a');
    keys.key_down(kKeyLeftShift);
    keys.key_down(kKeyLeftShift);  // the same byte twice is queued once
    keys.key_up(kKeyLeftShift);
    tap(kKeyF1);
    tap(1);  // a character without a key has no codes
    EXPECT_EQ(keys.port_bytes(), (std::vector<uint8_t>{30, 158, 42, 170, 59, 187}));
    // The 200 taps give 400 more bytes on top of the first 6, but the queue keeps 256. The last
    // byte is the release of 'b', since i = 199 is odd.
    for (int i = 0; i < 200; ++i) tap('a' + i % 2);
    std::vector<uint8_t> bytes = keys.port_bytes();
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes.back(), 48 + 128);  // b released last
}

// -------------------------------------------------------------- traps and soft keys

TEST_F(KeyTest, TrappedKeyIsReportedNeitherAsPressNorAsRelease) {
    // With trap 1 on, F1 goes to the trap table alone: it adds no hit, no character and no
    // release. It raises pending_event so that the next checkpoint runs the handler and clears the
    // pending count.
    int handled = 0;
    traps.set_handler(1, [&] { ++handled; });
    traps.set_trap_state(1, KeyTrapTable::kTrapOn);
    keys.key_down(kKeyF1);
    keys.key_up(kKeyF1);
    EXPECT_EQ(keys.key_hit(), 0);
    EXPECT_EQ(poll(), "");
    EXPECT_EQ(traps.pending_count(1), 1);
    EXPECT_EQ(run.pending_event.load(), 1);
    errors.statement_checkpoint(1);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(traps.pending_count(1), 0);
}

// Trap 11 is given a handler but starts off, so Up is reported as usual.
TEST_F(KeyTest, TrapStatesDecideWhatAPressDoes) {
    traps.set_handler(11, [] {});
    // Off: the key is reported as usual.
    keys.key_down(kKeyUp);
    keys.key_up(kKeyUp);
    EXPECT_EQ(take_hits(), (Hits{kKeyUp, -kKeyUp}));
    // Stopped: one press is remembered, however many come.
    traps.set_trap_state(11, KeyTrapTable::kTrapStopped);
    tap(kKeyUp);
    tap(100264);  // keypad 8 with Num Lock on is the alternate code
    EXPECT_EQ(traps.pending_count(11), 1);
    EXPECT_EQ(keys.key_hit(), 0);
    EXPECT_FALSE(traps.take_one());
    // On: each press counts.
    traps.set_trap_state(11, KeyTrapTable::kTrapOn);
    tap(kKeyUp);
    EXPECT_EQ(traps.pending_count(11), 2);
    EXPECT_TRUE(traps.take_one());
    EXPECT_TRUE(traps.take_one());
    EXPECT_FALSE(traps.take_one());
}

// Each user key definition is two bytes, a flag byte and then a scan byte, as user_flags and
// user_scan read back for slot 15.
TEST_F(KeyTest, UserDefinedTrapKeysCompareScanAndModifiers) {
    traps.key_define(15, temp_text("\x04\x2E"));                  // Ctrl + C
    traps.key_define(16, temp_text(std::string("\x00\x2A", 2)));  // a Shift key
    traps.key_define(17, temp_text("\x80\x48"));                  // extended Up
    traps.key_define(18, temp_text("\x40\x1E"));                  // A with Caps Lock on
    for (int slot = 15; slot <= 18; ++slot) {
        traps.set_handler(slot, [] {});
        traps.set_trap_state(slot, KeyTrapTable::kTrapOn);
    }
    ASSERT_EQ(error(), 0);
    EXPECT_EQ(traps.user_scan(15), 0x2E);
    EXPECT_EQ(traps.user_flags(15), 0x04);

    // Only presses that no trap claims stay in the hit list below. The trapped Ctrl+C, right
    // Shift, extended Up and Caps-Lock A are missing from it.
    tap('c');  // no Ctrl: not this trap
    EXPECT_EQ(traps.pending_count(15), 0);
    keys.key_down(kKeyRightCtrl);
    tap('c');
    EXPECT_EQ(traps.pending_count(15), 1);
    keys.key_up(kKeyRightCtrl);

    // The Shift flag is not compared for a Shift key itself.
    tap(kKeyRightShift);
    EXPECT_EQ(traps.pending_count(16), 1);

    tap(200008);  // keypad Up is not an extended key
    EXPECT_EQ(traps.pending_count(17), 0);
    tap(kKeyUp);
    EXPECT_EQ(traps.pending_count(17), 1);

    tap('a');
    EXPECT_EQ(traps.pending_count(18), 0);
    // Caps Lock is turned on through sync because slot 18 compares the 0x40 flag. This sync also
    // adds the kKeyCapsLock press, the last hit in the list.
    keys.sync_lock_keys([] {
        LockKeyStates s;
        s.caps_toggled = true;
        return s;
    }());
    tap('A');
    EXPECT_EQ(traps.pending_count(18), 1);

    EXPECT_EQ(take_hits(), (Hits{99, -99, kKeyRightCtrl, -kKeyRightCtrl, kKeyUp, -kKeyUp, 97, -97,
                                 kKeyCapsLock}));

    // Defining an empty string clears the slot's scan code to 0.
    traps.key_define(15, temp_text(""));
    EXPECT_EQ(traps.user_scan(15), 0);
}

// Counts the calls the trap table makes to redraw the soft-key line.
class RedrawCounter : public SoftKeyRedraw {
public:
    void redraw_soft_key_line() override { ++redraws; }
    int redraws = 0;
};

// Each key_define on a soft-key slot asks for one redraw. Slot 31 is read back as soft key 12.
TEST_F(KeyTest, SoftKeyTypesItsText) {
    RedrawCounter redraw;
    traps.set_soft_key_redraw(&redraw);
    traps.key_define(2, temp_text("hi\r"));
    traps.key_define(31, temp_text("F12"));
    EXPECT_EQ(redraw.redraws, 2);
    EXPECT_EQ(traps.soft_key_text(2), "hi\r");
    EXPECT_EQ(traps.soft_key_text(12), "F12");

    // The press on code kKeyF1 + 0x100 reaches soft key 2 and types its text. Each character is
    // reported as its own press and release, so 'h' is not left held.
    keys.key_down(kKeyF1 + 0x100);
    keys.key_up(kKeyF1 + 0x100);
    EXPECT_EQ(poll(), "h");
    EXPECT_EQ(poll(), "i");
    EXPECT_EQ(poll(), "\r");
    EXPECT_EQ(take_hits(), (Hits{104, -104, 105, -105, 13, -13}));
    EXPECT_EQ(keys.key_is_down('h'), 0);

    // A trap on the same key takes the press first.
    traps.set_handler(2, [] {});
    traps.set_trap_state(2, KeyTrapTable::kTrapOn);
    tap(0x3C00);
    EXPECT_EQ(poll(), "");
    EXPECT_EQ(traps.pending_count(2), 1);
}

// Slots 0, 11, 14, 32 and -1 are refused with error 5, and so is text of 16 characters, while 15
// characters are accepted.
TEST_F(KeyTest, KeyDefinitionsOutsideTheirSlotsOrTooLongAreRefused) {
    for (int32_t slot : {0, 11, 14, 32, -1}) {
        traps.key_define(slot, temp_text("x"));
        EXPECT_EQ(error(), 5) << slot;
        clear_error();
    }
    traps.key_define(1, temp_text(std::string(16, 'x')));
    EXPECT_EQ(error(), 5);
    clear_error();
    traps.key_define(1, temp_text(std::string(15, 'x')));
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(traps.soft_key_text(1).size(), 15u);
    // Temporaries are released whether or not the definition was taken.
    EXPECT_EQ(strings.temp_count(), 1u);
}

// key_event starts at 0. A release with no press leaves it at 0, and a press, even of a modifier,
// sets it to 1.
TEST_F(KeyTest, KeyPressRaisesTheKeyEvent) {
    keys.key_event.store(0);
    keys.key_up('a');
    EXPECT_EQ(keys.key_event.load(), 0);
    keys.key_down(kKeyLeftShift);
    EXPECT_EQ(keys.key_event.load(), 1);
}

// -------------------------------------------------------------- idle polling

TEST_F(KeyTest, EmptyPollsTurnIntoShortSleepsAndAWaitingKeyReturnsAtOnce) {
    // With sleeps advancing the fake clock, elapsed time shows whether poll slept. The first
    // kBusyPolls empty polls leave the clock unchanged, and each of the next 50 adds 1 ms.
    platform.sleeps_advance_clock = true;
    uint32_t start = platform.clock_ms();
    for (uint32_t i = 0; i < KeyLayer::kBusyPolls; ++i) poll();
    EXPECT_EQ(platform.clock_ms(), start);  // a short run only yields
    for (int i = 0; i < 50; ++i) poll();
    EXPECT_EQ(platform.clock_ms(), start + 50);  // then 1 ms per poll

    // A key found by poll restarts the empty run, so the empty poll right after it again costs no
    // time.
    tap('q');
    uint32_t before = platform.clock_ms();
    EXPECT_EQ(poll(), "q");
    EXPECT_EQ(poll(), "");
    EXPECT_EQ(platform.clock_ms(), before);  // the key reset the run

    // A program that polls now and then never sleeps in poll_key.
    for (uint32_t i = 0; i < 3 * KeyLayer::kBusyPolls; ++i) {
        platform.advance_ms(KeyLayer::kIdleGapMs + 1);
        uint32_t t = platform.clock_ms();
        poll();
        ASSERT_EQ(platform.clock_ms(), t);
    }
}

TEST_F(KeyTest, ALongRunOfEmptyPollsWaitsForTheDoorbellButNotWhileAnEventWaits) {
    platform.sleeps_advance_clock = true;
    // After the busy run and the short-sleep run, each further empty poll waits kIdleWaitMs for
    // the doorbell.
    for (uint32_t i = 0; i < KeyLayer::kBusyPolls + KeyLayer::kShortSleepPolls; ++i) poll();
    uint32_t before = platform.clock_ms();
    poll();
    EXPECT_EQ(platform.clock_ms(), before + KeyLayer::kIdleWaitMs) << "a long wait";
    poll();
    EXPECT_EQ(platform.clock_ms(), before + 2 * KeyLayer::kIdleWaitMs) << "the run goes on";

    // The program must reach its checkpoint: no wait while an event waits.
    run.pending_event.store(1);
    before = platform.clock_ms();
    poll();
    EXPECT_EQ(platform.clock_ms(), before);
    run.pending_event.store(0);
    // Nor while a key waits in the buffer.
    keys.key_down('z');
    before = platform.clock_ms();
    EXPECT_TRUE(keys.wait_for_key(1000));
    EXPECT_EQ(platform.clock_ms(), before);
    EXPECT_EQ(poll(), "z");
}

// The doorbell on the real clock: what a waiting program may wait for
// rings it, and the ring ends a wait far longer than any deadline here.
TEST(KeyDoorbellTest, KeysAndEventsRingTheDoorbellAndEndAWaitAtOnce) {
    // Each case builds a fresh stack on a real HostPlatform and snapshots doorbell_count before
    // the wait starts, so only the cause can end it. The 50 ms timeout shows the wait really
    // blocked. The release case presses first because a release with no press is not reported.
    struct Case {
        const char* what;
        void (*before)(KeyLayer&);  // set-up that rings before the wait
        void (*cause)(KeyLayer&, RuntimeErrors&);
    };
    const Case cases[] = {
        {"a key pressed", [](KeyLayer&) {}, [](KeyLayer& k, RuntimeErrors&) { k.key_down('a'); }},
        {"a key released", [](KeyLayer& k) { k.key_down('a'); },
         [](KeyLayer& k, RuntimeErrors&) { k.key_up('a'); }},
        {"Pause", [](KeyLayer&) {}, [](KeyLayer& k, RuntimeErrors&) { k.key_down(kKeyPause); }},
        {"Ctrl+Break", [](KeyLayer&) {},
         [](KeyLayer& k, RuntimeErrors&) { k.key_down(kKeyBreak); }},
        {"a runtime error", [](KeyLayer&) {},
         [](KeyLayer&, RuntimeErrors& e) { e.raise_error(ErrorCode::IllegalFunctionCall); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostPlatform host;
        RunState run;
        RuntimeErrors errors{run, host};
        EmulatedMemory memory;
        StringHeap strings{errors, memory};
        KeyTrapTable traps{errors, strings};
        KeyLayer keys{errors, host, memory, strings, traps};
        keys.start_up(LockKeyStates{});
        c.before(keys);
        const uint32_t seen = host.doorbell_count();
        auto waiting = std::async(std::launch::async, [&] { host.wait_doorbell(seen, 60000); });
        EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
        c.cause(keys, errors);
        EXPECT_EQ(waiting.wait_for(10s), std::future_status::ready);
    }
}

// While an error is pending, both poll and key_hit return nothing, yet the key stays queued and
// comes back once the error is cleared.
TEST_F(KeyTest, PollWhileAnErrorIsPendingReadsNothing) {
    tap('a');
    errors.raise_error(ErrorCode::IllegalFunctionCall);
    EXPECT_EQ(poll(), "");
    EXPECT_EQ(keys.key_hit(), 0);
    clear_error();
    EXPECT_EQ(poll(), "a");
}

// -------------------------------------------------------------- threads

TEST_F(KeyTest, ProducersAndTheProgramThreadShareTheRingsSafely) {
    // One thread toggles Caps Lock 2,000 times, another taps 2,000 letters, and this thread drains
    // the queues while calling poll and key_is_down. Letters are counted only as positive codes
    // between 'a' and 'z'. At most 4,000 letter entries plus 2,000 Caps entries fit well within
    // the 8,191-entry hit queue, so none are dropped.
    std::atomic<bool> done{false};
    std::thread frame([&] {
        LockKeyStates locks;
        for (int i = 0; i < 2000; ++i) {
            locks.caps_toggled = i % 2;
            keys.sync_lock_keys(locks);
        }
    });
    std::thread window([&] {
        for (int i = 0; i < 2000; ++i) tap('a' + i % 26);
        done = true;
    });
    int64_t letters = 0;
    auto count = [&] {
        while (int32_t c = keys.key_hit())
            if (c >= 'a' && c <= 'z') ++letters;
    };
    while (!done.load()) {
        count();
        poll();
        keys.key_is_down('a');
    }
    frame.join();
    window.join();
    count();
    EXPECT_EQ(letters, 2000);
}

}  // namespace
}  // namespace quendrel
