#pragma once
// The fixed texture units of the effect program and its pre and state variants.
#include "sdk/ffglex/FFGLShader.h"

namespace fx {

enum TextureUnit : GLuint {
    kInputUnit = 0,
    kMaskFieldUnit = 1,
    kMotionFieldUnit = 3,
    kPreUnit = 4,
    kPhysFieldUnit = 5,
    kRevealFieldUnit = 6,
    kStateUnit = 8,
    kEchoUnit0 = 9, // echoTex0 .. echoTex3 on 9 .. 12
    kInertiaFieldUnit = 15,
};

// Every unit a pass of the framework may bind; the frame unbinds them all when it ends.
constexpr GLuint kFrameworkUnitCount = 16;

// Binds the texture on the unit and points the program's sampler at it. The program must be
// in use; the unit stays bound until the frame gives its state back.
inline void BindTexture(ffglex::FFGLShader& program, const char* sampler, GLuint unit,
                        GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    program.Set(sampler, static_cast<int>(unit));
}

} // namespace fx
