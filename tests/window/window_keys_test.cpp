// FreeGLUT's and X's key reports through the window's translation into the
// key layer: what a program then reads.
#include "runtime/window/window_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/key_fixture.h"

// After gtest: X.h defines None.
#include <X11/X.h>
#include <X11/keysym.h>

namespace quendrel {
namespace {

using Hits = std::vector<int32_t>;
using Pairs = std::vector<std::pair<int, int>>;

// The library's own numbers for F1, left Shift and left Ctrl, as its special-key callback reports
// them.
constexpr int kGlutF1 = 1, kGlutShiftL = 112, kGlutCtrlL = 114;

// The window's three kinds of key report, as its callbacks make them.
struct GlutReports {
    KeyEvents& keys;
    void window_key(int c, bool pressed, int modifiers) {
        window_character_key(keys, c, pressed, modifiers);
    }
    // The modifiers are not passed on: a special key is translated from its number and direction
    // alone.
    void window_special_key(int key, bool pressed, int) {
        quendrel::window_special_key(keys, key, pressed);
    }
    // state is the X modifier mask at the event, such as ShiftMask or ControlMask.
    void raw_key(uint32_t keysym, uint32_t state, bool pressed) {
        window_raw_key(keys, keysym, state, pressed);
    }
};

class WindowKeyTest : public KeyTest {
protected:
    // Feeds the fixture's own key layer, which poll, take_hits and take_pairs then read.
    GlutReports glut{keys};
};

// Which raw events stand for a callback of the library: the window hands
// queued raw events over up to that one when the callback comes.
TEST(WindowLibraryKeysTest, TextAndNumberedKeysAreReportedTheOthersAreNot) {
    // clang-format off
    const std::pair<uint32_t, bool> cases[] = {
        {XK_a, true},          {XK_space, true},        {XK_udiaeresis, true},
        {XK_BackSpace, true},  {XK_Return, true},       {XK_Escape, true},
        {XK_F1, true},         {XK_F12, true},          {XK_Left, true},
        {XK_Next, true},       {XK_Shift_R, true},      {XK_Alt_L, true},
        {XK_KP_8, true},       {XK_KP_Up, true},        {XK_Num_Lock, true},
        {XK_ISO_Left_Tab, false}, {XK_Scroll_Lock, false}, {XK_Pause, false},
        {XK_Caps_Lock, false}, {XK_KP_Begin, false},    {XK_KP_Delete, false},
        {XK_Super_L, false},
    };
    // clang-format on
    for (const auto& [keysym, reported] : cases)
        EXPECT_EQ(window_library_reports_key(keysym), reported) << std::hex << keysym;
}

TEST_F(WindowKeyTest, CtrlLetterBecomesTheLetterWithTheControlCharacterInTheBuffer) {
    glut.window_special_key(kGlutCtrlL, true, kModCtrl);
    // Ctrl+C arrives as character 3. The key layer gets the letter 'c' (99), while the buffer gets
    // 3, paired with 46.
    glut.window_key(3, true, kModCtrl);
    glut.window_key(3, false, kModCtrl);
    glut.window_special_key(kGlutCtrlL, false, 0);
    EXPECT_EQ(take_pairs(), (Pairs{{3, 46}}));
    EXPECT_EQ(take_hits(), (Hits{kKeyLeftCtrl, 99, -99, -kKeyLeftCtrl}));

    // With Shift held the letter is upper case.
    glut.window_special_key(kGlutShiftL, true, kModShift);
    // With Shift held before Ctrl, the same character 3 becomes 67, an upper-case C.
    glut.window_special_key(kGlutCtrlL, true, kModShift | kModCtrl);
    glut.window_key(3, true, kModShift | kModCtrl);
    EXPECT_EQ(take_hits(), (Hits{kKeyLeftShift, kKeyLeftCtrl, 67}));
}

TEST_F(WindowKeyTest, ShiftComesFromTheHeldKeysNotTheReportedModifiers) {
    // With Caps Lock on the window library reports Shift for every key.
    glut.window_key('A', true, kModShift);
    glut.window_key(9, true, kModShift);
    EXPECT_EQ(take_pairs(), (Pairs{{'A', 30}, {9, 15}}));
}

TEST_F(WindowKeyTest, ShiftTabArrivesOnlyAsARawEvent) {
    glut.window_special_key(kGlutShiftL, true, kModShift);
    // Shift_L is a key the library reports, so this raw event adds no second Shift press.
    glut.raw_key(XK_Shift_L, 0, true);  // reported by the library: ignored here
    // The library does not report ISO_Left_Tab, so the raw press alone gives hit 9 and the buffer
    // bytes 0, 15. The release gives -9 and no text.
    glut.raw_key(XK_ISO_Left_Tab, ShiftMask, true);
    glut.raw_key(XK_ISO_Left_Tab, ShiftMask, false);
    EXPECT_EQ(poll(), std::string("\0\x0F", 2));
    EXPECT_EQ(poll(), "");
    EXPECT_EQ(take_hits(), (Hits{kKeyLeftShift, 9, -9}));
}

TEST_F(WindowKeyTest, RawShiftTabCountsAsShiftedBeforeTheShiftPressArrives) {
    // No Shift press has reached the key layer; the ShiftMask in the raw state is enough to make
    // this Shift+Tab.
    glut.raw_key(XK_ISO_Left_Tab, ShiftMask, true);
    EXPECT_EQ(poll(), std::string("\0\x0F", 2));
}

TEST_F(WindowKeyTest, CtrlEnterGivesLineFeed) {
    // Delivered as 10 by the window library on some systems ...
    keys.key_down(kKeyLeftCtrl);
    // Character 10 under Ctrl gives hit 13 and a line feed.
    glut.window_key(10, true, kModCtrl);
    glut.window_key(10, false, kModCtrl);
    EXPECT_EQ(poll(), "\n");
    // ... and as 13 under X, where only the raw event tells Enter from Ctrl+M.
    glut.window_key(13, true, kModCtrl);
    glut.raw_key(XK_Return, ControlMask, true);
    glut.window_key(13, false, kModCtrl);
    glut.raw_key(XK_Return, ControlMask, false);
    EXPECT_EQ(poll(), "\n");
    EXPECT_EQ(poll(), "");
    EXPECT_EQ(take_hits(), (Hits{kKeyLeftCtrl, 13, -13, 13, -13}));
}

TEST_F(WindowKeyTest, CtrlKeysThatShareAControlCharacterAreToldApartByTheirRawEvent) {
    keys.key_down(kKeyLeftCtrl);
    struct Case {
        uint32_t keysym;
        int character;  // what the window library delivers
        int32_t hit;
        std::string buffer;
    };
    // Each pair of cases shares the library's character, and the raw keysym decides the outcome.
    // For example, Ctrl+Backspace gives hit 8 and 0x7F, while Ctrl+H gives 'h' and 8.
    const Case cases[] = {
        {XK_BackSpace, 8, 8, "\x7F"},
        {XK_h, 8, 'h', "\x08"},
        {XK_Tab, 9, 9, std::string("\0\x94", 2)},
        {XK_i, 9, 'i', "\x09"},
        {XK_m, 13, 'm', "\r"},
        {XK_KP_Enter, 13, 13, "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit);
        // The library's press comes first and its release last, with the raw pair between them,
        // and each case still yields one press and one release.
        glut.window_key(c.character, true, kModCtrl);
        glut.raw_key(c.keysym, ControlMask, true);
        glut.raw_key(c.keysym, ControlMask, false);
        glut.window_key(c.character, false, kModCtrl);
        EXPECT_EQ(poll(), c.buffer);
        EXPECT_EQ(poll(), "");
        EXPECT_EQ(take_hits(), (Hits{kKeyLeftCtrl, c.hit, -c.hit}));
        // take_hits consumed the Ctrl press, so it is pressed again and the next case can expect
        // it first.
        keys.key_down(kKeyLeftCtrl);
    }
}

TEST_F(WindowKeyTest, ReleaseAfterCtrlWasLetGoReachesTheKeyOnce) {
    keys.key_down(kKeyLeftCtrl);
    // The raw press carries ControlMask, so it reaches the key layer as 13.
    glut.raw_key(XK_Return, ControlMask, true);
    keys.key_up(kKeyLeftCtrl);
    // Ctrl is up, so the raw release is a library-reported key and is not applied. The library's
    // release gives -13 once, and the key is then up.
    glut.raw_key(XK_Return, 0, false);  // raw without Ctrl: the library reports it
    glut.window_key(13, false, 0);
    EXPECT_EQ(take_hits(), (Hits{kKeyLeftCtrl, 13, -kKeyLeftCtrl, -13}));
    EXPECT_EQ(keys.key_is_down(13), 0);
}

TEST_F(WindowKeyTest, F1GivesItsExtendedCode) {
    // Special key 1 gives hit 15104 (0x3B00) and the buffer bytes 0, 0x3B.
    glut.window_special_key(kGlutF1, true, 0);
    glut.window_special_key(kGlutF1, false, 0);
    EXPECT_EQ(take_hits(), (Hits{15104, -15104}));
    EXPECT_EQ(poll(), std::string("\0\x3B", 2));
}

TEST_F(WindowKeyTest, SpecialKeyNumbersMapToKeyCodes) {
    const std::pair<int, int32_t> map[] = {
        {1, 0x3B00},   {10, 0x4400},  {11, 0x8500},  {12, 0x8600},  {100, 0x4B00},
        {101, 0x4800}, {102, 0x4D00}, {103, 0x5000}, {104, 0x4900}, {105, 0x5100},
        {106, 0x4700}, {107, 0x4F00}, {108, 0x5200}, {112, 100304}, {113, 100303},
        {114, 100306}, {115, 100305}, {116, 100308}, {117, 100307},
    };
    for (const auto& [key, code] : map) {
        glut.window_special_key(key, true, 0);
        glut.window_special_key(key, false, 0);
        // Each press and release must give exactly the mapped code and then its negative.
        EXPECT_EQ(take_hits(), (Hits{code, -code})) << key;
    }
    // Num Lock, keypad centre and keypad Delete as the library numbers them.
    for (int key : {109, 110, 111}) glut.window_special_key(key, true, 0);
    EXPECT_EQ(keys.key_hit(), 0);
}

TEST_F(WindowKeyTest, KeypadKeysTheLibraryDropsComeFromRawEvents) {
    // The library drops these keys, so their raw events give kKeyCentre and kKeyDelete, with
    // buffer bytes 0, 0x4C and 0, 0x53. Only Delete's press is sent.
    glut.raw_key(XK_KP_Begin, 0, true);
    glut.raw_key(XK_KP_Begin, 0, false);
    glut.raw_key(XK_KP_Delete, 0, true);
    EXPECT_EQ(take_hits(), (Hits{kKeyCentre, -kKeyCentre, kKeyDelete}));
    EXPECT_EQ(poll(), std::string("\0\x4C", 2));
    EXPECT_EQ(poll(), std::string("\0\x53", 2));
}

TEST_F(WindowKeyTest, ReleaseAfterShiftChangedFreesTheKeyThatWasPressed) {
    glut.window_key('a', true, 0);
    glut.window_special_key(kGlutShiftL, true, kModShift);
    // The key is pressed as 'a' and released as 'A' after Shift went down, and the release still
    // frees 97.
    glut.window_key('A', false, kModShift);
    EXPECT_EQ(keys.key_is_down('a'), 0);
    // The reverse case: pressed as '1' under Shift and released after Shift is up, it still gives
    // -49.
    glut.window_key('1', true, kModShift);
    glut.window_special_key(kGlutShiftL, false, 0);
    glut.window_key('1', false, 0);
    EXPECT_EQ(take_hits(), (Hits{97, kKeyLeftShift, -97, 49, -kKeyLeftShift, -49}));
}

TEST_F(WindowKeyTest, DeleteCharacterBecomesTheDeleteKey) {
    // Character 127 is not taken as text. It becomes kKeyDelete, with the same buffer bytes as
    // keypad Delete.
    glut.window_key(127, true, 0);
    EXPECT_EQ(keys.key_hit(), kKeyDelete);
    EXPECT_EQ(poll(), std::string("\0\x53", 2));
}

TEST_F(WindowKeyTest, CharacterZeroTravelsAsItsOwnCode) {
    // Character 0 maps to kKeyZero, which key_is_down reports as -1 while it is held; the buffer
    // gets a single zero byte.
    glut.window_key(0, true, kModCtrl);
    EXPECT_EQ(keys.key_is_down(kKeyZero), -1);
    glut.window_key(0, false, kModCtrl);
    EXPECT_EQ(take_hits(), (Hits{kKeyZero, -kKeyZero}));
    EXPECT_EQ(poll(), std::string("\0", 1));
}

}  // namespace
}  // namespace quendrel
