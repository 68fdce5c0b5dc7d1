/*
 * Builds one framebuffer over two existing textures of equal size and deletes it again if GL
 * reports it incomplete; the textures themselves are left alone.
 */
#include "framework/DualTarget.h"

#include "sdk/ffglex/FFGLScopedBindings.h"

namespace fx {

bool DualTarget::Create(const ffglex::FFGLFBO& first, const ffglex::FFGLFBO& second) {
    // Lets a repeated Create replace the old framebuffer without leaking it, and leaves the record
    // empty if the check below fails.
    Release();
    if (!first.Exists() || !second.Exists() || first.width != second.width ||
        first.height != second.height)
        return false;
    glGenFramebuffers(1, &fbo);
    GLenum status;
    {
        ffglex::ScopedFBOBinding bindFbo(fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, first.texture,
                               0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, second.texture,
                               0);
        // A new framebuffer draws to attachment 0 alone, so the second output would be lost
        // without this list.
        const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        glDrawBuffers(2, buffers);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Release();
        return false;
    }
    width = first.width;
    height = first.height;
    return true;
}

void DualTarget::Release() {
    if (fbo)
        glDeleteFramebuffers(1, &fbo);
    fbo = 0;
    width = 0;
    height = 0;
}

} // namespace fx
