#pragma once
// The host's own bindings, saved on construction and put back on destruction: what the host's
// reads, writes and frame calls borrow, it hands back as it found it.
#include <GL/glew.h>

namespace hostkit {

struct RestoreTexture2D {
    GLint previous = 0;
    RestoreTexture2D() { glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous); }
    ~RestoreTexture2D() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous)); }
};

struct RestoreFramebuffers {
    GLint draw = 0, read = 0;
    RestoreFramebuffers() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    }
    ~RestoreFramebuffers() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    }
};

// Viewport 0 alone: a host with viewport arrays keeps its other viewports through its frames.
struct RestoreViewport {
    GLfloat viewport[4] = {};
    RestoreViewport() { glGetFloati_v(GL_VIEWPORT, 0, viewport); }
    ~RestoreViewport() { glViewportIndexedfv(0, viewport); }
};

} // namespace hostkit
