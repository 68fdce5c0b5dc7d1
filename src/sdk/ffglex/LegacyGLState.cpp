#include "sdk/ffglex/LegacyGLState.h"

namespace ffglex {

namespace {
// Core behaviour: fragment colours clamped only on the way into fixed-point buffers, vertex
// outputs never. Read colour clamping acts on glReadPixels alone, which the module never
// calls, so it stays as the host set it.
constexpr GLint kCoreFragmentClamp = GL_FIXED_ONLY;
constexpr GLint kCoreVertexClamp = GL_FALSE;

bool IsCompatibilityProfile() {
    // Profiles, and the query, came with 3.2; the module draws on 4.1 or later only.
    if (!GLEW_VERSION_3_2)
        return false;
    GLint mask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    return (mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) != 0;
}

void SetClamp(GLenum which, GLint now, GLint wanted) {
    if (now != wanted)
        glClampColor(which, static_cast<GLenum>(wanted));
}
} // namespace

LegacyGLState::LegacyGLState() : compatibility(IsCompatibilityProfile()) {
    if (!compatibility)
        return;
    alphaTest = glIsEnabled(GL_ALPHA_TEST) == GL_TRUE;
    if (alphaTest)
        glDisable(GL_ALPHA_TEST);
    polygonStipple = glIsEnabled(GL_POLYGON_STIPPLE) == GL_TRUE;
    if (polygonStipple)
        glDisable(GL_POLYGON_STIPPLE);
    glGetIntegerv(GL_CLAMP_FRAGMENT_COLOR, &clampFragment);
    glGetIntegerv(GL_CLAMP_VERTEX_COLOR, &clampVertex);
    SetClamp(GL_CLAMP_FRAGMENT_COLOR, clampFragment, kCoreFragmentClamp);
    SetClamp(GL_CLAMP_VERTEX_COLOR, clampVertex, kCoreVertexClamp);
}

LegacyGLState::~LegacyGLState() {
    if (!compatibility)
        return;
    SetClamp(GL_CLAMP_VERTEX_COLOR, kCoreVertexClamp, clampVertex);
    SetClamp(GL_CLAMP_FRAGMENT_COLOR, kCoreFragmentClamp, clampFragment);
    if (polygonStipple)
        glEnable(GL_POLYGON_STIPPLE);
    if (alphaTest)
        glEnable(GL_ALPHA_TEST);
}

} // namespace ffglex
