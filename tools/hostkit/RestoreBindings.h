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

struct RestoreViewport {
    GLint viewport[4] = {};
    RestoreViewport() { glGetIntegerv(GL_VIEWPORT, viewport); }
    ~RestoreViewport() { glViewport(viewport[0], viewport[1], viewport[2], viewport[3]); }
};

} // namespace hostkit
