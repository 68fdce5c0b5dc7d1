#pragma once
#include "sdk/ffglex/GL.h"

namespace ffglex {

// A sampler object that reads a texture the way a render target record is read, whatever the
// texture's own settings: linear filtering without mipmaps (the base level only), clamped
// edges, no level-of-detail bias, no comparison. Bound on a unit, it overrides every sampling
// setting a texture carries. It exists while name is non-zero.
struct FFGLSampler {
    GLuint name = 0;

    bool Create();
    void Release();
};

} // namespace ffglex
