// Shows frames in the window with OpenGL, as FreeGLUT's display callback.
//
// A redisplay takes the newest Ready frame (or keeps the Shown one), and
// draws only when something is new: a frame, a build attempt, a
// full-screen request, a reshape, or damage to the window's picture (an
// exposure, a move, a map), which the window system reports and which
// only a redraw of the whole picture mends. The frame becomes a texture once per
// new frame, drawn at the place and scale the window policy and the
// presentation rules give, followed by the hardware-image layers and the
// letterbox bars; then the buffers are swapped unless the run is paused.
//
// OpenGL state changes go through a small cache, and textured triangles
// are batched until a state change or the end of a layer draws them.
// Everything here runs on the main thread with the window's context.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/display/display_order.h"
#include "runtime/console/display_state.h"
#include "runtime/display/frame_ring.h"
#include "runtime/display/hardware_images.h"
#include "runtime/display/presentation_math.h"
#include "runtime/display/window_state.h"
#include "runtime/kernel/messages.h"
#include "runtime/kernel/object_list.h"
#include "runtime/kernel/run_state.h"
#include "runtime/window/hardware_image.h"

namespace quendrel {

class Presenter {
public:
    Presenter(FrameRing& ring, DisplayOrder& order, WindowState& window, RunState& run,
              MessageBoxes& boxes, ObjectList& images, HardwareCommandList& commands)
        : ring_(ring),
          order_(order),
          window_(window),
          run_(run),
          boxes_(boxes),
          images_(images),
          commands_(commands) {}

    // Forgets every cached OpenGL setting (start-up; a new context).
    void invalidate_gl_cache();
    // After a reshape: viewport and projection are set again at the next draw.
    void reset_gl_mode() { gl_mode_ = GlMode::Unset; }
    void set_framebuffer_objects(bool available) { fbo_available_ = available; }

    void display_callback(WindowHost& host);

    // The window system lost some of the picture; the next redisplay draws
    // it all again. Only an atomic store: callable from inside Xlib.
    void picture_damaged() { damaged_.store(true, std::memory_order_relaxed); }

    // Whether a redisplay now would find something to do: a frame or build
    // attempt not yet seen (unless paused), damage, a reshape, a
    // full-screen request.
    bool has_work() const;
    // While hardware-image commands are queued, or were drawn last time,
    // every build attempt may change the picture, and none of them rings:
    // the window looks at every refresh cycle.
    bool commands_active() const { return commands_.first() != 0 || commands_drawn_; }
    // Hangs the bell the ring and the command list ring.
    void hang_bell(FrontEndBell* bell) {
        ring_.ready_bell.hang(bell);
        commands_.bell.hang(bell);
    }

    int64_t create_hardware_image(int32_t width, int32_t height, const uint32_t* pixels,
                                  uint32_t flags);
    void free_hardware_img(int64_t handle);
    void upload_deferred_texture(int64_t handle);
    // Destination rectangle in frame pixels for the window (destination 0
    // or below), in image pixels otherwise.
    void draw_image_rect(PixelRect target, int64_t image, int32_t destination, PixelRect source,
                         bool blend, bool smooth);
    void flush_quads();

    const Presentation& presentation() const { return presentation_; }
    // A window pixel to the frame pixel shown there (mouse positions);
    // unchanged before the first frame.
    void window_to_frame_pixel(int& x, int& y) const;
    int32_t shown_frame_width() const { return shown_frame_width_; }
    int32_t shown_frame_height() const { return shown_frame_height_; }
    int64_t presented_frame_serial() const { return presented_frame_serial_; }
    int64_t software_screen_hardware_frame() const { return software_frame_image_; }
    HardwareImage* hardware_image(int64_t handle) const {
        return static_cast<HardwareImage*>(images_.list_get(handle));
    }

    // Test hook: each new picture swapped in goes to path.N (format: runtime_main).
    void dump_shown_frames_to(std::string path) { dump_path_ = std::move(path); }

    // Test hook: act as if the driver refused the unpadded upload (1), or
    // the padded one too (2), so every upload path can be exercised.
    void refuse_uploads_for_testing(int level) { refused_uploads_ = level; }

private:
    // How vertices are projected: window or image pixels, or the 3D
    // perspective of triangle commands.
    enum class GlMode { Unset = 0, Flat = 1, Perspective = 2 };
    // What one redisplay found: read once, so that what is drawn is also
    // what is swapped in.
    struct Redraw {
        bool paused = false;
        bool new_frame = false;
        bool asked = false;  // damage, a reshape or a full-screen request
        int64_t latest = 0;
        int software = 0, hardware = 0, hardware1 = 0;  // layer positions
    };

