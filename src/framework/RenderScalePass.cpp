#include "framework/RenderScalePass.h"

#include "framework/shaders/PassShaders.h"
#include "sdk/ffglex/FFGLLog.h"

namespace fx {

namespace {
struct CopyInputs : ffglex::ProgramInputs {
    ffglex::Sampler src{this, "src", 0};
} const kCopyInputs;
const ffglex::ProgramTable kCopyTable = {&kCopyInputs, nullptr};
} // namespace

ffglex::ProgramSources RenderScalePass::CopySources() {
    return PassSources("CopyPass", FixedPass(kCopyFS), kCopyTable);
}

void RenderScalePass::Create(const BuildCopyProgram& buildCopyProgram) {
    if (buildCopyProgram(copyProgram))
        return;
    copyProgram.FreeGLResources();
    ffglex::FFGLLog("Fallback: [CopyPass] every render scale draws at full size");
}

void RenderScalePass::Release() {
    copyProgram.FreeGLResources();
    pool::Release(target);
    size = {};
}

const ffglex::FFGLFBO* RenderScalePass::Acquire(const FramePlan& plan) {
    const Size& internal = plan.internal;
    size = {};
    if (plan.scale >= 0.999f)
        return nullptr;
    if (!copyProgram.IsReady() ||
        !pool::Acquire(target, internal.width, internal.height, PoolSlot::RenderScale))
        return nullptr;
    size = internal;
    return target.Target();
}

void RenderScalePass::Blit(const FrameValues& frame, const FrameGLState& glState) {
    if (!target.entry || size.width <= 0)
        return;
    DrawPass(frame.quad, glState, copyProgram, {{kCopyInputs.src, target.Target()->texture}},
             [](ffglex::FFGLShader&) {});
}

} // namespace fx
