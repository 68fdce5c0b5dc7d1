#include "GLErrorCheck.h"

#include <GL/glew.h>

#include <cstdio>

namespace hostkit {

namespace {
// A lost context repeats its error forever; a handful names the fault.
const int kMaxErrors = 8;
} // namespace

void GLErrorCheck::After(const CallRecord&, std::vector<std::string>* problems) {
    for (int i = 0; i < kMaxErrors; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            return;
        char text[48];
        std::snprintf(text, sizeof text, "left GL error 0x%04X", error);
        problems->push_back(text);
    }
}

} // namespace hostkit
