/*
 * Draws the shown software frame, the hardware-image layers and the letterbox bars into the window
 * with fixed-function OpenGL. redisplay takes a frame from the ring (the newest, or the shown one
 * while paused), asks worth_drawing whether anything would change, then either draws only the
 * changed band of rows under a scissor and presents that region, or draws the whole window and
 * swaps. All drawing goes through a cache of GL state (destination, projection mode, bound
 * texture, blend, depth test, culling, per-image filters and wrap), and every setter flushes the
 * batched triangles before changing state, so each batch is drawn under the state it was queued
 * with. Hardware images live in images_ and get their texture at creation or at first bind;
 * hardware-image commands are read from commands_ in list order, from last_executed onwards.
 */
#include "runtime/window/presenter.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

namespace quendrel {

namespace {

// Growth of the batched geometry, in floats.
void reserve_for(std::vector<float>& v, size_t more, size_t step) {
    // Grows to at least twice the old capacity plus step, so a run of inserts reallocates rarely:
    // from capacity 0, inserting 12 floats with step 18 reserves max(12, 0 + 18) = 18.
    if (v.size() + more > v.capacity())
        v.reserve(std::max(v.size() + more, 2 * v.capacity() + step));
}

}  // namespace

// Puts every cached value where no real state matches it (-1, Unset, serial 0), so the next setter
// issues its GL call again; a back serial of 0 also keeps the next redraw off the band path, which
// needs a nonzero base serial equal to it.
void Presenter::invalidate_gl_cache() {
    texture_serial_ = back_serial_ = 0;
    gl_mode_ = GlMode::Unset;
    destination_ = -1;
    bound_texture_ = -1;
    blend_ = depth_test_ = culling_ = -1;
}

// ---- the redraw ------------------------------------------------------------

bool Presenter::has_work() const {
    // Work the window asked for comes before the pause check, so a paused window still redraws on
    // damage, a forced redraw, a pending settle or a full-screen request; otherwise there is work
    // only when the ring holds a frame serial not yet presented.
    if (damaged_.load(std::memory_order_relaxed) || window_.force_redraw || settle_pending_ ||
        window_.full_screen_request.load() != -1)
        return true;
    if (run_.user_pause.load() & bit(UserPause::Paused)) return false;
    return ring_.latest_frame_serial.load() != presented_frame_serial_;
}

// Entry from the display callback; presenting_ makes a nested call return at once.
void Presenter::display_callback(WindowHost& host) {
    // A message box shown from in here may let a nested redisplay through.
    if (presenting_) return;
    presenting_ = true;
    redisplay(host);
    presenting_ = false;
}

void Presenter::redisplay(WindowHost& host) {
    // Everything the pass depends on is read once into r, so the checks and the drawing see the
    // same values.
    Redraw r;
    // The exchange clears the damage flag, so one damage report causes one redraw; a pending
    // settle counts as damage so it takes the whole-window path.
    const bool exposed = damaged_.exchange(false, std::memory_order_relaxed) || settle_pending_;
    // While paused the window keeps the last picture swapped in: no newer
    // frame is taken, and a redraw the window asks for (an exposure, a
    // reshape) draws that picture again. Read once, so that whatever is
    // drawn below is also swapped in.
    r.paused = run_.user_pause.load() & bit(UserPause::Paused);
    // A negative next means the ring has no frame to show yet, and nothing is drawn.
    const FrameRing::Promotion promoted = r.paused ? ring_.keep_shown() : ring_.promote_newest();
    if (promoted.next < 0) return;
    r.new_frame = promoted.next != promoted.shown;
    r.latest = ring_.latest_frame_serial.load();
    r.asked = window_.full_screen_request.load() != -1 || window_.force_redraw || exposed;
    r.software = order_.software_layer_position.load();
    r.hardware = order_.hardware_layer_position.load();
    r.hardware1 = order_.hardware_layer1_position.load();
    // worth_drawing may also mark the latest serial presented without drawing.
    if (!worth_drawing(r)) return;

    // Taken before commands_drawn_ is cleared for this pass.
    const bool commands_were_active = commands_active();
    commands_drawn_ = false;
    const SoftwareFrame& frame = ring_.frame(promoted.next);
    place_frame(host, frame);
    // A count that changed since the last redraw means the server refused a request in between, so
    // the window may not have the size expected.
    const uint32_t refusals = host.refused_requests();
    // A frame built on the picture the back buffer holds, drawn the same
    // way at the same size, changes only its band of rows: that band alone
    // is drawn and shown. Anything else (damage, a reshape, another size or
    // place, hardware images, a request the server refused) draws the whole
    // window.
    const bool band = r.new_frame && !r.asked && host.presents_regions() && r.software > 0 &&
                      !commands_were_active && commands_.first() == 0 && frame.base_serial != 0 &&
                      frame.base_serial == back_serial_ && texture_serial_ == back_serial_ &&
                      presentation_ == back_presentation_ && refusals == refusals_seen_ &&
                      window_.window_width == back_width_ && window_.window_height == back_height_;
    // Without region presents every redraw swaps the whole buffer.
    bool whole_swap = !host.presents_regions();
    if (!band) {
        // The window may have a size no reshape has told yet (a window
        // manager's, a maximize, full screen): draw for the size it has.
        int32_t w = window_.window_width, h = window_.window_height;
        // A size that cannot be read, or is zero or negative, falls back to the size the last
        // reshape gave.
        if (!host.drawable_size(w, h) || w <= 0 || h <= 0) {
            w = window_.window_width;
            h = window_.window_height;
        }
        // A new surface size invalidates the projection and viewport (gl_mode_ Unset) and the
        // frame's placement.
        if (w != surface_width_ || h != surface_height_) {
            surface_width_ = w;
            surface_height_ = h;
            gl_mode_ = GlMode::Unset;
            place_frame_at(frame, w, h);
        }
        // Right after a size change the driver's back buffer may still
        // change size under a copy of part of it: a swap shows the buffer
        // whole at whatever size it has, and the next frame is drawn whole.
        whole_swap =
            whole_swap || w != back_width_ || h != back_height_ || refusals != refusals_seen_;
    }
    // Stored only after both the band test and whole_swap have compared against the old count.
    refusals_seen_ = refusals;
    // Coordinates are inclusive: an 800 by 600 surface gives {0, 0, 799, 599}.
    PixelRect region{0, 0, surface_width_ - 1, surface_height_ - 1};
    if (band) {
        // changed_bottom is exclusive, so equal bounds mean no row changed; the serials still
        // advance so the next frame built on this one can take the band path.
        if (frame.changed_top >= frame.changed_bottom) {
            // The same picture: nothing to draw or show.
            texture_serial_ = back_serial_ = frame.serial();
            presented_frame_serial_ = r.latest;
            if (!dump_path_.empty()) dump_shown_frame(frame);
            return;
        }
        region = band_region(frame);
        // Triangles queued before the scissor is set are drawn unclipped.
        flush_quads();
        // GL's scissor counts rows from the bottom: on a 600-row surface a band of rows 40 to 99
        // starts at 600 - 1 - 99 = 500 and is 60 rows tall.
        glScissor(region.x1, surface_height_ - 1 - region.y2, region.x2 - region.x1 + 1,
                  region.y2 - region.y1 + 1);
        glEnable(GL_SCISSOR_TEST);
    }
    draw_layers(frame, r);
    if (band) {
        flush_quads();
        glDisable(GL_SCISSOR_TEST);
    }
    // While paused the latest serial stays unpresented, so has_work reports work as soon as the
    // pause ends.
    if (!r.paused) presented_frame_serial_ = r.latest;
    if (whole_swap)
        host.swap_buffers();
    else
        host.present_region(region);
    // A swap right after a size change has been seen to leave the window
    // black under Mesa's software renderer: once the size holds, the next
    // refresh draws and presents the whole picture again.
    settle_pending_ = whole_swap && host.presents_regions();
    // After a swap the back buffer holds no picture anyone can build on.
    back_serial_ = r.software > 0 && !whole_swap ? frame.serial() : 0;
    back_presentation_ = presentation_;
    back_width_ = surface_width_;
    back_height_ = surface_height_;
    if (!dump_path_.empty()) dump_shown_frame(frame);
}

bool Presenter::worth_drawing(const Redraw& r) {
    // Paused, only a redraw the window asked for draws the kept picture.
    if (r.paused && !r.asked) return false;
    // A build attempt that was discarded is new only for hardware-image
    // commands; with none queued and none drawn last time the picture would
    // come out the same, and redrawing it 30 times a second costs a
    // software renderer a good part of a core.
    if (!r.paused && !r.new_frame && !r.asked && presented_frame_serial_ != r.latest &&
        commands_.first() == 0 && !commands_drawn_)
        presented_frame_serial_ = r.latest;
    return presented_frame_serial_ != r.latest || r.new_frame || r.asked;
}

// Clears force_redraw and lets the window policy adjust the window for the frame's size before
// placing it on the known surface, or on the window size while no surface size has been found.
void Presenter::place_frame(WindowHost& host, const SoftwareFrame& frame) {
    shown_frame_width_ = frame.width;
    shown_frame_height_ = frame.height;
    window_.force_redraw = false;
    window_.apply_window_policy(host, frame.width, frame.height);
    place_frame_at(frame, surface_width_ > 0 ? surface_width_ : window_.window_width,
                   surface_height_ > 0 ? surface_height_ : window_.window_height);
}

void Presenter::window_to_frame_pixel(int& x, int& y) const {
    // Before any frame has been shown the position is left in window pixels.
    if (shown_frame_width_ <= 0 || shown_frame_height_ <= 0) return;
    int32_t fx = x, fy = y;
    window_to_frame(presentation_, shown_frame_width_, shown_frame_height_, fx, fy);
    x = fx;
    y = fy;
}

void Presenter::place_frame_at(const SoftwareFrame& frame, int32_t width, int32_t height) {
    presentation_ = compute_presentation_rect(
        frame.width, frame.height, width, height, window_.full_screen_state.load(),
        window_.stretch_mode.load(), window_.full_screen_smooth.load() != 0);
}

PixelRect Presenter::band_region(const SoftwareFrame& frame) const {
    // changed_bottom is exclusive, hence the minus one on the last row.
    PixelRect region = map_frame_rect(presentation_, 0, frame.changed_top, frame.width - 1,
                                      frame.changed_bottom - 1);
    // A smoothed picture blends each window pixel with its neighbour
    // rows: take in what the changed texels reach.
    const int32_t margin = presentation_.smooth ? int32_t(presentation_.scale_y) + 2 : 0;
    region.y1 = std::max(region.y1 - margin, 0);
    region.y2 = std::min(region.y2 + margin, surface_height_ - 1);
    region.x1 = std::max(region.x1, 0);
    region.x2 = std::min(region.x2, surface_width_ - 1);
    return region;
}

void Presenter::draw_layers(const SoftwareFrame& frame, const Redraw& r) {
    // Cleared in the window's own framebuffer, whatever destination the last pass left bound.
    select_destination(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    bool first_hardware_layer = true;
    // Layers are drawn in ascending position; a software layer above position 1 blends over what
    // is beneath it, and only the first hardware layer drawn runs the catch-up of older commands.
    for (int p = 1; p <= 5; ++p) {
        if (p == r.software) draw_software_layer(frame, r.new_frame, p > 1);
        if (p == r.hardware || p == r.hardware1) {
            run_commands(p, first_hardware_layer);
            first_hardware_layer = false;
            flush_quads();
        }
    }
    // Drawn last, over every layer.
    if (presentation_.letterbox_kind != 0) draw_letterbox();
}

void Presenter::draw_software_layer(const SoftwareFrame& frame, bool new_frame, bool blend) {
    const int32_t fw = frame.width, fh = frame.height;
    // Without a new frame the texture already holds the shown picture.
    bool current = software_frame_image_ && !new_frame;
    if (software_frame_image_ && new_frame) {
        // Only the changed rows when the texture holds the base.
        const bool rows = frame.base_serial != 0 && frame.base_serial == texture_serial_;
        current = update_in_place(software_frame_image_, frame, rows ? frame.changed_top : 0,
                                  rows ? frame.changed_bottom : fh);
        // A failed update frees the image and a new one is created with the whole frame.
        if (!current) {
            free_hardware_img(software_frame_image_);
            software_frame_image_ = 0;
        }
    }
    if (!current) software_frame_image_ = create_hardware_image(fw, fh, frame.pixels.get(), 0);
    // Zero when no image exists, so the band path cannot trust an empty texture.
    texture_serial_ = software_frame_image_ ? frame.serial() : 0;
    HardwareImage* image = hardware_image(software_frame_image_);
    if (!software_frame_image_) {
        boxes_.alert_box("Invalid software_screen_hardware_frame!!");
    } else if (!image) {
        boxes_.alert_box("Invalid software_screen_hardware_frame!");
    } else {
        draw_image_rect({0, 0, fw - 1, fh - 1}, software_frame_image_, 0,
                        {0, 0, image->width - 1, image->height - 1}, blend, presentation_.smooth);
        flush_quads();
    }
}

void Presenter::dump_shown_frame(const SoftwareFrame& frame) {
    // The builder never writes a Shown frame, and only this thread frees it.
    const int64_t serial = frame.serial();
    // A redraw of the same frame writes no second file.
    if (serial == dumped_serial_) return;
    dumped_serial_ = serial;
    // Example: a dump path of "shot" writes its third file as "shot.3.tmp", renamed to "shot.3"
    // only after every write and the close succeeded, so a numbered file is always complete.
    const std::string path = dump_path_ + "." + std::to_string(++dump_count_);
    const std::string temporary = path + ".tmp";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return;
    // The file is two 32-bit values, width then height, followed by width times height pixels of
    // four bytes each.
    const int32_t size[2] = {frame.width, frame.height};
    bool ok = std::fwrite(size, sizeof size, 1, out) == 1;
    const size_t count = size_t(frame.width) * size_t(frame.height);
    ok = ok && std::fwrite(frame.pixels.get(), 4, count, out) == count;
    ok = std::fclose(out) == 0 && ok;
    if (ok) std::rename(temporary.c_str(), path.c_str());
}

void Presenter::draw_letterbox() {
    // The bar image is made once, on the first letterbox drawn, and kept.
    if (!bar_image_) {
        static const uint32_t kClearBlack = 0x00000000;
        bar_image_ = create_hardware_image(1, 1, &kClearBlack, 0);
    }
    if (!hardware_image(bar_image_)) return;
    PixelRect bars[4];
    int n = letterbox_bars(presentation_, surface_width_, surface_height_, bars);
    for (int i = 0; i < n; ++i) {
        // Bars with a negative width or height are skipped.
        if (bars[i].x2 < bars[i].x1 || bars[i].y2 < bars[i].y1) continue;
        // Margins are window pixels: drawn into the window's own coordinates.
        select_destination(0);
        set_gl_mode(GlMode::Flat);
        HardwareImage& bar = *hardware_image(bar_image_);
        bind_texture(bar);
        set_filters(bar, false);
        set_blend(false);
        set_depth_test(false);
        set_culling(false);
        set_wrap_clamp(bar);
        // The source rectangle {0, 0, 0, 0} is the image's single texel, stretched over the whole
        // bar.
        ImageQuad q = image_rect_quad(bars[i], {0, 0, 0, 0}, bar.texture_width, bar.texture_height);
        queue_triangles(q.positions, 12, q.texcoords, 12);
    }
    // Bars are queued in window coordinates and drawn in one flush.
    flush_quads();
}

// ---- hardware images -------------------------------------------------------

int64_t Presenter::create_hardware_image(int32_t width, int32_t height, const uint32_t* pixels,
                                         uint32_t flags) {
    // A zero handle stands for no image, both here and for callers.
    int64_t handle = images_.list_add();
    if (!handle) return 0;
    // The record is built in place in the list's storage, so it must be destroyed explicitly
    // before its slot is removed; value initialization leaves the first statement word 0.
    auto* image = new (images_.list_get(handle)) HardwareImage{};
    image->width = width;
    image->height = height;
    image->statement_words[1] = image->statement_words[2] = 1;
    image->texture_width = width;
    image->texture_height = height;
    // -1 never matches a GL value, so the first draw sets filters and wrap on the texture.
    image->min_filter = image->mag_filter = image->wrap = -1;
    if (flags & kImageDeferred) {
        // With the copy flag the caller may reuse its buffer at once; without it the buffer must
        // stay valid until the first draw uploads it. When the copy cannot be allocated,
        // pending_pixels is null and the texture later gets no texels.
        if (flags & kImageCopyPixels) {
            const size_t count = size_t(width) * size_t(height);
            image->pending_copy.reset(new (std::nothrow) uint32_t[count]);
            if (image->pending_copy) std::memcpy(image->pending_copy.get(), pixels, count * 4);
            image->pending_pixels = image->pending_copy.get();
        } else {
            image->pending_pixels = pixels;
        }
        return handle;
    }
    // Queued triangles must be drawn before the bind below changes the texture under them.
    flush_quads();
    image->texture = GlTexture::generate();
    glBindTexture(GL_TEXTURE_2D, image->texture.get());
    upload(*image, pixels);
    // The bind bypassed the cache, so the cached binding is made unknown.
    bound_texture_ = -1;
    return handle;
}

bool Presenter::update_in_place(int64_t handle, const SoftwareFrame& frame, int32_t top,
                                int32_t bottom) {
    // A frame of the same size replaces the texture's texels: no new
    // texture to allocate 30 times a second while the reader redraws; and
    // of those only the rows that changed.
    HardwareImage* image = hardware_image(handle);
    // Only a texture holding the image at its own size can take texels in place; padded or
    // mipmapped textures are rebuilt.
    if (!image || !image->texture || image->texture_mode != TextureMode::OwnSize ||
        image->width != frame.width || image->height != frame.height)
        return false;
    flush_quads();
    // Earlier errors are cleared so the final check sees only this upload.
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindTexture(GL_TEXTURE_2D, image->texture.get());
    bound_texture_ = -1;
    // An empty range uploads nothing and still counts as current.
    if (top < bottom)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, frame.width, bottom - top, GL_BGRA,
                        GL_UNSIGNED_BYTE, frame.pixels.get() + size_t(top) * size_t(frame.width));
    return glGetError() == GL_NO_ERROR;
}

void Presenter::upload(HardwareImage& image, const uint32_t* pixels) {
    // Drains stale errors so each glGetError below belongs to the upload just tried.
    while (glGetError() != GL_NO_ERROR) {
    }
    image.texture_mode = TextureMode::OwnSize;
    image.texture_width = image.width;
    image.texture_height = image.height;
    bool done = false;
    // refused_uploads_ skips the modes the driver has refused before: at 1 the first try is the
    // padded texture, at 2 it goes straight to mipmaps.
    if (refused_uploads_ < 1) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, pixels);
        done = glGetError() == GL_NO_ERROR;
    }
    if (!done) {
        int32_t tw = 0, th = 0;
        // The image sits in the corner of a padded texture; texture coordinates are divided by the
        // padded size, so only the image's texels are sampled.
        const uint32_t* padded =
            pad_to_power_of_two(image.width, image.height, pixels, pad_scratch_, tw, th);
        image.texture_mode = TextureMode::PaddedToPowerOf2;
        image.texture_width = tw;
        image.texture_height = th;
        if (refused_uploads_ < 2) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tw, th, 0, GL_BGRA, GL_UNSIGNED_BYTE, padded);
            done = glGetError() == GL_NO_ERROR;
        }
    }
    if (!done) {
        // gluBuild2DMipmaps scales to a size of its own, so texture coordinates are divided by the
        // image's own size.
        image.texture_mode = TextureMode::Mipmapped;
        image.texture_width = image.width;
        image.texture_height = image.height;
        GLint result = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, image.width, image.height, GL_BGRA,
                                         GL_UNSIGNED_BYTE, pixels);
        // A nonzero GLU result is reported as the error; otherwise the GL error state decides.
        GLenum error = result != 0 ? GLenum(result) : glGetError();
        if (error != GL_NO_ERROR) {
            boxes_.alert_box("gluBuild2DMipmaps failed");
            boxes_.alert_number(int64_t(error));
        }
    }
    // A new image has no filter or wrap set on it yet.
    image.min_filter = image.mag_filter = image.wrap = -1;
}

