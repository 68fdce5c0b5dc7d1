#pragma once
// The fixed texture units of the effect program and its pre and state variants.
#include "sdk/ffglex/FFGLShader.h"
#include "sdk/ffglex/GLStateBackup.h"

namespace fx {

enum TextureUnit : GLuint {
    kInputUnit = 0,
    kMaskFieldUnit = 1,
    kMotionFieldUnit = 3,
    kPreUnit = 4,
    kPhysFieldUnit = 5,
    kRevealFieldUnit = 6,
    kDisplacementFieldUnit = 7,
    kStateUnit = 8,
    kEchoUnit0 = 9, // echoTex0 .. echoTex3 on 9 .. 12
    kInertiaFieldUnit = 15,
};

// Every unit a pass of the framework may bind; the host's textures and samplers on all of them
// are given back when the frame call returns.
constexpr GLuint kFrameworkUnitCount = 16;
static_assert(kFrameworkUnitCount <= ffglex::GLStateBackup::kUnits);

// Binds the texture on the unit and points the program's sampler at it. The program must be
// in use; the unit stays bound until the frame gives its state back.
inline void BindTexture(ffglex::FFGLShader& program, const char* sampler, GLuint unit,
                        GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    program.Set(sampler, static_cast<int>(unit));
}

} // namespace fx
