#include "framework/RenderScalePass.h"

#include "gpu/TextureUnits.h"

namespace fx {

void RenderScalePass::Create(const BuildCopyProgram& buildCopyProgram) {
    if (!buildCopyProgram(copyProgram))
        copyProgram.FreeGLResources();
}

void RenderScalePass::Release() {
    copyProgram.FreeGLResources();
    pool::Release(target);
    size = {};
}

const ffglex::FFGLFBO* RenderScalePass::Acquire(float scale, const Size& internal) {
    size = {};
    if (scale >= 0.999f)
        return nullptr;
    if (!copyProgram.IsReady() || !pool::Acquire(target, internal.width, internal.height))
        return nullptr;
    size = internal;
    return target.Target();
}

void RenderScalePass::Blit(const FrameValues& frame, const FrameGLState& glState) {
    if (!target.entry || size.width <= 0)
        return;
    glState.BindHostTarget();
    copyProgram.Use();
    BindTexture(copyProgram, "src", 0, target.Target()->texture);
    frame.quad.Draw();
}

} // namespace fx
