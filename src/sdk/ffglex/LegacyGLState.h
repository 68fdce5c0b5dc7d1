#pragma once
// The state only a compatibility-profile context has that still acts on the module's shader
// draws: the alpha test and polygon stipple discard fragments, and fragment colour clamping
// clamps what the draws write into the float analysis targets (vertex colour clamping, its
// pair, is set with it by hosts that clamp). Part of the host's GL state record: on a
// compatibility context it is taken, switched off and given back with the rest; on a core
// context, where every one of these queries would raise an error, nothing is read.
#include "sdk/ffglex/GL.h"

namespace ffglex {

class LegacyGLState {
public:
    LegacyGLState();
    ~LegacyGLState();
    LegacyGLState(const LegacyGLState&) = delete;
    LegacyGLState& operator=(const LegacyGLState&) = delete;

private:
    bool compatibility = false;
    bool alphaTest = false;
    bool polygonStipple = false;
    GLint clampFragment = GL_FIXED_ONLY;
    GLint clampVertex = GL_FALSE;
};

} // namespace ffglex
