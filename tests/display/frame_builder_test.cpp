/*
 * Drives a FrameBuilder and FrameRing over the fixture's text screen and checks the pictures they
 * produce: cursor and blink phases, incremental rows, discarded unchanged pages, font, palette and
 * graphics pages, manual mode, pausing and the front-end bell. Each test changes the page through
 * the fixture, then calls build(), which runs one attempt and reports whether it completed a new
 * frame. newest() then promotes that frame as the presenter would, which frees older pictures. The
 * FrameRingTest cases skip the builder and write frame tags directly, so promotion can be checked
 * on chosen states and serials.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "display/frame_fixture.h"
#include "runtime/console/font_select.h"

namespace quendrel {
namespace {

using FrameBuilderTest = FrameTest;

TEST_F(FrameBuilderTest, BlankDefaultPageIsBlackAndTheCursorLineIsGrey) {
    ASSERT_TRUE(build());
    Picture blank = newest();
    ASSERT_EQ(blank.width, 640);
    ASSERT_EQ(blank.height, 400);
    for (uint32_t p : blank.pixels) ASSERT_EQ(p, kBlack);

    show_cursor();
    set_blink_phase(true);
    ASSERT_TRUE(build());
    Picture cursor = newest();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(cursor.at(x, y), y == 14 ? kGrey : kBlack) << x << "," << y;
    // Cell (1,2) stays black, so the cursor covers one cell only.
    EXPECT_EQ(cell_pixels_not(cursor, 1, 2, kBlack), 0);

    // The off phase erases it again.
    set_blink_phase(false);
    ASSERT_TRUE(build());
    // Picture equality compares size and every pixel, so the erase must restore the blank page
    // exactly.
    EXPECT_EQ(newest(), blank);
}

TEST_F(FrameBuilderTest, OneCharacterRedrawsOnlyItsCell) {
    ASSERT_TRUE(build());
    Picture before = newest();
    at(5, 10);
    print("A", false);
    ASSERT_TRUE(build());
    Picture after = newest();
    int changed_inside = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            // Row 5, column 10 is the cell spanning x 72 to 79 ((10 - 1) * 8) and y 64 to 79 ((5 -
            // 1) * 16); every pixel outside it must be unchanged.
            bool inside = x >= 72 && x < 80 && y >= 64 && y < 80;
            if (!inside)
                ASSERT_EQ(after.at(x, y), before.at(x, y)) << x << "," << y;
            else
                changed_inside += after.at(x, y) != before.at(x, y);
        }
    EXPECT_GT(changed_inside, 10);
    // Every changed pixel is a non-black pixel of that cell, so the cell was all black before the
    // print.
    EXPECT_EQ(cell_pixels_not(after, 5, 10, kBlack), changed_inside);
}

// Each frame built on the one before names it and the rows where the two
// differ, and copies from it only the rows the buffer it reuses lacks;
// whichever frames the presenter takes or skips, every picture equals the
// page drawn whole.
TEST_F(FrameBuilderTest, IncrementalFramesNameTheirBaseAndChangedRowsAndEqualAWholeDrawing) {
    // Taking the first frame here gives the first step a Shown base rather than no base.
    ASSERT_TRUE(build());
    newest();
    struct Step {
        int row;         // where one character is printed, 1-based
        bool presented;  // the presenter takes the frame before the next build
    };
    const Step steps[] = {{3, true},  {20, false}, {20, false}, {7, true},  {25, false},
                          {1, false}, {12, true},  {12, true},  {4, false}, {18, false},
                          {9, false}, {2, true},   {24, false}, {6, true}};
    // Each step prints in a new column, so every build has a real change, and cursor_row tracks
    // where the cursor was left by the step before.
    int column = 1, cursor_row = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.row);
        // newest_serial covers Ready as well as Shown frames, so after a skipped step the base is
        // the unpresented frame.
        const int64_t before = newest_serial();
        at(step.row, column++);
        print("#", false);
        ASSERT_TRUE(build());
        const SoftwareFrame& f = ring.frame(ring.most_recent_picture());
        EXPECT_EQ(f.base_serial, before);
        // The character's row and the rows the cursor left and reached.
        EXPECT_EQ(f.changed_top, (std::min(cursor_row, step.row) - 1) * 16);
        EXPECT_EQ(f.changed_bottom, std::max(cursor_row, step.row) * 16);
        cursor_row = step.row;
        // The same page drawn whole by a builder that has seen nothing.
        FrameRing whole_ring;
        // A fresh ring and builder have no earlier frame, so they draw the whole page, which is
        // why its base_serial below is 0.
        FrameBuilder whole{screen, tables, display, whole_ring, order, boxes, platform};
        whole.build_frame();
        const int w = whole_ring.most_recent_picture();
        ASSERT_GE(w, 0);
        EXPECT_EQ(whole_ring.frame(w).base_serial, 0);
        // The incremental picture is read without promoting it, so steps marked not presented stay
        // Ready for the next build.
        EXPECT_EQ(latest_picture(), picture_of(whole_ring.frame(w)));
        if (step.presented) newest();
    }
}

TEST_F(FrameBuilderTest, UnchangedPageIsDiscardedButStillAdvancesTheSerial) {
    ASSERT_TRUE(build());
    int64_t shown = newest_serial();
    // With nothing changed, the attempt completes no picture, yet the ring's latest serial still
    // grows past the shown one.
    EXPECT_FALSE(build());
    EXPECT_EQ(newest_serial(), shown);
    EXPECT_GT(ring.latest_frame_serial.load(), shown);
    // A discarded attempt must not leave any frame stuck in Building.
    for (int i = 0; i < FrameRing::kFrames; ++i)
        EXPECT_NE(ring.frame(i).state(), FrameState::Building);
}

TEST_F(FrameBuilderTest, BlinkingCellAlternatesEveryEightSlots) {
    // Per the comment, the resulting cell attribute is 0x9E, the blinking form this test needs.
    out.set_color(14 + 16, 1, 0, ColorArgs::Foreground | ColorArgs::Background);  // attribute 0x9E
    at(1, 1);
    print("X", false);
    ASSERT_EQ(cell_attr(page(0), 1, 1), 0x9E);
    std::vector<bool> visible;
    std::vector<int64_t> serials;
    for (int s = 0; s < 32; ++s) {
        slot();
        Picture p = newest();
        // A cell is visible when any of its pixels differs from the blue background.
        visible.push_back(cell_pixels_not(p, 1, 1, kBlue) > 0);
        serials.push_back(newest_serial());
        // Whatever the phase, the background stays blue.
        EXPECT_EQ(p.at(0, 0), kBlue);
    }
    // Example: slots 0 to 7 show the character, 8 to 15 hide it, 16 to 23 show it again.
    for (int s = 0; s < 32; ++s) EXPECT_EQ(visible[s], (s / 8) % 2 == 0) << "slot " << s;
    // A new frame only where the phase turns.
    for (int s = 1; s < 32; ++s) EXPECT_EQ(serials[s] != serials[s - 1], s % 8 == 0) << s;
    // In the visible phase the character is yellow on blue.
    display.blink_counter.store(0);
    // Resetting the counter and invalidating the previous frame forces a whole frame in the
    // visible phase.
    display.invalidate_previous_frame();
    ASSERT_TRUE(build());
    Picture shown = newest();
    // All 128 pixels of the 8 x 16 cell are either background blue or foreground yellow.
    EXPECT_EQ(cell_pixels_not(shown, 1, 1, kBlue) + cell_pixels_not(shown, 1, 1, kYellow), 128);
}

// A phase step that changes no pixel (no blinking cell, no cursor shown or
// left on screen) is discarded like an unchanged page.
TEST_F(FrameBuilderTest, APhaseStepThatChangesNoPixelMakesNoFrame) {
    set_blink_phase(false);
    ASSERT_TRUE(build());
    const Picture blank = newest();
    set_blink_phase(true);
    // A phase change alone draws nothing new when the cursor is hidden and no cell blinks.
    EXPECT_FALSE(build()) << "hidden cursor, nothing blinking";
    set_blink_phase(false);
    EXPECT_FALSE(build());

    show_cursor();
    set_blink_phase(true);
    ASSERT_TRUE(build());
    // Eight pixels are one full scan line of the cursor in cell (1,1).
    EXPECT_EQ(cell_pixels_not(newest(), 1, 1, kBlack), 8);
    // Hidden while its lines are on screen: the next step must erase them.
    hide_cursor();
    set_blink_phase(false);
    ASSERT_TRUE(build());
    // Even though the cursor is now hidden, this step must build a frame, because the old cursor
    // line is still in the picture.
    EXPECT_EQ(newest(), blank);
    set_blink_phase(true);
    // Once the cursor line is erased, further phase steps change nothing.
    EXPECT_FALSE(build());

    out.set_color(14 + 16, 1, 0, ColorArgs::Foreground | ColorArgs::Background);
    at(2, 2);
    print("X", false);
    ASSERT_TRUE(build());
    set_blink_phase(false);
    EXPECT_TRUE(build()) << "a blinking cell changes with the phase";
}

TEST_F(FrameBuilderTest, OnlyThreeBitsSelectTheBackground) {
    // Cell 0 gets a space with attribute 0xF0; taking only three background bits gives 7, which
    // the test expects as grey across the whole cell.
    store_cell(page(0), 0, text_cell(' ', 0xF0));
    set_blink_phase(false);
    ASSERT_TRUE(build());
    EXPECT_EQ(cell_pixels_not(newest(), 1, 1, kGrey), 0);
}

TEST_F(FrameBuilderTest, MovingTheCursorAloneMakesAFrame) {
    show_cursor();
    set_blink_phase(true);
    at(3, 3);
    ASSERT_TRUE(build());
    Picture first = newest();
    EXPECT_EQ(cell_pixels_not(first, 3, 3, kBlack), 8);
    at(4, 7);
    ASSERT_TRUE(build());
    Picture moved = newest();
    EXPECT_EQ(cell_pixels_not(moved, 3, 3, kBlack), 0);
    EXPECT_EQ(cell_pixels_not(moved, 4, 7, kBlack), 8);
    // Column 7 and row 4 put the cursor line at x 48 (6 * 8) and y 62 (3 * 16 + 14).
    EXPECT_EQ(moved.at(6 * 8, 3 * 16 + 14), kGrey);
}

TEST_F(FrameBuilderTest, PendingWrapTwoDrawsTheCursorOnTheNextRow) {
    show_cursor();
    set_blink_phase(true);
    struct Case {
        int row, cursor_row, cursor_column;
    } cases[] = {{5, 6, 1}, {25, 25, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        store_cursor(page(0), c.row, 80);
        store_wrap_pending(page(0), 2);
        ASSERT_TRUE(build());
        Picture p = newest();
        EXPECT_EQ(cell_pixels_not(p, c.cursor_row, c.cursor_column, kBlack), 8);
        // The cell at column 80 holds the cursor only in the last-row case.
        EXPECT_EQ(cell_pixels_not(p, c.row, 80, kBlack), c.row == 25 ? 8 : 0);
    }
}

TEST(CursorLinesTest, FollowsTheStartAndStopTable) {
    struct Case {
        int start, stop, height, first, count;
    } cases[] = {
        {0, 0, 16, 0, 1},  {3, 0, 16, 0, 0},    {9, 5, 16, 5, 11},  {2, 2, 16, 2, 1},
        {4, 4, 16, 14, 1}, {4, 4, 8, 7, 1},     {1, 3, 16, 1, 3},   {0, 7, 16, 0, 16},
        {2, 3, 16, 2, 2},  {2, 4, 16, 12, 3},   {2, 4, 8, 5, 3},    {2, 9, 16, 2, 14},
        {6, 7, 16, 13, 2}, {12, 13, 16, 13, 2}, {5, 7, 16, 12, 3},  {3, 9, 16, 8, 8},
        {3, 9, 14, 7, 7},  {20, 10, 16, 10, 6}, {31, 20, 16, 0, 0}, {0, 31, 8, 0, 8},
    };
    for (const Case& c : cases) {
        CursorLines lines = cursor_lines(c.start, c.stop, c.height);
        EXPECT_EQ(std::tie(lines.first, lines.count), std::tie(c.first, c.count))
            << "S=" << c.start << " E=" << c.stop << " ch=" << c.height;
    }
}

TEST_F(FrameBuilderTest, FontChangeToEightLinesDrawsAHalfHeightFrameInFull) {
    at(2, 1);
    print("Hello", false);
    ASSERT_TRUE(build());
    FontSelector fonts(errors, tables, screen, display);
    // Switching to the 8-line font halves the 25 rows' pixel height, so the next frame must be
    // drawn whole at 640 x 200.
    fonts.select_font(8, 0, false);
    ASSERT_EQ(error(), 0);
    ASSERT_TRUE(build());
    Picture small = newest();
    ASSERT_EQ(small.width, 640);
    ASSERT_EQ(small.height, 200);
    // "H" at row 2 is drawn from the 8-line font at y 8-15.
    int lit = 0;
    // Row 2 of 8-line cells covers y 8 to 15.
    for (int y = 8; y < 16; ++y)
        for (int x = 0; x < 8; ++x) lit += small.at(x, y) == kGrey;
    EXPECT_GT(lit, 8);
    for (int x = 0; x < 640; ++x) EXPECT_EQ(small.at(x, 199), kBlack);
}

TEST_F(FrameBuilderTest, PaletteChangeRedrawsEveryCell) {
    at(1, 1);
    print("Hi", false);
    ASSERT_TRUE(build());
    // Changing palette entry 0 recolours every cell that uses it, not only the printed ones. Both
    // corners are checked, and neither is part of the printed cells.
    store_shared(page(0).palette[0], 0xFF112233u);
    ASSERT_TRUE(build());
    Picture p = newest();
    EXPECT_EQ(p.at(639, 399), 0xFF112233u);
    EXPECT_EQ(p.at(0, 0), 0xFF112233u);
}

TEST_F(FrameBuilderTest, SoftwareScreenOutOfTheOrderBuildsNothingOnceValid) {
    ASSERT_TRUE(build());
    // With kLayerHardware placed first in the display order, the software screen drops out of it.
    order.set_display_order({kLayerHardware, 0, 0, 0});
    print("changed", false);
    EXPECT_FALSE(build());
    // A frame that must be drawn whole is still built.
    display.invalidate_previous_frame();
    // Invalidating the previous frame forces a whole frame even while the screen is out of the
    // order.
    EXPECT_TRUE(build());
}

TEST_F(FrameBuilderTest, ManualModeBuildsOnlyWhenAsked) {
    // The switch to manual waits for one last automatic attempt.
    display.display_mode.store(DisplayMode::SwitchingToManual);
    // Only one slot is needed to complete the switch to Manual.
    slot();
    EXPECT_EQ(display.display_mode.load(), DisplayMode::Manual);
    int64_t shown = newest_serial();
    print("not yet shown", false);
    for (int s = 0; s < 20; ++s) slot();
    EXPECT_EQ(newest_serial(), shown);
    // The switching slot and the 20 manual ones all advance the blink counter, even though no
    // frame is built in manual mode.
    EXPECT_EQ(display.blink_counter.load(), 21u);
    // display_frame's own attempts: at most one frame each.
    EXPECT_TRUE(build());
    // A second manual attempt with nothing changed builds nothing.
    EXPECT_FALSE(build());
    EXPECT_EQ(display.display_mode.load(), DisplayMode::Manual);
}

TEST_F(FrameBuilderTest, PauseRequestIsAcknowledgedAndNothingIsRead) {
    display.pause_state.store(PauseState::Requested);
    int64_t latest = ring.latest_frame_serial.load();
    // build_frame is called directly because the fixture's build() expects every attempt to
    // advance the serial, and a paused attempt does not.
    builder.build_frame();
    EXPECT_EQ(display.pause_state.load(), PauseState::Acknowledged);
    builder.build_frame();
    EXPECT_EQ(ring.latest_frame_serial.load(), latest);
    // While paused, no picture is made and the serial stays put.
    EXPECT_EQ(ring.most_recent_picture(), -1);
    display.pause_state.store(PauseState::Running);
    // After returning to Running, building works again.
    EXPECT_TRUE(build());
}

TEST_F(FrameBuilderTest, SwitchToManualFinishesEvenWhilePaused) {
    display.pause_state.store(PauseState::Acknowledged);
    display.display_mode.store(DisplayMode::SwitchingToManual);
    const uint32_t doorbell = platform.doorbell_count();
    builder.build_frame();
    EXPECT_EQ(display.display_mode.load(), DisplayMode::Manual);
    // Finishing the switch rings the platform doorbell even though the builder is paused.
    EXPECT_NE(platform.doorbell_count(), doorbell) << "the waiting program thread is woken";
}

// The front-end sleeps until a frame is Ready; attempts that build nothing
// leave it asleep.
TEST_F(FrameBuilderTest, OnlyACompletedFrameRingsTheFrontEndsBell) {
    struct CountingBell : FrontEndBell {
        void ring() override { ++rings; }
        int rings = 0;
    } bell;
    // The counting bell is hung on the ring, so each ring() call is counted.
    ring.ready_bell.hang(&bell);
    ASSERT_TRUE(build());
    EXPECT_EQ(bell.rings, 1);
    // A discarded attempt rings nothing.
    EXPECT_FALSE(build());
    EXPECT_EQ(bell.rings, 1);
    at(2, 2);
    print("x", false);
    ASSERT_TRUE(build());
    EXPECT_EQ(bell.rings, 2);
    // The bell is a local of this test, so it is unhung before it goes out of scope and the ring
    // keeps no pointer to it.
    ring.ready_bell.hang(nullptr);
}

class FrameRingTest : public ::testing::Test {
protected:
    void set(int i, FrameState state, int64_t serial) {
        // Writes the packed state and serial straight into a frame's tag, so promotion sees
        // exactly the chosen state.
        ring.frame(i).tag.store(SoftwareFrame::pack(state, serial));
    }
    FrameRing ring;
};

TEST_F(FrameRingTest, PromotionShowsTheNewestAndFreesOlderPictures) {
    set(0, FrameState::Shown, 3);
    set(1, FrameState::Ready, 4);
    set(2, FrameState::Ready, 5);
    FrameRing::Promotion p = ring.promote_newest();
    // shown names the frame that was Shown before the call and next names the newly shown one;
    // older Ready frames, such as serial 4, are freed along with it.
    EXPECT_EQ(p.shown, 0);
    EXPECT_EQ(p.next, 2);
    EXPECT_EQ(ring.frame(0).state(), FrameState::Free);
    EXPECT_EQ(ring.frame(1).state(), FrameState::Free);
    EXPECT_EQ(ring.frame(2).state(), FrameState::Shown);
    // Nothing newer: the Shown frame stays.
    p = ring.promote_newest();
    EXPECT_EQ(p.shown, 2);
    EXPECT_EQ(p.next, 2);
}

TEST_F(FrameRingTest, ABuildingFrameIsNeverTouchedAndNoPictureMeansNone) {
    set(0, FrameState::Building, 9);
    // A Building frame is never taken, so with only a Building frame there is no picture and next
    // is -1.
    EXPECT_EQ(ring.promote_newest().next, -1);
    set(1, FrameState::Ready, 8);
    set(2, FrameState::Shown, 7);
    EXPECT_EQ(ring.promote_newest().next, 1);
    // Serial 8 is promoted even though the Building frame has serial 9, which stays untouched; the
    // old Shown frame is freed.
    EXPECT_EQ(ring.frame(0).state(), FrameState::Building);
    EXPECT_EQ(ring.frame(2).state(), FrameState::Free);
}

TEST_F(FrameBuilderTest, ClaimPrefersTheHighestFreeFrameThenDropsTheOldestReady) {
    for (int s = 1; s <= 3; ++s) {
        print("x", false);
        ASSERT_TRUE(build());
        // Nothing is promoted, so serials 1, 2 and 3 land in frames 2, 1 and 0.
        EXPECT_EQ(ring.frame(3 - s).serial(), s) << "free frames are taken from the top";
    }
    // Nothing was shown: the oldest Ready frame is dropped for the next one.
    print("y", false);
    ASSERT_TRUE(build());
    // With no Free frame left, the oldest Ready one (frame 2, serial 1) is reused for serial 4,
    // while frame 1 keeps serial 2.
    EXPECT_EQ(ring.frame(2).serial(), 4);
    EXPECT_EQ(ring.frame(2).state(), FrameState::Ready);
    EXPECT_EQ(ring.frame(1).serial(), 2);
}

TEST_F(FrameBuilderTest, TrueColourPageIsCopiedAndUnchangedOnesDiscarded) {
    int32_t handle = screen.image_new(4, 3, 32, true);
    screen.screen_mode(handle, 0, 0, 0, 0, ScreenArgs::Mode);
    ASSERT_EQ(error(), 0);
    ScreenImage& image = *screen.display_page();
    auto* px = reinterpret_cast<uint32_t*>(image.data);
    // Each of the 12 pixels gets a distinct opaque value, so a copy that drops or reorders pixels
    // would fail the comparison.
    for (int i = 0; i < 12; ++i) px[i] = 0xFF000000u | uint32_t(i * 0x10203);
    ASSERT_TRUE(build());
    Picture p = newest();
    ASSERT_EQ(p.width, 4);
    ASSERT_EQ(p.height, 3);
    EXPECT_EQ(p.pixels, std::vector<uint32_t>(px, px + 12));
    EXPECT_FALSE(build());
    display.force_new_frame.store(1);
    EXPECT_TRUE(build());
    // Setting force_new_frame forces one more frame on an unchanged page, and the builder clears
    // the flag afterwards.
    EXPECT_EQ(display.force_new_frame.load(), 0);
    px[5] = 0xFFFFFFFF;
    EXPECT_TRUE(build());
    // Index 5 in a 4-wide page is x 1, y 1.
    EXPECT_EQ(newest().at(1, 1), 0xFFFFFFFFu);
}

TEST_F(FrameBuilderTest, IndexedPageGoesThroughItsPalette) {
    int32_t handle = screen.image_new(3, 2, 13, true);
    screen.screen_mode(handle, 0, 0, 0, 0, ScreenArgs::Mode);
    ASSERT_EQ(error(), 0);
    ScreenImage& image = *screen.display_page();
    const uint8_t bytes[6] = {0, 1, 2, 15, 40, 255};
    std::memcpy(image.data, bytes, 6);
    ASSERT_TRUE(build());
    Picture p = newest();
    // Each byte is looked up in the page's palette, so pixel i equals the entry that byte names.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.pixels[size_t(i)], image.palette[bytes[i]]) << i;
    EXPECT_FALSE(build());
    image.palette[40] = 0xFF123456;
    ASSERT_TRUE(build());
    // Only the palette changed, and pixel index 4 (x 1, y 1 in a 3-wide page) holds byte 40, so it
    // takes the new entry.
    EXPECT_EQ(newest().at(1, 1), 0xFF123456u);
}

TEST_F(FrameBuilderTest, ModeTenRefreshesItsPseudoColoursEvery512Ms) {
    int32_t handle = screen.image_new(4, 1, 10, true);
    screen.screen_mode(handle, 0, 0, 0, 0, ScreenArgs::Mode);
    ASSERT_EQ(error(), 0);
    ScreenImage& image = *screen.display_page();
    const uint8_t bytes[4] = {0, 1, 2, 3};
    std::memcpy(image.data, bytes, 4);
    // Entries 4-7 name pseudo-colours 0, 4, 6, 8, which the two phases show
    // as black/black, grey/grey, white/black and white/white.
    platform.set_clock_ms(0);
    ASSERT_TRUE(build());
    EXPECT_EQ(newest().pixels, (std::vector<uint32_t>{0x000000, 0x808080, 0xFFFFFF, 0xFFFFFF}));
    // At 512 ms the other phase shows the third pixel black.
    platform.set_clock_ms(512);
    ASSERT_TRUE(build());
    EXPECT_EQ(newest().pixels, (std::vector<uint32_t>{0x000000, 0x808080, 0x000000, 0xFFFFFF}));
    platform.set_clock_ms(700);
    // 700 ms falls in the same phase as 512, so no pixel changes and the build is discarded.
    EXPECT_FALSE(build());
}

}  // namespace
}  // namespace quendrel
