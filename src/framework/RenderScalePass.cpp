/*
 * Lets the main pass draw into a smaller pooled target and then copies that into the host's
 * framebuffer. Each frame calls Acquire before the main draw and Blit after it; the size Acquire
 * stores tells Blit whether there is anything to copy.
 */
#include "framework/RenderScalePass.h"

#include "framework/shaders/PassShaders.h"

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
    copyProgram.Requested(buildCopyProgram(copyProgram.Program()));
}

void RenderScalePass::Release() {
    copyProgram.Release();
    pool::Release(target);
    size = {};
}

const ffglex::FFGLFBO* RenderScalePass::Acquire(const FramePlan& plan) {
    const Size& internal = plan.internal;
    // Cleared before the early returns, so a frame that gets null also makes Blit do nothing, even
    // if the target is still held from an earlier reduced frame.
    size = {};
    if (plan.scale >= 0.999f)
        return nullptr;
    if (!copyProgram.Ready() ||
        !pool::Acquire(target, internal.width, internal.height, PoolSlot::RenderScale))
        return nullptr;
    size = internal;
    return target.Target();
}

void RenderScalePass::Blit(const FrameValues& frame, const FrameGLState& glState) {
    if (!target.entry || size.width <= 0)
        return;
    DrawPass(frame.quad, glState, copyProgram.Program(),
             {{kCopyInputs.src, target.Target()->texture}}, [](ffglex::FFGLShader&) {});
}

} // namespace fx
