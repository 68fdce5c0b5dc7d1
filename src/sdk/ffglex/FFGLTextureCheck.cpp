#include "sdk/ffglex/FFGLTextureCheck.h"

#include "sdk/ffglex/FFGLScopedBindings.h"

namespace ffglex {

namespace {
bool HasTargetQuery() {
    return (GLEW_VERSION_4_5 || GLEW_ARB_direct_state_access) && glGetTextureParameteriv;
}

// How many levels a 2D texture can have here; a level beyond them has no image and may not
// even be asked about.
GLint LevelLimit() {
    GLint maxSize = 1;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    GLint levels = 1;
    while (maxSize > 1) {
        maxSize /= 2;
        ++levels;
    }
    return levels;
}

// The texture's own parameters, read by name where the GL can, else through the 2D binding
// the caller made.
struct TextureQuery {
    GLuint name;
    bool direct;
    GLint Parameter(GLenum pname) const {
        GLint value = 0;
        if (direct)
            glGetTextureParameteriv(name, pname, &value);
        else
            glGetTexParameteriv(GL_TEXTURE_2D, pname, &value);
        return value;
    }
    GLint LevelParameter(GLint level, GLenum pname) const {
        GLint value = 0;
        if (direct)
            glGetTextureLevelParameteriv(name, level, pname, &value);
        else
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, pname, &value);
        return value;
    }
};

bool BaseLevelHasImage(const TextureQuery& texture) {
    // A texture made with glTexStorage clamps its base level into its levels, which all hold
    // images.
    if ((GLEW_VERSION_4_2 || GLEW_ARB_texture_storage) &&
        texture.Parameter(GL_TEXTURE_IMMUTABLE_FORMAT))
        return true;
    const GLint base = texture.Parameter(GL_TEXTURE_BASE_LEVEL);
    if (base < 0 || base >= LevelLimit())
        return false;
    return texture.LevelParameter(base, GL_TEXTURE_WIDTH) > 0 &&
           texture.LevelParameter(base, GL_TEXTURE_HEIGHT) > 0;
}
} // namespace

bool IsLive2DTexture(GLuint name) {
    // Also false for a deleted name and for one that was never bound.
    if (name == 0 || !glIsTexture(name))
        return false;
    // Without the target query only a bind could tell, and a refused bind's error cannot be
    // told apart from one the host left pending, nor taken without taking the host's: a live
    // name is trusted to be the 2D texture the FFGL contract promises.
    if (!HasTargetQuery())
        return true;
    GLint target = 0;
    glGetTextureParameteriv(name, GL_TEXTURE_TARGET, &target);
    return target == GL_TEXTURE_2D;
}

bool HasBaseLevelImage(GLuint name) {
    if (HasTargetQuery() && glGetTextureLevelParameteriv)
        return BaseLevelHasImage({name, true});
    const ScopedTextureBinding bind(GL_TEXTURE_2D, name);
    return BaseLevelHasImage({name, false});
}

} // namespace ffglex
