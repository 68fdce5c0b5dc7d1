#include "framework/MaskField.h"

#include "framework/shaders/PassShaders.h"

namespace fx {

namespace {
const ffglex::ProgramTable kMaskTable = {{{"inputTexture", 0}},
                                         {{"maxUV"}, {"fieldTexel"}, {"maskMode"}, {"lumaKey"}}};
const ffglex::ProgramTable kBlurTable = {{{"src", 0}}, {{"passIndex"}}};
const ffglex::ProgramTable kStabiliseTable = {{{"curTex", 0}, {"prevTex", 1}},
                                              {{"newShare"}, {"warm"}}};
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
    warm.Restart();
    return true;
}

void MaskField::ReleaseTargets() {
    pool::Release(mask);
    pool::Release(blur);
    history.Release();
}

void MaskField::Run(const FrameValues& frame, const FrameInput& input, float maskMode,
                    float lumaKey, float newShare) {
    const float texelX = frame.FieldTexelX();
    const float texelY = frame.FieldTexelY();
    const ffglex::FFGLFBO& maskTarget = mask.Get();
    const ffglex::FFGLFBO& blurTarget = blur.Get();
    DrawPass(frame.quad, maskTarget, maskProgram, {{"inputTexture", input.texture, input.sampler}},
             [&](ffglex::FFGLShader& p) {
                 p.Set("maxUV", input.maxU, input.maxV);
                 p.Set("fieldTexel", texelX, texelY);
                 p.Set("maskMode", maskMode);
                 p.Set("lumaKey", lumaKey);
             });
    DrawPass(frame.quad, blurTarget, blurProgram, {{"src", maskTarget.texture}},
             [&](ffglex::FFGLShader& p) { p.Set("passIndex", 0.f); });
    DrawPass(frame.quad, maskTarget, blurProgram, {{"src", blurTarget.texture}},
             [&](ffglex::FFGLShader& p) { p.Set("passIndex", 1.f); });
    DrawPass(frame.quad, history.Next(), stabiliseProgram,
             {{"curTex", maskTarget.texture}, {"prevTex", history.Current().texture}},
             [&](ffglex::FFGLShader& p) {
                 p.Set("newShare", newShare);
                 p.Set("warm", warm.Warm());
             });
    history.Swap();
    warm.Ran();
}

} // namespace fx
