// The frame entry: the order of the passes around the effect and what each one reads.
#include "framework/FXBase.h"

#include "diagnostics/PassTimer.h"
#include "framework/FrameworkParams.h"

#include <cmath>

// Both failure exits come before perfLog.BeginFrame and nothing after it returns early, so a frame
// that is begun also reaches EndFrame. A new pass that can fail has to keep to this.
FFResult FXBase::Render(ProcessOpenGLStruct* frame) {
    if (!frame || frame->numInputTextures < 1 || !frame->inputTextures || !frame->inputTextures[0])
        return FF_FAIL;
    const FFGLTextureStruct& hostInput = *frame->inputTextures[0];

    int fieldHeight = fx::FieldHeight(static_cast<int>(currentViewport.width),
                                      static_cast<int>(currentViewport.height));
    if (!EnsureAnalysisTargets(fieldHeight))
        return FF_FAIL;

    float maskMode = std::round(ParamValue(fx::params::kMaskSource, 0.f));
    // FindParam guards the test: an effect without Scope would otherwise read the fallback 0,
    // count as below 0.5 and lose its Mask_Source mode to 2.
    if (FindParam(fx::params::kScope) && ParamValue(fx::params::kScope, 0.f) < 0.5f)
        maskMode = 2.f;
    float lumaKey = ParamValue(fx::params::kLumaKey, 0.12f);

    GLint hostViewport[4];
    glGetIntegerv(GL_VIEWPORT, hostViewport);
    perfLog.BeginFrame();
    float scaleOption = ParamValue(fx::params::kRenderScale, 0.f);
    // lround has no defined result for NaN or infinity, so a non-finite value is taken as option
    // 0.
    int option = std::isfinite(scaleOption) ? static_cast<int>(std::lround(scaleOption)) : 0;
    float scale = fx::RenderScale(option, hostViewport[2], hostViewport[3]);
    fx::Size internal = fx::InternalRenderSize(hostViewport[2], hostViewport[3], scale);
    const int internalHeightRaw = fx::RoundHalfAway(hostViewport[3] * static_cast<double>(scale));
    bool inertiaPrecompute = assembled.genericInertia && fx::UsesInertiaPrecompute(internal);

    // The picture may fill only part of its texture: 1920 of 2048 texels gives a largest u of
    // 0.9375. A hardware size of 0 gives 1 instead of a division by zero.
    FrameInput hostFrame{
        hostInput.Handle,
        hostInput.HardwareWidth ? float(hostInput.Width) / float(hostInput.HardwareWidth) : 1.f,
        hostInput.HardwareHeight ? float(hostInput.Height) / float(hostInput.HardwareHeight) : 1.f};

    // Steps before the frame-step update use the previous frame's step.
    using diagnostics::PassTimer;
    PassTimer::Begin(diagnostics::kStab);
    const float edgeSmooth = ParamValue(fx::params::kEdgeSmooth, 0.8f);
    const bool revealRequested = motionGroupDeclared &&
                                 ParamValue(fx::params::kMotionMode, 0.f) > 0.5f &&
                                 ParamValue(fx::params::kMotion, 1.f) > 0.001f;
    // The later passes take this input, not hostFrame, so fields, echoes and the main pass work
    // from the same picture.
    const FrameInput input =
        RunStabilisation(hostFrame, hostInput, scale, internal, edgeSmooth, revealRequested);

    PassTimer::Begin(diagnostics::kFields);
    RunFieldPasses(input, maskMode, lumaKey, fx::EdgeSmoothingShare(edgeSmooth, frameStep.step));

    // The smoothing share above was worked out with the old step; the physics passes are the first
    // to run after the new one is set.
    frameStep.Update(hostTime);

    RunPhysicsPasses(inertiaPrecompute, hostViewport);
    // The viewport is global GL state, so the hook and the later passes get the host's back
    // whatever size physics drew at.
    glViewport(hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]);
    postAnalysis();

    PassTimer::Begin(diagnostics::kHist);
    if (config.echoCount > 0)
        RunEchoCapture(input, hostViewport);
    PassTimer::Begin(diagnostics::kPre);
    if (config.preEnabled) {
        RunPrePass(input, internal, internalHeightRaw);
        glViewport(hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]);
    }
    PassTimer::Begin(diagnostics::kState);
    if (config.stateEnabled) {
        RunStatePasses(input, hostViewport);
        glViewport(hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]);
    }
    PassTimer::Begin(diagnostics::kMain);
    RunMainPass(input, hostViewport, scale, internal, inertiaPrecompute);
    PassTimer::Begin(diagnostics::kBlit);
    if (renderScaleTarget.entry && renderScaleSize.width > 0)
        RunBlit(hostViewport);
    PassTimer::Begin(diagnostics::kDebris);

    // The active unit outlives this call, so it goes back to unit 0 instead of staying at the last
    // one used.
    glActiveTexture(GL_TEXTURE0);
    PassTimer::Report();
    perfLog.EndFrame(hostViewport[2], hostViewport[3], scale);
    return FF_SUCCESS;
}
