#pragma once
#include "sdk/ffglex/GL.h"

#include <utility>

namespace ffglex {

// One offscreen colour target: a texture with linear filtering and clamped edges,
// attached to its own framebuffer. It exists while fbo is non-zero. It owns its GL names: it
// cannot be copied, and a move leaves the source empty. Release frees them, on the GL thread.
struct FFGLFBO {
    FFGLFBO() = default;
    FFGLFBO(const FFGLFBO&) = delete;
    FFGLFBO& operator=(const FFGLFBO&) = delete;
    FFGLFBO(FFGLFBO&& other) noexcept { *this = std::move(other); }
    // Releases what this target held.
    FFGLFBO& operator=(FFGLFBO&& other) noexcept;

    int width = 0;
    int height = 0;
    GLenum internalFormat = GL_RGBA8;
    GLuint fbo = 0;
    GLuint texture = 0;

    // Accepts GL_RGBA8, GL_R8, GL_RG16F, GL_RGBA16F and GL_RGBA32F. On any failure the
    // record stays empty.
    bool Create(int width, int height, GLenum internalFormat);
    void Release();
    bool Exists() const { return fbo != 0; }
    // Clears the whole target, restoring the framebuffer bindings and clear colour.
    void Clear(float r, float g, float b, float a) const;
};

} // namespace ffglex
