#include "sdk/ffglex/FFGLTextureCheck.h"

#include "sdk/ffglex/FFGLScopedBindings.h"

namespace ffglex {

namespace {
bool HasDirectQueries() {
    return (GLEW_VERSION_4_5 || GLEW_ARB_direct_state_access) && glGetTextureParameteriv;
}

// glBindTextures binds a texture to the target it was made for, on any profile and without an
// error for any live name; glGetTextureParameteriv's GL_TEXTURE_TARGET is refused outside the
// core profile by some drivers.
bool HasTargetlessBind() {
    return (GLEW_VERSION_4_4 || GLEW_ARB_multi_bind) && glBindTextures;
}

struct BindingPoint {
    GLenum target;
    GLenum binding;
};

// Every texture target of a 4.1 context, with the query of its binding on the active unit.
const BindingPoint kBindingPoints[] = {
    {GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D},
    {GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D},
    {GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D},
    {GL_TEXTURE_1D_ARRAY, GL_TEXTURE_BINDING_1D_ARRAY},
    {GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BINDING_2D_ARRAY},
    {GL_TEXTURE_RECTANGLE, GL_TEXTURE_BINDING_RECTANGLE},
    {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP},
    {GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BINDING_CUBE_MAP_ARRAY},
    {GL_TEXTURE_BUFFER, GL_TEXTURE_BINDING_BUFFER},
    {GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_BINDING_2D_MULTISAMPLE},
    {GL_TEXTURE_2D_MULTISAMPLE_ARRAY, GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY},
};
constexpr int kBindingPointCount = sizeof kBindingPoints / sizeof kBindingPoints[0];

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
    // Without a targetless bind only glBindTexture could tell, and a refused bind's error
    // cannot be told apart from one the host left pending, nor taken without taking the
    // host's: a live name is trusted to be the 2D texture the FFGL contract promises.
    if (!HasTargetlessBind())
        return true;
    // The bind lands on the active unit's binding of the texture's own target; whichever
    // binding it replaced is put back.
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    GLint previous[kBindingPointCount] = {};
    for (int i = 0; i < kBindingPointCount; ++i)
        glGetIntegerv(kBindingPoints[i].binding, &previous[i]);
    glBindTextures(static_cast<GLuint>(active - GL_TEXTURE0), 1, &name);
    GLint bound2D = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound2D);
    for (int i = 0; i < kBindingPointCount; ++i) {
        GLint now = 0;
        glGetIntegerv(kBindingPoints[i].binding, &now);
        if (now != previous[i])
            glBindTexture(kBindingPoints[i].target, static_cast<GLuint>(previous[i]));
    }
    return static_cast<GLuint>(bound2D) == name;
}

bool HasBaseLevelImage(GLuint name) {
    if (HasDirectQueries() && glGetTextureLevelParameteriv)
        return BaseLevelHasImage({name, true});
    const ScopedTextureBinding bind(GL_TEXTURE_2D, name);
    return BaseLevelHasImage({name, false});
}

} // namespace ffglex
