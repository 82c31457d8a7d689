/*
 * Computes the presenter's geometry. compute_presentation_rect places the frame in the window and
 * sets its scale. The other functions use the resulting Presentation to map frame rectangles, find
 * margin bars and map window points back to frame pixels. The image helpers order and texture a
 * destination rectangle, and the texture helpers pad pixels to power-of-two sizes.
 */
#include "runtime/display/presentation_math.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace quendrel {

Presentation compute_presentation_rect(int32_t fw, int32_t fh, int32_t ww, int32_t wh,
                                       int32_t full_screen_state, int32_t stretch_mode,
                                       bool full_screen_smooth) {
    Presentation p;
    const bool full_screen = full_screen_state != 0;
    // Full screen always stretches, and a window stretches in stretch mode 1 or 2; a window is
    // smoothed only in mode 2.
    const bool stretching = full_screen || stretch_mode == 1 || stretch_mode == 2;
    const bool keep_aspect = full_screen_state == 2;
    p.smooth = full_screen ? full_screen_smooth : stretch_mode == 2;
    // Degenerate sizes give a rect covering the frame with both scales left at 1.
    if (fw <= 0 || fh <= 0 || ww <= 0 || wh <= 0) {
        p.rect = {0, 0, fw - 1, fh - 1};
        return p;
    }
    // An exact fit is shown one to one and never smoothed.
    if (fw == ww && fh == wh) {
        p.rect = {0, 0, fw - 1, fh - 1};
        p.smooth = false;
        return p;
    }
    const float aw = float(ww) / float(wh), af = float(fw) / float(fh);
    if (!stretching) {
        // Whole factors keep every frame pixel a crisp square block.
        const int32_t k = std::max(1, std::min(ww / fw, wh / fh));
        const int32_t x0 = std::max(0, (ww - k * fw) / 2), y0 = std::max(0, (wh - k * fh) / 2);
        p.rect = {x0, y0, x0 + k * fw - 1, y0 + k * fh - 1};
        p.smooth = false;
        // Any margin on any side marks kind 3, for letterbox_bars.
        if (x0 > 0 || y0 > 0 || p.rect.x2 < ww - 1 || p.rect.y2 < wh - 1) p.letterbox_kind = 3;
    } else if (keep_aspect && aw != af) {
        // A window wider than the frame's aspect keeps the full height and centres width wh * af;
        // e.g. a 4:3 frame in 1920x1080 is 1440 wide from x 240.
        if (aw > af) {
            int32_t w = int32_t(float(wh) * af);
            int32_t x0 = ww / 2 - w / 2;
            p.rect = {x0, 0, x0 + w - 1, wh - 1};
            p.letterbox_kind = 1;
        } else {
            // A narrower window keeps the full width and centres height ww / af.
            int32_t h = int32_t(float(ww) / af);
            int32_t y0 = wh / 2 - h / 2;
            p.rect = {0, y0, ww - 1, y0 + h - 1};
            p.letterbox_kind = 2;
        }
    } else {
        p.rect = {0, 0, ww - 1, wh - 1};
    }
    // The scale is the picture's size over the frame's; e.g. 960 / 320 = 3.
    p.scale_x = float(p.rect.x2 - p.rect.x1 + 1) / float(fw);
    p.scale_y = float(p.rect.y2 - p.rect.y1 + 1) / float(fh);
    return p;
}

PixelRect map_frame_rect(const Presentation& p, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    PixelRect r;
    // nearbyint rounds ties to even in the default rounding mode.
    r.x1 = int32_t(std::nearbyint(float(x1) * p.scale_x)) + p.rect.x1;
    r.y1 = int32_t(std::nearbyint(float(y1) * p.scale_y)) + p.rect.y1;
    // Adding 0.99 rounds the scaled size up, e.g. 3 pixels at scale 1.5 give 4.5 + 0.99, so 5. abs
    // lets the corners come in either order, but the position always comes from x1 and y1.
    int32_t width = int32_t(float(std::abs(x2 - x1) + 1) * p.scale_x + 0.99f);
    int32_t height = int32_t(float(std::abs(y2 - y1) + 1) * p.scale_y + 0.99f);
    r.x2 = r.x1 + width - 1;
    r.y2 = r.y1 + height - 1;
    return r;
}

int letterbox_bars(const Presentation& p, int32_t ww, int32_t wh, PixelRect (&bars)[4]) {
    // The bars cover exactly the margins, so they never overlap the picture.
    if (p.letterbox_kind == 1) {
        bars[0] = {0, 0, p.rect.x1 - 1, wh - 1};
        bars[1] = {p.rect.x2 + 1, 0, ww - 1, wh - 1};
        return 2;
    }
    if (p.letterbox_kind == 2) {
        bars[0] = {0, 0, ww - 1, p.rect.y1 - 1};
        bars[1] = {0, p.rect.y2 + 1, ww - 1, wh - 1};
        return 2;
    }
    if (p.letterbox_kind != 3) return 0;
    // Left and right over the whole height, top and bottom between them.
    const PixelRect all[4] = {{0, 0, p.rect.x1 - 1, wh - 1},
                              {p.rect.x2 + 1, 0, ww - 1, wh - 1},
                              {p.rect.x1, 0, p.rect.x2, p.rect.y1 - 1},
                              {p.rect.x1, p.rect.y2 + 1, p.rect.x2, wh - 1}};
    int n = 0;
    // Empty margins, such as a side where the picture starts at 0, drop out, so 0 to 4 bars come
    // back.
    for (const PixelRect& r : all)
        if (r.x1 <= r.x2 && r.y1 <= r.y2) bars[n++] = r;
    return n;
}

