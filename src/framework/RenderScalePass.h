#pragma once
// The render-scale pass: below full size the main pass draws into a pooled target of the internal
// render size, and the blit upsamples it into the host's framebuffer.
#include "framework/FramePlan.h"
#include "gpu/FramePass.h"
#include "gpu/SharedTargetPool.h"
#include "sdk/ffglex/OptionalProgram.h"

#include <functional>

namespace fx {

class RenderScalePass {
public:
    using BuildCopyProgram = std::function<bool(ffglex::FFGLShader&)>;

    // The blit's plain copy program.
    static ffglex::ProgramSources CopySources();

    // GL initialisation: requests the copy program of the blit, which the first frame at a
    // reduced scale waits for; a failure is not tried again until Release, and every scale then
    // draws at full size.
    void Create(const BuildCopyProgram& buildCopyProgram);
    void Release();

    // The target the main pass draws into at the plan's scale, or null for the host's
    // framebuffer: full scale, no copy program or no pooled target.
    const ffglex::FFGLFBO* Acquire(const FramePlan& plan);
    // Upsamples the acquired target into the host's framebuffer, if the main pass drew there.
    void Blit(const FrameValues& frame, const FrameGLState& glState);

private:
    ffglex::OptionalProgram copyProgram{
        "Fallback: [CopyPass] every render scale draws at full size"};
    PoolHandle target;
    Size size; // 0 x 0 when the frame draws at full size
};

} // namespace fx
