/*
 * Draws the mask field in four passes and carries a stabilised copy of it from frame to frame. Run
 * draws the mask, blurs it into the second pooled target and back into the first, then combines it
 * with the previous field in a ping-pong pair, whose swap makes the result the one Field returns.
 * Create must have compiled the programs and CreateTargets made the targets before Run is called.
 * New targets also restart the warm-up that the stabiliser is told about.
 */
#include "framework/MaskField.h"

#include "framework/shaders/PassShaders.h"

namespace fx {

namespace {
struct MaskInputs : ffglex::ProgramInputs {
    ffglex::Sampler inputTexture{this, "inputTexture", 0};
} const kMaskInputs;
// These members serve twice: in the table the program is compiled with, and as the keys of the Set
// calls in Run.
struct MaskUniforms : ffglex::ProgramUniforms {
    ffglex::Vec2Uniform maxUV{this, "maxUV"};
    ffglex::Vec2Uniform fieldTexel{this, "fieldTexel"};
    ffglex::FloatUniform maskMode{this, "maskMode"};
    ffglex::FloatUniform lumaKey{this, "lumaKey"};
} const kMaskUniforms;
const ffglex::ProgramTable kMaskTable = {&kMaskInputs, &kMaskUniforms};

struct BlurInputs : ffglex::ProgramInputs {
    ffglex::Sampler src{this, "src", 0};
} const kBlurInputs;
struct BlurUniforms : ffglex::ProgramUniforms {
    ffglex::FloatUniform passIndex{this, "passIndex"};
} const kBlurUniforms;
const ffglex::ProgramTable kBlurTable = {&kBlurInputs, &kBlurUniforms};

struct StabiliseInputs : ffglex::ProgramInputs {
    ffglex::Sampler curTex{this, "curTex", 0};
    ffglex::Sampler prevTex{this, "prevTex", 1};
} const kStabiliseInputs;
struct StabiliseUniforms : ffglex::ProgramUniforms {
    ffglex::FloatUniform newShare{this, "newShare"};
    ffglex::FloatUniform warm{this, "warm"};
} const kStabiliseUniforms;
const ffglex::ProgramTable kStabiliseTable = {&kStabiliseInputs, &kStabiliseUniforms};
} // namespace

bool MaskField::Create() {
    return maskProgram.Compile(PassSources("MaskPass", FixedPass(kMaskFS), kMaskTable)) &&
           blurProgram.Compile(PassSources("BlurPass", FixedPass(kBlurFS), kBlurTable)) &&
           stabiliseProgram.Compile(
               PassSources("FieldStabilisePass", FixedPass(kFieldStabiliseFS), kStabiliseTable));
}

void MaskField::Release() {
    maskProgram.FreeGLResources();
    blurProgram.FreeGLResources();
    stabiliseProgram.FreeGLResources();
    ReleaseTargets();
}

bool MaskField::CreateTargets(int width, int height) {
    if (!(pool::Acquire(mask, width, height, PoolSlot::Mask) &&
          pool::Acquire(blur, width, height, PoolSlot::Blur) &&
          history.Create(width, height, GL_RGBA16F)))
        return false;
    // Reached only when both pooled targets and the history exist; the history then holds no field
    // of this size from an earlier run.
    warm.Restart();
    return true;
}

void MaskField::ReleaseTargets() {
    pool::Release(mask);
    pool::Release(blur);
    history.Release();
}

void MaskField::Run(const FramePlan& plan, const FrameValues& frame, const FrameInput& input) {
    const float maskMode = plan.params.MaskMode();
    const float lumaKey = plan.params.lumaKey;
    const float newShare = EdgeSmoothingShare(plan.params.edgeSmooth, frame.fieldStep);
    const float texelX = frame.FieldTexelX();
    const float texelY = frame.FieldTexelY();
    const ffglex::FFGLFBO& maskTarget = mask.Get();
    const ffglex::FFGLFBO& blurTarget = blur.Get();
    const MaskUniforms& m = kMaskUniforms;
    DrawPass(frame.quad, maskTarget, maskProgram,
             {{kMaskInputs.inputTexture, input.texture, input.sampler}},
             [&](ffglex::FFGLShader& p) {
                 p.Set(m.maxUV, input.maxU, input.maxV);
                 p.Set(m.fieldTexel, texelX, texelY);
                 p.Set(m.maskMode, maskMode);
                 p.Set(m.lumaKey, lumaKey);
             });
    // The first blur needs a target of its own, since OpenGL leaves sampling a texture while
    // drawing into it undefined.
    DrawPass(frame.quad, blurTarget, blurProgram, {{kBlurInputs.src, maskTarget.texture}},
             [&](ffglex::FFGLShader& p) { p.Set(kBlurUniforms.passIndex, 0.f); });
    // Overwrites the unblurred mask, which nothing needs any more, so two targets are enough for
    // three passes.
    DrawPass(frame.quad, maskTarget, blurProgram, {{kBlurInputs.src, blurTarget.texture}},
             [&](ffglex::FFGLShader& p) { p.Set(kBlurUniforms.passIndex, 1.f); });
    DrawPass(frame.quad, history.Next(), stabiliseProgram,
             {{kStabiliseInputs.curTex, maskTarget.texture},
              {kStabiliseInputs.prevTex, history.Current().texture}},
             [&](ffglex::FFGLShader& p) {
                 p.Set(kStabiliseUniforms.newShare, newShare);
                 p.Set(kStabiliseUniforms.warm, warm.Warm());
             });
    // Must follow the draw: until here Current is the previous field that the pass reads and Next
    // is the one it writes.
    history.Swap();
    // Counted after the pass has read Warm, so the first run after a restart still sees the
    // restarted value.
    warm.Ran();
}

} // namespace fx
