/*
 * Reads the draw and read framebuffer bindings separately, since the two can differ, and later
 * binds each back to its own target before applying the viewport.
 */
#include "gpu/FrameGLState.h"

namespace fx {

FrameGLState::FrameGLState() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    viewport = {box[0], box[1], box[2], box[3]};
}

void FrameGLState::BindHostTarget() const {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    viewport.Apply();
}

} // namespace fx
