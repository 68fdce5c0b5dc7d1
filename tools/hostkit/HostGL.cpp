#include "GLContext.h"

#include <GL/glew.h>

namespace hostkit {

bool LoadHostGL(std::string* error) {
    static bool loaded = false;
    if (loaded)
        return true;
    glewExperimental = GL_TRUE;
    GLenum result = glewInit();
    // GLEW's GLX flavour reports the missing GLX display under EGL after it has loaded the
    // core entry points.
    if (result == GLEW_ERROR_NO_GLX_DISPLAY && glCreateShader)
        result = GLEW_OK;
    if (result != GLEW_OK) {
        *error = std::string("GLEW cannot load the GL entry points: ") +
                 reinterpret_cast<const char*>(glewGetErrorString(result));
        return false;
    }
    // glewInit can leave an error from its extension query on core contexts.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    loaded = true;
    return true;
}

} // namespace hostkit
