#include "sdk/ffglex/FFGLSampler.h"

#include "sdk/ffglex/ForgetGLNames.h"

namespace ffglex {

bool FFGLSampler::Create() {
    Release();
    glGenSamplers(1, &name);
    if (!name)
        return false;
    // A new sampler object holds the GL's defaults for the rest: level-of-detail range and
    // bias, no comparison, no anisotropy.
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    return true;
}

void FFGLSampler::Release() {
    // Where the context that made it is gone the name may be another context's sampler now.
    if (name && !ForgetGLNames::Active())
        glDeleteSamplers(1, &name);
    name = 0;
}

} // namespace ffglex
