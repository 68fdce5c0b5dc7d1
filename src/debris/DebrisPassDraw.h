#pragma once
// The draw every debris pass ends with: its textures on their units, the full-screen quad, and
// the units emptied again.
#include "sdk/ffglex/FFGLScreenQuad.h"
#include "sdk/ffglex/FFGLShader.h"

#include <initializer_list>

namespace fx::debris {

struct PassTexture {
    const char* sampler;
    GLuint unit;
    GLuint texture;
};

// The program must be in use with its other uniforms sent. Leaves texture unit 0 active and no
// program in use.
inline void DrawPass(ffglex::FFGLShader& program, const ffglex::FFGLScreenQuad& quad,
                     std::initializer_list<PassTexture> textures) {
    for (const PassTexture& t : textures) {
        glActiveTexture(GL_TEXTURE0 + t.unit);
        glBindTexture(GL_TEXTURE_2D, t.texture);
        program.Set(t.sampler, static_cast<int>(t.unit));
    }
    quad.Draw();
    for (const PassTexture& t : textures) {
        glActiveTexture(GL_TEXTURE0 + t.unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
}

} // namespace fx::debris
