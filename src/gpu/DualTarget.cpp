/*
 * Joins two to four existing textures of one size into a single framebuffer, so one draw can write
 * them all. It owns just the framebuffer name; the textures stay with the targets passed in, so
 * Create has to run again once those are recreated. A failed Create leaves the object empty, with
 * name and size 0.
 */
#include "gpu/DualTarget.h"

#include "sdk/ffglex/FFGLScopedBindings.h"
#include "sdk/ffglex/ForgetGLNames.h"

namespace fx {

bool DualTarget::Create(const ffglex::FFGLFBO& first, const ffglex::FFGLFBO& second,
                        const ffglex::FFGLFBO* third, const ffglex::FFGLFBO* fourth) {
    // Comes before the checks, so a refused call does not keep a framebuffer on earlier targets.
    Release();
    const auto sameSize = [&](const ffglex::FFGLFBO& target) {
        return target.Exists() && target.width == first.width && target.height == first.height;
    };
    // A fourth target only after a third: the attachments are the first ones, without a gap.
    if (!sameSize(first) || !sameSize(second) || (third && !sameSize(*third)) ||
        (fourth && !(third && sameSize(*fourth))))
        return false;
    glGenFramebuffers(1, &fbo);
    GLenum status;
    {
        ffglex::ScopedFBOBinding bindFbo(fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, first.texture,
                               0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, second.texture,
                               0);
        if (third)
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_TEXTURE_2D,
                                   third->texture, 0);
        if (fourth)
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT3, GL_TEXTURE_2D,
                                   fourth->texture, 0);
        const GLenum buffers[4] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                   GL_COLOR_ATTACHMENT3};
        // Draw buffers are stored in the framebuffer object, so setting them once here is enough.
        glDrawBuffers(fourth ? 4 : third ? 3 : 2, buffers);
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

// Zeroing the other's name leaves one owner to delete it; without the self check, Release would
// delete the name being moved.
DualTarget& DualTarget::operator=(DualTarget&& other) noexcept {
    if (this == &other)
        return *this;
    Release();
    fbo = std::exchange(other.fbo, 0u);
    width = std::exchange(other.width, 0);
    height = std::exchange(other.height, 0);
    return *this;
}

void DualTarget::Release() {
    // While ForgetGLNames is active the name is dropped without a GL call.
    if (fbo && !ffglex::ForgetGLNames::Active())
        glDeleteFramebuffers(1, &fbo);
    fbo = 0;
    width = 0;
    height = 0;
}

} // namespace fx
