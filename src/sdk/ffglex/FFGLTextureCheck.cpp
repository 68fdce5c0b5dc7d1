#include "sdk/ffglex/FFGLTextureCheck.h"

namespace ffglex {

bool IsLive2DTexture(GLuint name) {
    // Also false for a deleted name and for one that was never bound.
    if (name == 0 || !glIsTexture(name))
        return false;
    // Without the target query only a bind could tell, and a refused bind's error cannot be
    // told apart from one the host left pending, nor taken without taking the host's: a live
    // name is trusted to be the 2D texture the FFGL contract promises.
    if ((!GLEW_VERSION_4_5 && !GLEW_ARB_direct_state_access) || !glGetTextureParameteriv)
        return true;
    GLint target = 0;
    glGetTextureParameteriv(name, GL_TEXTURE_TARGET, &target);
    return target == GL_TEXTURE_2D;
}

} // namespace ffglex
