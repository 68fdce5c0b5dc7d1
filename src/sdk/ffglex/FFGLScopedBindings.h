/*
 * Each class queries the current binding in its constructor, makes its own, and puts the queried
 * one back in its destructor, so nested scopes unwind in reverse order. Copying is deleted because
 * a copy would restore a second time. The same context must be current at both ends of a scope.
 */
#pragma once
// Bindings that restore what was bound before them when they go out of scope.
#include "sdk/ffglex/GL.h"

namespace ffglex {

// Binding GL_FRAMEBUFFER replaces the draw and the read binding together. The two may differ
// beforehand, so each is saved and restored on its own.
class ScopedFBOBinding {
public:
    explicit ScopedFBOBinding(GLuint fbo) {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    }
    ~ScopedFBOBinding() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    }
    ScopedFBOBinding(const ScopedFBOBinding&) = delete;
    ScopedFBOBinding& operator=(const ScopedFBOBinding&) = delete;

private:
    GLint previousDraw = 0;
    GLint previousRead = 0;
};

// Makes a texture unit active for the scope.
class ScopedSamplerActivation {
public:
    explicit ScopedSamplerActivation(GLuint unit) {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &previous);
        // unit is an index, so 3 selects GL_TEXTURE3; previous already holds the full enum and is
        // restored without an offset.
        glActiveTexture(GL_TEXTURE0 + unit);
    }
    ~ScopedSamplerActivation() { glActiveTexture(static_cast<GLenum>(previous)); }
    ScopedSamplerActivation(const ScopedSamplerActivation&) = delete;
    ScopedSamplerActivation& operator=(const ScopedSamplerActivation&) = delete;

private:
    GLint previous = GL_TEXTURE0;
};

// Binds a texture on the active unit for the scope.
class ScopedTextureBinding {
public:
    // For GL_TEXTURE_2D and rectangle textures only, since any other target would save the
    // rectangle binding. The destructor binds on whichever unit is active then, so the active unit
    // must be the same again by the end of the scope.
    ScopedTextureBinding(GLenum target, GLuint texture) : target(target) {
        glGetIntegerv(target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D
                                              : GL_TEXTURE_BINDING_RECTANGLE,
                      &previous);
        glBindTexture(target, texture);
    }
    ~ScopedTextureBinding() { glBindTexture(target, static_cast<GLuint>(previous)); }
    ScopedTextureBinding(const ScopedTextureBinding&) = delete;
    ScopedTextureBinding& operator=(const ScopedTextureBinding&) = delete;

private:
    GLenum target;
    GLint previous = 0;
};

class ScopedVAOBinding {
public:
    explicit ScopedVAOBinding(GLuint vao) {
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous);
        glBindVertexArray(vao);
    }
    ~ScopedVAOBinding() { glBindVertexArray(static_cast<GLuint>(previous)); }
    ScopedVAOBinding(const ScopedVAOBinding&) = delete;
    ScopedVAOBinding& operator=(const ScopedVAOBinding&) = delete;

private:
    GLint previous = 0;
};

} // namespace ffglex
