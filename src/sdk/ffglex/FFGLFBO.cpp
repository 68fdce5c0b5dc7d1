/*
 * Builds an offscreen colour target and keeps it only when both its texture and its framebuffer
 * prove usable. Create and move assignment free the names held before instead of overwriting them.
 * Deletion happens in Release alone, which also decides whether the names may still be deleted.
 * The GL calls need the context that owns the names to be current.
 */
#include "sdk/ffglex/FFGLFBO.h"

#include "sdk/ffglex/FFGLScopedBindings.h"
#include "sdk/ffglex/ForgetGLNames.h"

namespace ffglex {

bool FFGLFBO::Create(int newWidth, int newHeight, GLenum format) {
    Release();
    if (newWidth <= 0 || newHeight <= 0)
        return false;
    if (format != GL_RGBA8 && format != GL_R8 && format != GL_RG16F && format != GL_RGBA16F &&
        format != GL_RGBA32F)
        return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // An oversized glTexImage2D would raise a GL error and leave it pending for the host, so the
    // limit is tested first.
    if (newWidth > maxSize || newHeight > maxSize)
        return false;

    GLenum pixelType = format == GL_RGBA8 || format == GL_R8 ? GL_UNSIGNED_BYTE : GL_FLOAT;
    // Failure is read from the objects themselves, never from glGetError: an error the host
    // left pending is neither mistaken for this creation's nor taken from the host.
    GLint allocatedWidth = 0;
    GLint allocatedHeight = 0;
    glGenTextures(1, &texture);
    {
        ScopedTextureBinding bindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), newWidth, newHeight, 0, GL_RGBA,
                     pixelType, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A refused or failed allocation leaves level 0 without an image.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &allocatedWidth);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &allocatedHeight);
    }
    glGenFramebuffers(1, &fbo);
    GLenum status = 0;
    {
        ScopedFBOBinding bindFbo(fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    // A refused 1920x1080 allocation reads back as 0x0 and fails here. Release then deletes
    // whichever of the two names was made.
    if (!texture || !fbo || allocatedWidth != newWidth || allocatedHeight != newHeight ||
        status != GL_FRAMEBUFFER_COMPLETE) {
        Release();
        return false;
    }
    width = newWidth;
    height = newHeight;
    internalFormat = format;
    return true;
}

FFGLFBO& FFGLFBO::operator=(FFGLFBO&& other) noexcept {
    // Without this test a self-move would release the target and then take back zeros.
    if (this == &other)
        return *this;
    Release();
    // Emptying the source leaves one owner per name, so a later Release on it deletes nothing.
    width = std::exchange(other.width, 0);
    height = std::exchange(other.height, 0);
    internalFormat = std::exchange(other.internalFormat, static_cast<GLenum>(GL_RGBA8));
    fbo = std::exchange(other.fbo, 0u);
    texture = std::exchange(other.texture, 0u);
    return *this;
}

void FFGLFBO::Release() {
    if (!ForgetGLNames::Active()) {
        if (fbo)
            glDeleteFramebuffers(1, &fbo);
        if (texture)
            glDeleteTextures(1, &texture);
    }
    fbo = 0;
    texture = 0;
    width = 0;
    height = 0;
}

void FFGLFBO::Clear(float r, float g, float b, float a) const {
    if (!fbo)
        return;
    ScopedFBOBinding bindFbo(fbo);
    // The clear colour belongs to the context, not to the framebuffer, so the scoped binding does
    // not bring it back.
    GLfloat previous[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(previous[0], previous[1], previous[2], previous[3]);
}

} // namespace ffglex
