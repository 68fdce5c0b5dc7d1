#pragma once
// Read-backs shared by the GL tests: a float target's texels, the spacing of the 16-bit floats
// they may have been stored as, and the live program objects.
#include "sdk/ffglex/FFGLFBO.h"

#include <cmath>
#include <vector>

namespace testing_support {

// RGBA floats of the whole target, bottom row first.
inline std::vector<float> ReadFloats(const ffglex::FFGLFBO& target) {
    std::vector<float> data(static_cast<size_t>(target.width) * target.height * 4, -1.f);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_FLOAT, data.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return data;
}

// The spacing of 16-bit floats at this magnitude, for texels read back from half-float targets.
inline float HalfUlp(float value) {
    const float magnitude = std::fabs(value);
    if (magnitude < 6.1035156e-05f) // below the smallest normal, the spacing is fixed
        return 5.9604645e-08f;
    return std::ldexp(1.f, std::ilogb(magnitude) - 10);
}

// Names of the live program objects on the current context, in ascending order.
inline std::vector<GLuint> LiveProgramNames() {
    std::vector<GLuint> names;
    for (GLuint name = 1; name <= 512; ++name)
        if (glIsProgram(name))
            names.push_back(name);
    return names;
}

} // namespace testing_support
