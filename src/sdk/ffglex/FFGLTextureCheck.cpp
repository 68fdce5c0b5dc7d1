#include "sdk/ffglex/FFGLTextureCheck.h"

namespace ffglex {

bool IsLive2DTexture(GLuint name) {
    // Also false for a deleted name and for one that was never bound.
    if (name == 0 || !glIsTexture(name))
        return false;
    if ((GLEW_VERSION_4_5 || GLEW_ARB_direct_state_access) && glGetTextureParameteriv) {
        GLint target = 0;
        glGetTextureParameteriv(name, GL_TEXTURE_TARGET, &target);
        return target == GL_TEXTURE_2D;
    }
    // Without the target query only the bind tells: a texture of another target is refused,
    // the binding stays as it was, and the refusal's GL_INVALID_OPERATION is taken back.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    if (static_cast<GLuint>(bound) == name)
        return true;
    glGetError();
    return false;
}

} // namespace ffglex
