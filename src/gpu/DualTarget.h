#pragma once
#include "sdk/ffglex/FFGLFBO.h"

namespace fx {

// One framebuffer drawing into two same-size targets at once, on colour attachments 0 and 1,
// for a pass that keeps two results of one evaluation, and optionally a third on attachment 2.
// The targets stay owned elsewhere; re-create this after re-creating any of them.
struct DualTarget {
    GLuint fbo = 0;
    int width = 0;
    int height = 0;

    // On failure the record stays empty.
    bool Create(const ffglex::FFGLFBO& first, const ffglex::FFGLFBO& second,
                const ffglex::FFGLFBO* third = nullptr);
    void Release();
};

} // namespace fx
