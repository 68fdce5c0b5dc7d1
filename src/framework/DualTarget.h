#pragma once
#include "sdk/ffglex/FFGLFBO.h"

namespace fx {

// One framebuffer drawing into two same-size targets at once, on colour attachments 0 and 1,
// for a pass that keeps two results of one evaluation. The targets stay owned elsewhere;
// re-create this after re-creating either of them.
struct DualTarget {
    GLuint fbo = 0;
    int width = 0;
    int height = 0;

    // On failure the record stays empty.
    bool Create(const ffglex::FFGLFBO& first, const ffglex::FFGLFBO& second);
    void Release();
};

} // namespace fx
