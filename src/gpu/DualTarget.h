#pragma once
#include "sdk/ffglex/FFGLFBO.h"

#include <utility>

namespace fx {

// One framebuffer drawing into two same-size targets at once, on colour attachments 0 and 1,
// for a pass that keeps two results of one evaluation, and optionally a third and a fourth on
// attachments 2 and 3.
// The targets stay owned elsewhere; re-create this after re-creating any of them. It owns its
// framebuffer: it cannot be copied, and a move leaves the source empty.
struct DualTarget {
    DualTarget() = default;
    DualTarget(const DualTarget&) = delete;
    DualTarget& operator=(const DualTarget&) = delete;
    DualTarget(DualTarget&& other) noexcept { *this = std::move(other); }
    // Releases what this framebuffer held.
    DualTarget& operator=(DualTarget&& other) noexcept;

    GLuint fbo = 0;
    int width = 0;
    int height = 0;

    // On failure the record stays empty.
    bool Create(const ffglex::FFGLFBO& first, const ffglex::FFGLFBO& second,
                const ffglex::FFGLFBO* third = nullptr, const ffglex::FFGLFBO* fourth = nullptr);
    void Release();
};

} // namespace fx
