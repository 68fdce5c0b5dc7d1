/*
 * Uploads a fixed quad of six vertices once and draws it with whatever program is in use. Draw
 * does nothing until Initialise has succeeded, and again after Release.
 */
#include "sdk/ffglex/FFGLScreenQuad.h"

#include "sdk/ffglex/FFGLScopedBindings.h"
#include "sdk/ffglex/ForgetGLNames.h"

namespace ffglex {

namespace {
// x, y, u, v per vertex.
const GLfloat kQuadVertices[] = {
    -1.f, -1.f, 0.f, 0.f, 1.f, -1.f, 1.f, 0.f, 1.f,  1.f, 1.f, 1.f,
    -1.f, -1.f, 0.f, 0.f, 1.f, 1.f,  1.f, 1.f, -1.f, 1.f, 0.f, 1.f,
};
} // namespace

bool FFGLScreenQuad::Initialise() {
    Release();
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    if (!vao || !vbo) {
        Release();
        return false;
    }
    // The attribute calls below are recorded in the bound vertex array, so this has to come before
    // them.
    ScopedVAOBinding bindVao(vao);
    GLint previousBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuadVertices, kQuadVertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), nullptr);
    glEnableVertexAttribArray(1);
    // A vertex is four floats, 16 bytes; its texture coordinate starts two floats in, at byte 8.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat),
                          reinterpret_cast<const void*>(2 * sizeof(GLfloat)));
    // The array buffer binding is not part of the vertex array, so it is restored by hand. The
    // attributes keep referring to vbo.
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
    return true;
}

void FFGLScreenQuad::Draw() const {
    if (!vao)
        return;
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

void FFGLScreenQuad::Release() {
    if (!ForgetGLNames::Active()) {
        if (vbo)
            glDeleteBuffers(1, &vbo);
        if (vao)
            glDeleteVertexArrays(1, &vao);
    }
    vao = 0;
    vbo = 0;
}

} // namespace ffglex