void Presenter::upload_deferred_texture(int64_t handle) {
    HardwareImage* image = hardware_image(handle);
    // Does nothing for an image that already has a texture.
    if (!image || image->texture) return;
    flush_quads();
    image->texture = GlTexture::generate();
    glBindTexture(GL_TEXTURE_2D, image->texture.get());
    // Unlike creation, the texture stays bound and the cache records it, since the caller draws
    // with it next.
    bound_texture_ = image->texture.get();
    if (image->pending_pixels) upload(*image, image->pending_pixels);
    image->pending_pixels = nullptr;
    // The pixels are no longer needed once uploaded.
    image->pending_copy.reset();
}

void Presenter::free_hardware_img(int64_t handle) {
    HardwareImage* image = hardware_image(handle);
    if (!image) {
        boxes_.alert_box("free_hardware_img: image does not exist");
        return;
    }
    // Queued triangles may still sample this texture or draw into its framebuffer.
    flush_quads();
    // Cleared so a texture name the driver reuses later is not taken for already bound.
    if (image->texture && bound_texture_ == int64_t(image->texture.get())) bound_texture_ = -1;
    if (handle == destination_) destination_ = -1;
    // Deletes its framebuffer, textures and pixel copy.
    image->~HardwareImage();
    images_.list_remove(handle);
}

