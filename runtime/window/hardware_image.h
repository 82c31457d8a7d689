// An image held as an OpenGL texture, in a record of the presenter's
// ObjectList. Records are made, drawn and freed only on the main thread;
// an image made with a deferred upload keeps its pixels until the first
// draw needs the texture.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/window/gl_names.h"

namespace quendrel {

enum : uint32_t {
    kImageDeferred = 1u << 0,    // no texture yet: keep the pixels
    kImageCopyPixels = 1u << 1,  // keep a copy, not the caller's buffer
};

// How the pixels went into the texture, tried in this order.
enum class TextureMode : int32_t {
    OwnSize = 0,           // the image's own width and height
    PaddedToPowerOf2 = 1,  // the driver refused that: padded with transparent texels
    Mipmapped = 2,         // refused again: scaled by gluBuild2DMipmaps, drawn smooth
};

struct HardwareImage {
    int32_t width, height;
    GlTexture texture;  // none while the upload is deferred
    GlFramebuffer framebuffer;
    GlTexture depth_texture;
    const uint32_t* pending_pixels;
    std::unique_ptr<uint32_t[]> pending_copy;  // owns pending_pixels when copied
    int32_t statement_words[3];                // 0, 1, 1 at creation
    TextureMode texture_mode;
    int32_t texture_width, texture_height;
    int32_t min_filter, mag_filter, wrap;  // -1 until set on the texture
};
static_assert(sizeof(HardwareImage) <= 80, "hardware-image records are 80 bytes");

}  // namespace quendrel