void window_to_frame(const Presentation& p, int32_t fw, int32_t fh, int32_t& x, int32_t& y) {
    // E.g. at scale 3 with rect.x1 20, window x 26 gives floor(2) = 2; points in the margins clamp
    // to the nearest frame edge.
    const float fx = std::floor(float(x - p.rect.x1) / p.scale_x);
    const float fy = std::floor(float(y - p.rect.y1) / p.scale_y);
    x = int32_t(std::clamp(fx, 0.0f, float(std::max(fw - 1, 0))));
    y = int32_t(std::clamp(fy, 0.0f, float(std::max(fh - 1, 0))));
}

int32_t automatic_window_scale(int32_t fw, int32_t fh, int32_t aw, int32_t ah) {
    if (fw <= 0 || fh <= 0 || aw <= 0 || ah <= 0) return 1;
    // k frames within 4/5 of the area, in whole numbers.
    const int64_t across = int64_t(aw) * 4 / (int64_t(fw) * 5);
    const int64_t down = int64_t(ah) * 4 / (int64_t(fh) * 5);
    return int32_t(std::clamp<int64_t>(std::min(across, down), 1, 64));
}

void order_image_rect(PixelRect& d, PixelRect& s) {
    // The source bounds swap with the destination's, so the picture comes out mirrored while the
    // destination runs low to high.
    if (d.x2 < d.x1) {
        std::swap(d.x1, d.x2);
        std::swap(s.x1, s.x2);
    }
    if (d.y2 < d.y1) {
        std::swap(d.y1, d.y2);
        std::swap(s.y1, s.y2);
    }
}

ImageQuad image_rect_quad(PixelRect d, PixelRect s, int32_t tw, int32_t th) {
    // The texel edges are kept just inside the source pixels so that
    // nearest sampling never picks a neighbour.
    auto edges = [](int32_t first, int32_t second, int32_t size, float& a, float& b) {
        // A forward edge starts 0.01 inside the first pixel and ends 0.01 short of the second
        // pixel's far side. A reversed source flips the offsets, so both coordinates still lie
        // inside the source pixels.
        const bool forward = first <= second;
        a = (float(first) + (forward ? 0.01f : 0.99f)) / float(size);
        b = (float(second) + (forward ? 0.99f : 0.01f)) / float(size);
    };
    float s1, s2, t1, t2;
    edges(s.x1, s.x2, tw, s1, s2);
    edges(s.y1, s.y2, th, t1, t2);
    // Adding 1 to the far bounds turns inclusive pixels into edges. The two triangles are
    // (x1,y1),(x2,y1),(x1,y2) and (x2,y1),(x2,y2),(x1,y2).
    const float x1 = float(d.x1), x2 = float(d.x2 + 1), y1 = float(d.y1), y2 = float(d.y2 + 1);
    ImageQuad q = {{x1, y1, x2, y1, x1, y2, x2, y1, x2, y2, x1, y2},
                   {s1, t1, s2, t1, s1, t2, s2, t1, s2, t2, s1, t2}};
    return q;
}

int refresh_timer_interval(double refresh_rate) {
    // E.g. 60 Hz gives int(16.67) = 16 minus 4, so 12 ms; rates of 250 Hz or more give 1.
    int i = int(1000.0 / refresh_rate) - kRefreshSleepMs;
    return i <= 0 ? 1 : i;
}

int32_t next_power_of_two(int32_t n) {
    int32_t p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

const uint32_t* pad_to_power_of_two(int32_t w, int32_t h, const uint32_t* pixels,
                                    std::vector<uint32_t>& scratch, int32_t& tw, int32_t& th) {
    tw = next_power_of_two(w);
    th = next_power_of_two(h);
    // When both sides are already powers of two, the caller's pixels are returned uncopied.
    if (tw == w && th == h) return pixels;
    const size_t need = size_t(tw) * size_t(th);
    if (scratch.size() < need) scratch.resize(need);
    uint32_t* out = scratch.data();
    for (int32_t y = 0; y < h; ++y) {
        std::memcpy(out + size_t(y) * size_t(tw), pixels + size_t(y) * size_t(w), size_t(w) * 4);
        // Only the column just past the image repeats its last pixel; columns beyond it are not
        // written.
        if (tw > w)
            out[size_t(y) * size_t(tw) + size_t(w)] = pixels[size_t(y) * size_t(w) + size_t(w) - 1];
    }
    if (th > h) {
        // The row just below the image copies the last row, including the extra column when there
        // is one.
        const size_t row = size_t(std::min(tw, w + 1));
        std::memcpy(out + size_t(h) * size_t(tw), out + size_t(h - 1) * size_t(tw), row * 4);
    }
    return out;
}

}  // namespace quendrel
