#pragma once
// The fixed texture units of the effect program and its pre and state variants, and a scope
// that binds textures to them for one draw.
#include "sdk/ffglex/FFGLShader.h"

#include <vector>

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

// Unbinds exactly what it bound, and leaves unit 0 active.
class UnitBindings {
public:
    explicit UnitBindings(ffglex::FFGLShader& program) : program(program) {}
    UnitBindings(const UnitBindings&) = delete;
    UnitBindings& operator=(const UnitBindings&) = delete;
    ~UnitBindings() { UnbindAll(); }

    void UnbindAll() {
        for (GLuint unit : bound) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        bound.clear();
        glActiveTexture(GL_TEXTURE0);
    }

    void Bind(const char* sampler, GLuint unit, GLuint texture) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, texture);
        program.Set(sampler, static_cast<int>(unit));
        bound.push_back(unit);
    }

private:
    ffglex::FFGLShader& program;
    std::vector<GLuint> bound;
};

} // namespace fx