// ---- drawing ---------------------------------------------------------------

void Presenter::draw_image_rect(PixelRect target, int64_t handle, int32_t destination,
                                PixelRect source, bool blend, bool smooth) {
    HardwareImage* image = hardware_image(handle);
    if (!image) return;
    // map_frame_rect is applied only for the window, so targets in the window are given in frame
    // pixels and targets in an image in that image's pixels.
    order_image_rect(target, source);
    // A negative destination draws into the window.
    if (destination < 0) destination = 0;
    select_destination(destination);
    set_gl_mode(GlMode::Flat);
    if (destination == 0)
        target = map_frame_rect(presentation_, target.x1, target.y1, target.x2, target.y2);
    bind_texture(*image);
    set_filters(*image, smooth);
    set_blend(blend);
    set_depth_test(false);
    set_culling(false);
    set_wrap_clamp(*image);
    ImageQuad q = image_rect_quad(target, source, image->texture_width, image->texture_height);
    // Twelve floats each: two triangles of three vertices with two coordinates.
    queue_triangles(q.positions, 12, q.texcoords, 12);
}

void Presenter::queue_triangles(const float* positions, size_t position_count,
                                const float* texcoords, size_t texcoord_count) {
    // The growth steps are three quads' positions and two quads' coordinates.
    reserve_for(positions_, position_count, 18);
    reserve_for(texcoords_, texcoord_count, 12);
    positions_.insert(positions_.end(), positions, positions + position_count);
    texcoords_.insert(texcoords_.end(), texcoords, texcoords + texcoord_count);
}

