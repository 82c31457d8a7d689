/*
 * Drives WindowInput directly, with no window: tests call its hook, raw-key, mouse and key entry
 * points and check what it leaves in the RunState's exit bits, the MouseRing, a TestPlatform's
 * doorbell count and the calls a RecordingKeys collects. Members are built in declaration order,
 * so the storage exists before the ring and the ring before the input.
 */
#include "runtime/window/window_input.h"

#include "runtime/window/window_keys.h"

#include <gtest/gtest.h>

#include "support/test_platform.h"

#include <string>
#include <vector>

namespace quendrel {
namespace {

// Records each key call as text, in order; key_held answers false for every code.
class RecordingKeys : public KeyEvents {
public:
    void key_down(int32_t code) override { events.push_back("down " + std::to_string(code)); }
    void key_down_with(int32_t code, KeyModifiers) override {
        events.push_back("down with " + std::to_string(code));
    }
    void key_up(int32_t code) override { events.push_back("up " + std::to_string(code)); }
    bool key_held(int32_t) const override { return false; }
    std::vector<std::string> events;
};

class WindowInputTest : public ::testing::Test {
protected:
    WindowInputTest() { input.set_key_events(&keys); }
    // back counts from the newest entry, so 0 is the last written and 1 the one before it.
    MouseEvent last(uint64_t back = 0) const { return ring.at(ring.written() - 1 - back); }

    RunState run;
    // Gives the ring kEntries * 12 bytes.
    std::vector<uint8_t> storage = std::vector<uint8_t>(MouseRing::kEntries * 12);
    MouseRing ring{storage.data()};
    WindowInput input{run, ring};
    RecordingKeys keys;
};

// A waiting program may wait for a close request or a click; movement
// comes too often to wake it for each step.
TEST(WindowInputDoorbellTest, CloseRequestsAndButtonsRingTheDoorbellMovementDoesNot) {
    struct Case {
        const char* what;
        void (*cause)(WindowInput&);
        bool rings;
    };
    const Case cases[] = {
        {"close request", [](WindowInput& i) { i.window_event_hook(1, 0, 0); }, true},
        {"button", [](WindowInput& i) { i.mouse_button(0, 0, 5, 5); }, true},
        {"wheel", [](WindowInput& i) { i.mouse_wheel(0, 1, 5, 5); }, true},
        {"movement", [](WindowInput& i) { i.mouse_motion(6, 6); }, false},
        {"raw movement", [](WindowInput& i) { i.window_event_hook(3, 2, 1); }, false},
    };
    TestPlatform platform;
    RunState run;
    std::vector<uint8_t> storage(MouseRing::kEntries * 12);
    MouseRing ring{storage.data()};
    WindowInput input{run, ring, &platform};
    for (const Case& c : cases) {
        const uint32_t before = platform.doorbell_count();
        c.cause(input);
        EXPECT_EQ(platform.doorbell_count() != before, c.rings) << c.what;
    }
}

TEST_F(WindowInputTest, CloseRequestOnlySetsItsBit) {
    // With bit 2 already set, the close request adds bit 1 to give 3. An unknown event kind, 9, is
    // refused with -1.
    run.exit_requests.store(2);
    EXPECT_EQ(input.window_event_hook(1, 0, 0), 0);
    EXPECT_EQ(run.exit_requests.load(), 3);
    EXPECT_EQ(input.window_event_hook(9, 0, 0), -1);
}

TEST_F(WindowInputTest, PauseAndBreakCodesGoToTheKeyLayer) {
    // Kind 2 carries a code and a direction (1 down, -1 up). Only the Pause and Break codes are
    // taken, so 65 is refused.
    EXPECT_EQ(input.window_event_hook(2, 100019, 1), 0);
    EXPECT_EQ(input.window_event_hook(2, 100318, -1), 0);
    EXPECT_EQ(input.window_event_hook(2, 65, 1), -1);
    EXPECT_EQ(keys.events, (std::vector<std::string>{"down 100019", "up 100318"}));
}

TEST_F(WindowInputTest, PauseKeyIsBreakWithControlAndReleasesAsItWasPressed) {
    const uint32_t pause = 0xFF13, control = 4;
    // Pause with the Control bit (4) is Break, 100318. Each release keeps the code chosen at its
    // press, whatever the modifiers are then.
    input.raw_key(pause, control, true);
    input.raw_key(pause, 0, false);  // Ctrl let go first
    input.raw_key(pause, 0, true);
    input.raw_key(pause, control, false);
    input.raw_key('a', 0, true);
    // Only Pause and Break: the other raw keys are FreeGLUT's to report.
    EXPECT_EQ(keys.events,
              (std::vector<std::string>{"down 100318", "up 100318", "down 100019", "up 100019"}));
}

TEST_F(WindowInputTest, ButtonsCountFromOneAndMotionCarriesTheMask) {
    // Button numbers from 0 become bits from 1: button 0 is 1, and button 2 adds 4 to give 5.
    // Motion repeats the held mask, and a release clears only its own bit.
    input.mouse_button(0, 0, 10, 20);
    EXPECT_EQ(last().buttons, 1);
    input.mouse_button(2, 0, 11, 21);
    EXPECT_EQ(last().buttons, 5);
    input.mouse_motion(30, 40);
    EXPECT_EQ(last().x, 30);
    EXPECT_EQ(last().buttons, 5);
    input.mouse_button(0, 1, 30, 40);
    EXPECT_EQ(last().buttons, 4);
    // A wheel step writes two entries, a press and then a release. Direction -1 uses bit 16 and +1
    // uses bit 8. With the earlier presses, motion and release, that makes 8 entries.
    input.mouse_wheel(0, -1, 5, 6);
    EXPECT_EQ(last(1).buttons, 4 | 16);  // button 5 down, then up
    EXPECT_EQ(last().buttons, 4);
    input.mouse_wheel(0, 1, 5, 6);
    EXPECT_EQ(last(1).buttons, 4 | 8);
    EXPECT_EQ(ring.written(), 8u);
}

TEST_F(WindowInputTest, RawMovementIsRelativeAndZeroMovesAreDropped) {
    // Kind 3 is relative movement; a 0,0 move writes nothing.
    input.window_event_hook(3, 0, 0);
    EXPECT_EQ(ring.written(), 0u);
    input.window_event_hook(3, -3, 4);
    EXPECT_EQ(last().relative, 1);
    EXPECT_EQ(last().x, -3);
    EXPECT_EQ(last().y, 4);
}

TEST_F(WindowInputTest, FullRingOverwritesTheOldest) {
    // With x = i, the first three entries are overwritten, so the oldest readable entry has x 3.
    for (uint32_t i = 0; i < MouseRing::kEntries + 3; ++i) input.mouse_motion(int(i), 0);
    EXPECT_EQ(ring.at(ring.written() - MouseRing::kEntries).x, 3);
    EXPECT_EQ(last().x, int(MouseRing::kEntries + 2));
}

TEST_F(WindowInputTest, KeysArriveOnlyOnceTheKeyLayerIsThere) {
    // Without a key layer the 'x' is dropped, not held back. 'y' still arrives as 121 under Shift
    // and Ctrl, and special key 101's release arrives as 18432.
    input.set_key_events(nullptr);
    input.key('x', true, kModShift);
    input.set_key_events(&keys);
    input.key('y', true, kModShift | kModCtrl);
    input.special_key(101, false);
    EXPECT_EQ(keys.events, (std::vector<std::string>{"down 121", "up 18432"}));
}

}  // namespace
}  // namespace quendrel
