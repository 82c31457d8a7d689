// The frame builder on a thread of its own against the program thread and
// the presenter: the hand-overs that ThreadSanitizer checks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "display/frame_fixture.h"
#include "runtime/console/font_select.h"

namespace quendrel {
namespace {

using namespace std::chrono_literals;

// Runs frame slots about every millisecond until destroyed, as the frame
// thread does every 32 ms.
class FrameThread {
public:
    // The loop calls frame_slot, counts the slot, then sleeps 500 µs, stopping once stop_ is set.
    explicit FrameThread(FrameBuilder& builder)
        : thread_([this, &builder] {
              while (!stop_.load()) {
                  builder.frame_slot();
                  ++slots;
                  std::this_thread::sleep_for(500us);
              }
          }) {}
    // Stopping before joining ends the loop; the join makes sure no slot runs after the object
    // goes.
    ~FrameThread() {
        stop_.store(true);
        thread_.join();
    }
    // Tests read this count to wait until enough slots have run.
    std::atomic<int> slots{0};

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class FrameThreadedTest : public FrameTest {};

TEST_F(FrameThreadedTest, BuilderAndPresenterHandFramesOver) {
    std::atomic<bool> stop{false};
    std::atomic<int> shown_frames{0};
    std::atomic<bool> broken{false};
    // The presenter thread promotes frames in a loop. It flags a break if more than one frame is
    // Shown at once or if a serial goes backwards.
    std::thread presenter([&] {
        int64_t last_serial = 0;
        uint64_t sum = 0;
        while (!stop.load()) {
            FrameRing::Promotion p = ring.promote_newest();
            int shown = 0;
            for (int i = 0; i < FrameRing::kFrames; ++i)
                shown += ring.frame(i).state() == FrameState::Shown;
            if (shown > 1) broken.store(true);
            if (p.next >= 0) {
                const SoftwareFrame& f = ring.frame(p.next);
                if (f.serial() < last_serial) broken.store(true);
                last_serial = f.serial();
                // Read the pixels as an upload would.
                for (int i = 0; i < f.width * f.height; i += 97) sum += f.pixels[size_t(i)];
                // Only promotions that actually change the shown frame are counted.
                if (p.next != p.shown) ++shown_frames;
            }
            std::this_thread::sleep_for(200us);
        }
        EXPECT_NE(sum, 1u);
    });
    {
        FrameThread frames(builder);
        // The program thread prints meanwhile.
        for (int i = 0; i < 400; ++i) {
            // Multiplying by 7 modulo 2000 spreads the writes over all 80 x 25 cells, and the
            // cursor walks every row and column.
            store_cell(page(0), uint32_t(i * 7 % 2000),
                       text_cell(uint8_t('A' + i % 26), uint8_t(i % 127)));
            store_cursor(page(0), 1 + i % 25, 1 + i % 80);
            std::this_thread::sleep_for(100us);
        }
        while (frames.slots.load() < 50) std::this_thread::sleep_for(1ms);
    }
    // The presenter stops only after the FrameThread destructor has joined the builder thread at
    // the block's end.
    stop.store(true);
    presenter.join();
    EXPECT_FALSE(broken.load());
    EXPECT_GT(shown_frames.load(), 5);
    // No message boxes are raised during the run.
    EXPECT_TRUE(platform.boxes().empty());
}

TEST_F(FrameThreadedTest, SwitchToManualHandsTheBuilderToTheProgramThread) {
    FrameThread frames(builder);
    for (int round = 0; round < 20; ++round) {
        display.display_mode.store(DisplayMode::SwitchingToManual);
        // The switch completes only when the frame thread runs a slot, so the test polls until
        // then.
        while (display.display_mode.load() != DisplayMode::Manual)
            std::this_thread::sleep_for(100us);
        // Only this thread builds now.
        int64_t before = ring.latest_frame_serial.load();
        store_cell(page(0), uint32_t(round), text_cell('#', 0x1F));
        builder.build_frame();
        int i = ring.most_recent_picture();
        ASSERT_GE(i, 0);
        EXPECT_EQ(ring.frame(i).serial(), ring.latest_frame_serial.load());
        EXPECT_GT(ring.latest_frame_serial.load(), before);
        // About 2 ms of slots would run in automatic mode; the unchanged latest serial shows that
        // the frame thread built nothing in that time.
        std::this_thread::sleep_for(2ms);
        EXPECT_EQ(ring.latest_frame_serial.load(), ring.frame(i).serial())
            << "no automatic attempt";
        // Going back to Automatic gives building back to the frame thread before the next round.
        display.display_mode.store(DisplayMode::Automatic);
        std::this_thread::sleep_for(1ms);
    }
}

TEST_F(FrameThreadedTest, FontChangesPauseTheBuilderSoNoFrameMixesSizes) {
    run.display_started.store(1);
    FontSelector fonts(errors, tables, screen, display);
    std::atomic<bool> stop{false};
    std::atomic<bool> mixed{false};
    std::thread presenter([&] {
        while (!stop.load()) {
            FrameRing::Promotion p = ring.promote_newest();
            if (p.next >= 0) {
                const SoftwareFrame& f = ring.frame(p.next);
                // Each presented frame must be 640 wide and either 400 or 200 tall, the heights of
                // the two fonts; any other size marks a frame that mixes them.
                if (f.width != 640 || (f.height != 400 && f.height != 200)) mixed.store(true);
            }
            std::this_thread::sleep_for(200us);
        }
    });
    {
        FrameThread frames(builder);
        for (int i = 0; i < 30; ++i) {
            // Odd rounds select the 8-line font and even rounds the 16-line one.
            fonts.select_font(i % 2 ? 8 : 16, 0, false);
            ASSERT_EQ(error(), 0);
            store_cell(page(0), uint32_t(i), text_cell('x', 7));
            std::this_thread::sleep_for(1ms);
        }
        // After the font changes, the builder is not left paused.
        EXPECT_EQ(display.pause_state.load(), PauseState::Running);
    }
    stop.store(true);
    presenter.join();
    EXPECT_FALSE(mixed.load());
}

}  // namespace
}  // namespace quendrel