    void redisplay(WindowHost& host);
    bool worth_drawing(const Redraw& r);
    void place_frame(WindowHost& host, const SoftwareFrame& frame);
    // The presentation of the frame in a window of this size.
    void place_frame_at(const SoftwareFrame& frame, int32_t width, int32_t height);
    PixelRect band_region(const SoftwareFrame& frame) const;
    void draw_layers(const SoftwareFrame& frame, const Redraw& r);
    void draw_software_layer(const SoftwareFrame& frame, bool new_frame, bool blend);
    void upload(HardwareImage& image, const uint32_t* pixels);
    void select_destination(int32_t destination);
    void set_gl_mode(GlMode mode);
    void bind_texture(HardwareImage& image);
    void set_filters(HardwareImage& image, bool smooth);
    void set_wrap_clamp(HardwareImage& image);
    void set_blend(bool on);
    void set_depth_test(bool on);
    void set_culling(bool on);
    // glEnable or glDisable of `capability` unless `cached` says it is so.
    void set_capability(int& cached, unsigned capability, bool on);
    void queue_triangles(const float* positions, size_t position_count, const float* texcoords,
                         size_t texcoord_count);
    bool ensure_render_target(HardwareImage& image);
    void draw_letterbox();
    // What a drawing command asks, apart from its place in the list.
    struct DrawCommand {
        int32_t kind;
        int64_t image;
        int32_t destination;
        float source[6], target[9];
        bool blend, smooth;
    };
    void run_commands(int layer_position, bool first_layer);
    void execute(const DrawCommand& c, bool to_window, bool to_images);
    static DrawCommand draw_command_of(const HardwareCommand& c);
    void keep_shown_command(const DrawCommand& d, int64_t serial);
    void dump_shown_frame(const SoftwareFrame& frame);
    // Rows [top, bottom) of the frame into the software screen's texture.
    bool update_in_place(int64_t handle, const SoftwareFrame& frame, int32_t top, int32_t bottom);

    FrameRing& ring_;
    DisplayOrder& order_;
    WindowState& window_;
    RunState& run_;
    MessageBoxes& boxes_;
    ObjectList& images_;
    HardwareCommandList& commands_;

    bool presenting_ = false;
    std::atomic<bool> damaged_{false};
    bool fbo_available_ = false;
    int refused_uploads_ = 0;
    Presentation presentation_;
    int32_t shown_frame_width_ = 0, shown_frame_height_ = 0;
    int64_t presented_frame_serial_ = 0;
    bool commands_drawn_ = false;  // the last redraw ran hardware-image commands
    // The window-layer commands of the picture shown, and their serial: a
    // redraw for damage draws them again, since the list has moved past them.
    std::vector<DrawCommand> shown_commands_;
    int64_t shown_commands_serial_ = 0;
    int64_t software_frame_image_ = 0;
    // The frame whose pixels the software screen's texture holds, and the
    // one the back buffer shows whole, drawn with back_presentation_.
    int64_t texture_serial_ = 0, back_serial_ = 0;
    Presentation back_presentation_;
    // The size the window is drawn for (the window system's, learnt at
    // every whole redraw), the size of the last picture presented, and
    // the server's refusals counted when it was.
    int32_t surface_width_ = 0, surface_height_ = 0;
    int32_t back_width_ = 0, back_height_ = 0;
    uint32_t refusals_seen_ = 0;
    bool settle_pending_ = false;  // a whole redraw owed after a swap
    int64_t bar_image_ = 0;

    std::string dump_path_;
    int64_t dumped_serial_ = 0;
    int dump_count_ = 0;

    // OpenGL state cache; -1 unknown.
    GlMode gl_mode_ = GlMode::Unset;
    int32_t destination_ = -1;
    int64_t bound_texture_ = -1;
    int blend_ = -1, depth_test_ = -1, culling_ = -1;

    std::vector<float> positions_, texcoords_;
    std::vector<uint32_t> pad_scratch_;
};

}  // namespace quendrel