void Presenter::flush_quads() {
    if (texcoords_.empty()) return;
    // Two floats of position per vertex when both arrays have the same length; a 3D triangle
    // queues 9 positions against 6 coordinates, hence 3. set_gl_mode flushes on every mode change,
    // so flat and perspective geometry never share a batch.
    const GLint per_vertex = positions_.size() == texcoords_.size() ? 2 : 3;
    glVertexPointer(per_vertex, GL_FLOAT, 0, positions_.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texcoords_.data());
    // Each vertex has two texture coordinates, so their count halved is the vertex count.
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(texcoords_.size() / 2));
    positions_.clear();
    texcoords_.clear();
}

// ---- the state cache -------------------------------------------------------

void Presenter::select_destination(int32_t destination) {
    // A destination is a hardware-image handle, or 0 for the window.
    if (destination == destination_) return;
    flush_quads();
    if (destination > 0) {
        HardwareImage* image = hardware_image(destination);
        // When the image cannot be a render target, the bound framebuffer and destination_ are
        // left as they were.
        if (!image || !ensure_render_target(*image)) return;
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, image->framebuffer.get());
    } else if (fbo_available_) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    destination_ = destination;
    // Forces set_gl_mode to reload the projection and viewport for the new destination's size.
    gl_mode_ = GlMode::Unset;  // projection and viewport belong to the destination
}

