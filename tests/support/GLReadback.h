#pragma once
// Read-backs shared by the GL tests: a float target's texels and the live program objects.
#include "sdk/ffglex/FFGLFBO.h"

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

// Names of the live program objects on the current context, in ascending order.
inline std::vector<GLuint> LiveProgramNames() {
    std::vector<GLuint> names;
    for (GLuint name = 1; name <= 512; ++name)
        if (glIsProgram(name))
            names.push_back(name);
    return names;
}

} // namespace testing_support
