/*
 * Checks the arithmetic that places a frame in a window or screen: the rectangle, scales and bar
 * kind for each mode, the bars around the picture, the automatic window factor, mapping a window
 * point back to a frame pixel, mapping a frame rectangle forward, the texture quad for a copy, the
 * refresh timer interval and padding an image to power-of-two sides. Most tests build a
 * Presentation with compute_presentation_rect and pass it to the other functions, so the offsets
 * and scales its cases expect are the ones the later tests rely on.
 */
#include "runtime/display/presentation_math.h"

#include <gtest/gtest.h>

namespace quendrel {
namespace {

TEST(PresentationRectTest, PlacesTheFrameAsTheModeSays) {
    struct Case {
        const char* name;
        // fw and fh are the frame size and ww and wh the window or screen size; full_screen 0 is a
        // window, 1 stretches over the whole screen and 2 keeps the aspect.
        int fw, fh, ww, wh, full_screen, stretch;
        PixelRect rect;
        float scale_x, scale_y;
        // The kinds these cases expect are 0 for no margin, 1 for bars left and right, 2 for bars
        // above and below, and 3 for a whole factor centred in a window.
        int letterbox;
    } cases[] = {
        {"same size", 640, 400, 640, 400, 0, 0, {0, 0, 639, 399}, 1, 1, 0},
        // Without stretching: the largest whole factor that fits, centred.
        {"windowed, no stretch", 640, 200, 640, 400, 0, 0, {0, 100, 639, 299}, 1, 1, 3},
        {"windowed at twice", 640, 400, 1280, 800, 0, 0, {0, 0, 1279, 799}, 2, 2, 0},
        {"size a window manager imposed",
         640,
         400,
         1920,
         1050,
         0,
         0,
         {320, 125, 1599, 924},
         2,
         2,
         3},
        {"window smaller than the frame", 640, 400, 500, 300, 0, 0, {0, 0, 639, 399}, 1, 1, 0},
        {"windowed stretch", 640, 400, 800, 500, 0, 1, {0, 0, 799, 499}, 1.25f, 1.25f, 0},
        {"full screen stretched", 640, 400, 1920, 1080, 1, 0, {0, 0, 1919, 1079}, 3.0f, 2.7f, 0},
        {"full screen, aspect kept",
         640,
         400,
         1920,
         1080,
         2,
         0,
         {96, 0, 1823, 1079},
         2.7f,
         2.7f,
         1},
        {"aspect kept, tall screen",
         640,
         400,
         1280,
         1024,
         2,
         0,
         {0, 112, 1279, 911},
         2.0f,
         2.0f,
         2},
        {"aspect kept, same aspect", 640, 400, 1280, 800, 2, 0, {0, 0, 1279, 799}, 2.0f, 2.0f, 0},
    };
    // For 1920 x 1050 at factor 2 the picture is 1280 x 800, so it starts at (1920 − 1280) / 2 =
    // 320 and (1050 − 800) / 2 = 125. Keeping the aspect on 1920 x 1080 gives 1080 / 400 = 2.7, a
    // width of 1728 and a left margin of 96.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is false in every case, so these cases test placement and not
        // smoothing.
        Presentation p =
            compute_presentation_rect(c.fw, c.fh, c.ww, c.wh, c.full_screen, c.stretch, false);
        EXPECT_EQ(p.rect, c.rect);
        EXPECT_FLOAT_EQ(p.scale_x, c.scale_x);
        EXPECT_FLOAT_EQ(p.scale_y, c.scale_y);
        EXPECT_EQ(p.letterbox_kind, c.letterbox);
    }
}

TEST(PresentationRectTest, SmoothingFollowsTheModeButNeverAtOneToOne) {
    // A windowed stretch of 2 smooths with the last argument false, and a stretch of 1 does not
    // smooth even with it true. In full screen the last argument decides, except when the frame
    // and the screen are both 640 x 400 and the scale is one.
    EXPECT_TRUE(compute_presentation_rect(640, 400, 800, 500, 0, 2, false).smooth);
    EXPECT_FALSE(compute_presentation_rect(640, 400, 800, 500, 0, 1, true).smooth);
    EXPECT_TRUE(compute_presentation_rect(640, 400, 1920, 1080, 1, 0, true).smooth);
    EXPECT_FALSE(compute_presentation_rect(640, 400, 640, 400, 1, 2, true).smooth);
}

TEST(PresentationRectTest, LetterboxBarsCoverExactlyTheMargins) {
    Presentation p = compute_presentation_rect(640, 400, 1920, 1080, 2, 0, false);
    PixelRect bars[4];
    // Only side bars: the picture spans 96 to 1823, which leaves 0 to 95 and 1824 to 1919, each at
    // full height.
    ASSERT_EQ(letterbox_bars(p, 1920, 1080, bars), 2);
    EXPECT_EQ(bars[0], (PixelRect{0, 0, 95, 1079}));
    EXPECT_EQ(bars[1], (PixelRect{1824, 0, 1919, 1079}));
    Presentation none = compute_presentation_rect(640, 400, 640, 400, 0, 0, false);
    EXPECT_EQ(letterbox_bars(none, 640, 400, bars), 0);
    // A whole factor in a window of another shape: margins on all four sides.
    Presentation centred = compute_presentation_rect(640, 400, 1920, 1050, 0, 0, false);
    // The left and right bars take the full height, so the top and bottom bars span only the
    // picture's columns 320 to 1599 and never overlap them.
    ASSERT_EQ(letterbox_bars(centred, 1920, 1050, bars), 4);
    EXPECT_EQ(bars[0], (PixelRect{0, 0, 319, 1049}));
    EXPECT_EQ(bars[1], (PixelRect{1600, 0, 1919, 1049}));
    EXPECT_EQ(bars[2], (PixelRect{320, 0, 1599, 124}));
    EXPECT_EQ(bars[3], (PixelRect{320, 925, 1599, 1049}));
}

TEST(AutomaticWindowScaleTest, TheLargestWholeFactorWithinFourFifthsOfTheArea) {
    struct Case {
        int width, height, k;
    } cases[] = {{1366, 768, 1},  {1280, 1024, 1}, {1920, 1080, 2}, {2560, 1440, 2},
                 {3840, 2160, 4}, {800, 600, 1},   {5120, 2880, 5}, {0, 0, 1}};
    // Taking four fifths on each side matches every case: at 3840 x 2160, 5 × 640 = 3200 exceeds
    // 3072, so the factor is 4; at 5120 x 2880, 6 × 400 = 2400 exceeds 2304, so it is 5. A zero
    // screen still gets 1.
    for (const Case& c : cases)
        EXPECT_EQ(automatic_window_scale(640, 400, c.width, c.height), c.k)
            << c.width << " x " << c.height;
}

TEST(WindowToFrameTest, DividesByTheFactorAndTakesOffTheMargins) {
    struct Case {
        int ww, wh, x, y, fx, fy;
    } cases[] = {
        {1280, 800, 101, 51, 50, 25},      // twice, no margin
        {1280, 800, 1279, 799, 639, 399},  // the last pixel
        {1920, 1050, 320, 125, 0, 0},      // twice, centred: the first picture pixel
        {1920, 1050, 10, 10, 0, 0},        // a margin: clamped to the frame
        {1920, 1050, 1919, 1049, 639, 399}, {640, 400, 17, 33, 17, 33},  // one to one
    };
    for (const Case& c : cases) {
        // The factor is 2 for 1280 x 800 and for 1920 x 1050, so the margin of 320, 125 comes off
        // first and the rest is halved. The point 1919, 1049 gives 799, 462, which is clamped to
        // 639, 399.
        const Presentation p = compute_presentation_rect(640, 400, c.ww, c.wh, 0, 0, false);
        int32_t x = c.x, y = c.y;
        window_to_frame(p, 640, 400, x, y);
        EXPECT_EQ(x, c.fx) << c.ww << " x " << c.wh << " at " << c.x << ", " << c.y;
        EXPECT_EQ(y, c.fy) << c.ww << " x " << c.wh << " at " << c.x << ", " << c.y;
    }
}

TEST(MapFrameRectTest, ScalesRoundsTiesToEvenAndCoversWholePixels) {
    Presentation p = compute_presentation_rect(640, 400, 1920, 1080, 2, 0, false);
    // 2.7 per pixel from x0 = 96.
    EXPECT_EQ(map_frame_rect(p, 0, 0, 639, 399), (PixelRect{96, 0, 1823, 1079}));
    // Pixel 10 starts at 96 + 10 × 2.7 = 123 across and 10 × 2.7 = 27 down, and at 2.7 per pixel
    // it covers three output pixels each way.
    EXPECT_EQ(map_frame_rect(p, 10, 10, 10, 10), (PixelRect{123, 27, 125, 29}));
    Presentation half;
    half.scale_x = half.scale_y = 0.5f;
    // 5 x 0.5 = 2.5 rounds to 2, 7 x 0.5 = 3.5 to 4.
    EXPECT_EQ(map_frame_rect(half, 5, 7, 5, 7), (PixelRect{2, 4, 2, 4}));
    Presentation one;
    EXPECT_EQ(map_frame_rect(one, 639, 399, 0, 0), (PixelRect{639, 399, 1278, 798}));
}

TEST(ImageRectQuadTest, TexelEdgesStayInsideTheSourceAndPaddingIsRespected) {
    // The 1024 x 512 texture holds the frame padded to power-of-two sides. Texture coordinates are
    // the source pixel edges inset by 0.01 and divided by those sides, and positions run to one
    // past the destination's last pixel.
    ImageQuad q = image_rect_quad({0, 0, 639, 399}, {0, 0, 639, 399}, 1024, 512);
    EXPECT_FLOAT_EQ(q.positions[2], 640);  // right edge one past the last pixel
    EXPECT_FLOAT_EQ(q.positions[5], 400);
    EXPECT_FLOAT_EQ(q.texcoords[0], 0.01f / 1024);
    EXPECT_FLOAT_EQ(q.texcoords[2], 639.99f / 1024);  // about 0.625
    EXPECT_FLOAT_EQ(q.texcoords[5], 399.99f / 512);   // about 0.78
    // One source pixel still spans it from 0.01 to 0.99.
    ImageQuad one = image_rect_quad({4, 4, 4, 4}, {0, 0, 0, 0}, 1, 1);
    EXPECT_FLOAT_EQ(one.texcoords[0], 0.01f);
    EXPECT_FLOAT_EQ(one.texcoords[2], 0.99f);
}

TEST(ImageRectQuadTest, ADestinationGivenBackwardsMirrorsTheSource) {
    PixelRect d{9, 0, 0, 0}, s{0, 0, 9, 0};
    // The destination's ends are swapped into ascending order and the source's ends are swapped
    // with them, which keeps the picture mirrored.
    order_image_rect(d, s);
    EXPECT_EQ(d, (PixelRect{0, 0, 9, 0}));
    EXPECT_EQ(s, (PixelRect{9, 0, 0, 0}));
    ImageQuad q = image_rect_quad(d, s, 16, 1);
    EXPECT_FLOAT_EQ(q.texcoords[0], 9.99f / 16);  // left edge shows the last pixel
    EXPECT_FLOAT_EQ(q.texcoords[2], 0.01f / 16);
}

TEST(RefreshTimerTest, IntervalLeavesRoomForTheSleep) {
    // Each expected value is 4 less than the whole milliseconds in one period: 1000 / 60 = 16
    // gives 12, 1000 / 200 = 5 gives 1, and 1000 / 1 gives 996.
    EXPECT_EQ(refresh_timer_interval(60), 12);
    EXPECT_EQ(refresh_timer_interval(200), 1);
    EXPECT_EQ(refresh_timer_interval(1), 996);
}

TEST(PadToPowerOfTwoTest, RepeatsTheLastColumnAndRow) {
    const uint32_t image[6] = {1, 2, 3, 4, 5, 6};  // 3 x 2
    std::vector<uint32_t> scratch;
    int32_t tw = 0, th = 0;
    // tw and th come back as the padded sides, 4 and 2, and each row repeats its last pixel into
    // the added column.
    const uint32_t* padded = pad_to_power_of_two(3, 2, image, scratch, tw, th);
    ASSERT_EQ(tw, 4);
    ASSERT_EQ(th, 2);
    EXPECT_EQ(std::vector<uint32_t>(padded, padded + 8),
              (std::vector<uint32_t>{1, 2, 3, 3, 4, 5, 6, 6}));
    const uint32_t tall[3] = {7, 8, 9};  // 1 x 3
    padded = pad_to_power_of_two(1, 3, tall, scratch, tw, th);
    ASSERT_EQ(tw, 1);
    ASSERT_EQ(th, 4);
    EXPECT_EQ(std::vector<uint32_t>(padded, padded + 4), (std::vector<uint32_t>{7, 8, 9, 9}));
    const uint32_t square[4] = {1, 2, 3, 4};
    // Sides that are already powers of two need no padding, and the input pointer itself comes
    // back.
    EXPECT_EQ(pad_to_power_of_two(2, 2, square, scratch, tw, th), square);
    // 640 x 400 goes into the corner of 1024 x 512.
    std::vector<uint32_t> frame(640 * 400, 0xFF00FF00);
    frame[399 * 640 + 639] = 0xFFFFFFFF;
    padded = pad_to_power_of_two(640, 400, frame.data(), scratch, tw, th);
    EXPECT_EQ(tw, 1024);
    EXPECT_EQ(th, 512);
    // Rows of the result are 1024 apart. The frame's last pixel repeats into column 640 of row 399
    // and into the copy of that row at 400, while column 0 of row 400 repeats the fill of row 399.
    EXPECT_EQ(padded[399 * 1024 + 640], 0xFFFFFFFFu);
    EXPECT_EQ(padded[400 * 1024 + 640], 0xFFFFFFFFu);
    EXPECT_EQ(padded[400 * 1024 + 0], 0xFF00FF00u);
}

}  // namespace
}  // namespace quendrel