bool Presenter::ensure_render_target(HardwareImage& image) {
    if (!fbo_available_) return false;
    // The framebuffer and depth texture are built once, on the image's first use as a destination.
    if (image.framebuffer) return true;
    if (!image.texture) upload_deferred_texture(images_.list_handle_of(&image));
    GlFramebuffer fb = GlFramebuffer::generate();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb.get());
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                              image.texture.get(), 0);
    GlTexture depth = GlTexture::generate();
    glBindTexture(GL_TEXTURE_2D, depth.get());
    // The depth texture takes the texture's size, which is the padded size when the image was
    // padded.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, image.texture_width, image.texture_height, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D,
                              depth.get(), 0);
    // The depth texture's bind bypassed the cache.
    bound_texture_ = -1;
    image.framebuffer = std::move(fb);
    image.depth_texture = std::move(depth);
    return true;
}

void Presenter::set_gl_mode(GlMode mode) {
    if (mode == gl_mode_) return;
    flush_quads();
    const GlMode previous = gl_mode_;
    int width = surface_width_, height = surface_height_;
    // An image destination draws into its texture's whole size, not the window's.
    HardwareImage* target = destination_ > 0 ? hardware_image(destination_) : nullptr;
    if (target) {
        width = target->texture_width;
        height = target->texture_height;
    }
    if (mode == GlMode::Flat) {
        // The fixed state is set only when coming from Unset; from Perspective it is still in
        // place.
        if (previous != GlMode::Perspective) {
            glColor4f(1, 1, 1, 1);
            glDisable(GL_COLOR_MATERIAL);
            glDisable(GL_LIGHTING);
            set_blend(true);
            glEnable(GL_TEXTURE_2D);
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glCullFace(GL_BACK);
            set_culling(true);
        }
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (target) {
            gluOrtho2D(0, width, 0, height);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
        } else {
            // (0, 0) is the top-left pixel and y grows downwards.
            glOrtho(0, width, 0, height, -1, 1);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glScalef(1, -1, 1);
            glTranslatef(0, float(-height), 0);
        }
        glViewport(0, 0, width, height);
    } else if (mode == GlMode::Perspective) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // A 90-degree vertical field; the height is at least 1 so the aspect never divides by
        // zero.
        gluPerspective(90.0, double(width) / double(std::max(height, 1)), 0.1, 10000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glViewport(0, 0, width, height);
    }
    gl_mode_ = mode;
}

