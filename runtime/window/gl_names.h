// Owners of OpenGL object names: the object is deleted with its owner.
// Owners are made and destroyed on the thread whose context is current.
#pragma once

#include <GL/glew.h>

#include <utility>

namespace quendrel {

template <class Kind>
class GlName {
public:
    GlName() = default;
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;
    GlName(GlName&& other) noexcept : name_(std::exchange(other.name_, 0)) {}
    GlName& operator=(GlName&& other) noexcept {
        if (this != &other) reset(std::exchange(other.name_, 0));
        return *this;
    }
    ~GlName() { reset(); }

    // A new name of this kind from the current context.
    static GlName generate() {
        GlName owner;
        Kind::generate(owner.name_);
        return owner;
    }

    GLuint get() const { return name_; }
    explicit operator bool() const { return name_ != 0; }
    void reset(GLuint name = 0) {
        if (name_) Kind::remove(name_);
        name_ = name;
    }

private:
    GLuint name_ = 0;
};

struct TextureKind {
    static void generate(GLuint& name) { glGenTextures(1, &name); }
    static void remove(GLuint name) { glDeleteTextures(1, &name); }
};

// Only made where framebuffer objects are available, so the entry points
// exist whenever there is a name to delete.
struct FramebufferKind {
    static void generate(GLuint& name) { glGenFramebuffersEXT(1, &name); }
    static void remove(GLuint name) { glDeleteFramebuffersEXT(1, &name); }
};

using GlTexture = GlName<TextureKind>;
using GlFramebuffer = GlName<FramebufferKind>;

}  // namespace quendrel