void Presenter::bind_texture(HardwareImage& image) {
    // The first bind of a deferred image uploads its pixels.
    if (!image.texture) upload_deferred_texture(images_.list_handle_of(&image));
    // The cache holds a texture name, so the comparison widens it to the cache's type.
    if (int64_t(image.texture.get()) == bound_texture_) return;
    flush_quads();
    glBindTexture(GL_TEXTURE_2D, image.texture.get());
    bound_texture_ = image.texture.get();
    // Without framebuffer objects the driver may forget per-texture state.
    if (!fbo_available_) image.min_filter = image.mag_filter = image.wrap = -1;
}

void Presenter::set_filters(HardwareImage& image, bool smooth) {
    const GLint filter =
        smooth || image.texture_mode == TextureMode::Mipmapped ? GL_LINEAR : GL_NEAREST;
    // Cached on each image, so switching between images does not reset filters each time.
    if (image.min_filter == filter && image.mag_filter == filter) return;
    flush_quads();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    image.min_filter = image.mag_filter = filter;
}

void Presenter::set_wrap_clamp(HardwareImage& image) {
    if (image.wrap == GL_CLAMP_TO_EDGE) return;
    flush_quads();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    image.wrap = GL_CLAMP_TO_EDGE;
}

void Presenter::set_blend(bool on) {
    if (blend_ == int(on)) return;
    flush_quads();
    if (on) {
        glEnable(GL_BLEND);
        // With framebuffer objects, alpha is summed rather than blended (source plus destination),
        // so drawing into an image adds to its coverage instead of lowering it.
        if (fbo_available_ && glBlendFuncSeparateEXT)
            glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    blend_ = on;
}

void Presenter::set_depth_test(bool on) { set_capability(depth_test_, GL_DEPTH_TEST, on); }

void Presenter::set_culling(bool on) { set_capability(culling_, GL_CULL_FACE, on); }

void Presenter::set_capability(int& cached, unsigned capability, bool on) {
    // A cached -1 matches neither 0 nor 1, so the first call after invalidation always reaches GL.
    if (cached == int(on)) return;
    flush_quads();
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
    cached = on;
}

// ---- hardware-image commands -----------------------------------------------

void Presenter::run_commands(int layer_position, bool first_layer) {
    // Commands of the latest frame are drawn; those of older serials only still change images.
    const int64_t latest = ring_.latest_frame_serial.load();
    // The main hardware layer draws commands whose destination is 0, the second layer those whose
    // destination is -1; both draw them into the window.
    const int32_t layer_destination =
        layer_position == order_.hardware_layer_position.load() ? 0 : -1;
    int64_t last = commands_.last_executed.load();
    // A remembered command that no longer exists restarts the walk from the first command.
    if (last && !commands_.get(last)) {
        boxes_.alert_box("Rendering: Last HGC is NULL!");
        commands_.last_executed.store(last = 0);
    }
    // A zero handle means start from the head of the list.
    auto next_of = [&](int64_t handle) -> int64_t {
        if (!handle) return commands_.first();
        HardwareCommand* c = commands_.get(handle);
        return c ? c->next.load(std::memory_order_acquire) : 0;
    };
    // Reports the latest serial, the oldest command's serial and the handle not found; the caller
    // then ends the walk.
    auto missing = [&](int64_t handle) {
        HardwareCommand* oldest = commands_.get(commands_.first());
        boxes_.alert_number(latest);
        boxes_.alert_number(oldest ? oldest->serial : 0);
        boxes_.alert_number(handle);
        boxes_.alert_box("Renderer: Command does not exist.");
    };
    int64_t h = next_of(last);
    if (first_layer) {
        // Commands of frames already gone: only their effects on images count.
        for (; h; h = next_of(h)) {
            HardwareCommand* c = commands_.get(h);
            if (!c) {
                missing(h);
                return;
            }
            if (c->serial >= latest) break;
            commands_drawn_ = true;
            if (c->kind == kCommandFreeImage)
                free_hardware_img(c->image);
            else if (c->destination > 0)
                execute(draw_command_of(*c), false, true);
            c->executed.store(1, std::memory_order_release);
            commands_.last_executed.store(last = h);
        }
    }
    const bool last_layer = layer_position == std::max(order_.hardware_layer_position.load(),
                                                       order_.hardware_layer1_position.load());
    bool any = false;
    for (; h; h = next_of(h)) {
        HardwareCommand* c = commands_.get(h);
        if (!c) {
            missing(h);
            return;
        }
        // Commands of a later serial belong to a frame not promoted yet and stop the walk.
        if (c->serial != latest) break;
        commands_drawn_ = any = true;
        if (c->kind != kCommandFreeImage) {
            const DrawCommand d = draw_command_of(*c);
            // Effects on images are applied once, in the first layer, and the window part only in
            // the layer the destination selects.
            execute(d, d.destination == layer_destination, first_layer && d.destination > 0);
            if (first_layer && d.destination <= 0) keep_shown_command(d, latest);
        }
        // Commands are marked executed only in the last layer, so the second layer walks the same
        // commands from the same place.
        if (last_layer) {
            c->executed.store(1, std::memory_order_release);
            commands_.last_executed.store(h);
        }
    }
    // Nothing new for the picture shown: a redraw for damage draws what it
    // was drawn with.
    if (!any && shown_commands_serial_ == latest)
        for (const DrawCommand& d : shown_commands_)
            if (d.destination == layer_destination) execute(d, true, false);
}

// A copy, so kept commands do not depend on the list's record outliving the frame.
Presenter::DrawCommand Presenter::draw_command_of(const HardwareCommand& c) {
    DrawCommand d{c.kind, c.image, c.destination, {}, {}, c.blend != 0, c.smooth != 0};
    std::copy(std::begin(c.source), std::end(c.source), d.source);
    std::copy(std::begin(c.target), std::end(c.target), d.target);
    return d;
}

void Presenter::keep_shown_command(const DrawCommand& d, int64_t serial) {
    // The kept list holds the commands of a single serial: a new serial starts it again.
    if (serial != shown_commands_serial_) {
        shown_commands_.clear();
        shown_commands_serial_ = serial;
    }
    shown_commands_.push_back(d);
}

void Presenter::execute(const DrawCommand& c, bool to_window, bool to_images) {
    // With neither target there is nothing to draw.
    if (!to_window && !to_images) return;
    HardwareImage* image = hardware_image(c.image);
    // Drawing to the window overrides the command's own destination.
    const int32_t destination = to_window ? 0 : c.destination;
    // Rectangle coordinates are truncated: 10.7 becomes 10.
    auto at = [](float v) { return int32_t(v); };
    switch (c.kind) {
        case kCommandImageRect:
            draw_image_rect({at(c.target[0]), at(c.target[1]), at(c.target[2]), at(c.target[3])},
                            c.image, destination,
                            {at(c.source[0]), at(c.source[1]), at(c.source[2]), at(c.source[3])},
                            c.blend, c.smooth);
            break;
        case kCommandTriangle2d:
        case kCommandTriangle3d: {
            if (!image) return;
            const bool three_d = c.kind == kCommandTriangle3d;
            select_destination(destination);
            set_gl_mode(three_d ? GlMode::Perspective : GlMode::Flat);
            bind_texture(*image);
            set_filters(*image, c.smooth);
            set_blend(c.blend);
            set_depth_test(three_d);
            set_culling(false);
            set_wrap_clamp(*image);
            float positions[9], texcoords[6];
            const int per_vertex = three_d ? 3 : 2;
            for (int v = 0; v < 3; ++v) {
                for (int k = 0; k < per_vertex; ++k)
                    positions[v * per_vertex + k] = c.target[v * per_vertex + k];
                // Coordinates are aimed at texel centres: source x 0 on a 64-texel texture becomes
                // 0.5 / 64.
                texcoords[v * 2] = (c.source[v * 2] + 0.5f) / float(image->texture_width);
                texcoords[v * 2 + 1] = (c.source[v * 2 + 1] + 0.5f) / float(image->texture_height);
            }
            queue_triangles(positions, size_t(3 * per_vertex), texcoords, 6);
            break;
        }
        case kCommandClearDepth:
            select_destination(destination);
            // The clear must not come before triangles already queued for this destination.
            flush_quads();
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        default: break;
    }
}

}  // namespace quendrel
