// The frame entry: the conductor that runs the stages of every frame, in order, top to bottom.
// ../framework/README.md indexes each stage's GLSL, targets, texture units and timer slot.
#include "frameloop/FXBase.h"

#include "debris/DebrisMaterial.h"
#include "diagnostics/PassTimer.h"
#include "gpu/FrameGLState.h"
#include "sdk/ffglex/FFGLLog.h"
#include "sdk/ffglex/FFGLTextureCheck.h"

FFResult FXBase::Render(ProcessOpenGLStruct* hostFrame) {
    if (!hostFrame || hostFrame->numInputTextures < 1 || !hostFrame->inputTextures ||
        !hostFrame->inputTextures[0]) {
        ffglex::FFGLLog("Frame failed: the host gave no input texture");
        return FF_FAIL;
    }
    const FFGLTextureStruct& hostTexture = *hostFrame->inputTextures[0];
    // The module reads the input through a sampler of its own, which overrides every sampling
    // setting of the host's; only a base level without an image is beyond it.
    if (!ffglex::HasBaseLevelImage(hostTexture.Handle)) {
        ffglex::FFGLLog("Frame failed: the input texture has no image at its base level");
        return FF_FAIL;
    }
    // The host's picture; its whole GL state is given back when the frame call returns.
    const fx::FrameGLState glState;

    // The host's values, read once, and the frame they call for; every stage below takes what
    // it needs from here.
    const fx::FramePlan plan =
        PlanFrame(glState.HostViewport().width, glState.HostViewport().height);
    const fx::FrameParams& params = plan.params;
    const float scale = plan.scale;
    const fx::Size& internal = plan.internal;
    if (!EnsureAnalysisTargets(plan.fieldHeight))
        return FF_FAIL;
    // The input and field passes take the previous frame's step, the others this frame's.
    const float fieldStep = frameStep.step;
    frameStep.Update(hostTime);
    const fx::FrameValues frame{quad,           glState.HostViewport(), hostTime,
                                frameStep.step, plan.fieldHeight,       fieldStep};
    perfLog.BeginFrame();

    const fx::FrameInput hostInput{
        hostTexture.Handle,
        hostTexture.HardwareWidth ? float(hostTexture.Width) / float(hostTexture.HardwareWidth)
                                  : 1.f,
        hostTexture.HardwareHeight ? float(hostTexture.Height) / float(hostTexture.HardwareHeight)
                                   : 1.f,
        inputSampler.name};
    const fx::Size picture{static_cast<int>(hostTexture.Width),
                           static_cast<int>(hostTexture.Height)};
    // The picture lies texel for texel in the texture's lower-left only where the record says
    // the allocation holds it.
    const bool texelsInPlace = hostTexture.Width <= hostTexture.HardwareWidth &&
                               hostTexture.Height <= hostTexture.HardwareHeight;

    using diagnostics::PassTimer;
    PassTimer::Begin(diagnostics::kInputStabilisationSlot);
    const fx::FrameInput input =
        inputStabilisation.Run(plan, frame, hostInput, picture, texelsInPlace);

    PassTimer::Begin(diagnostics::kFieldAnalysisSlot);
    maskField.Run(plan, frame, input);
    if (motionControls)
        motionHistory.Run(plan, frame, input);

    bodyPhysics.Run(plan, frame, maskField.Field());
    glState.BindHostTarget();
    postAnalysis();

    const fx::AnalysisFields fields{maskField.Field(),
                                    motionControls ? &motionHistory.Field() : nullptr,
                                    bodyPhysics.Field(), bodyPhysics.DisplacementField()};
    // The pre and state variants see the bar count before this frame's advance, which the
    // main pass makes.
    const float beatClockBefore = bars.BeatClock(barPhase);
    PassTimer::Begin(diagnostics::kEchoCaptureSlot);
    if (config.echoCount > 0)
        effectMemory.CaptureEcho(plan, frame, input);
    PassTimer::Begin(diagnostics::kPrePassSlot);
    if (config.preEnabled)
        effectMemory.RunPrePass(plan, frame, input, fields, beatClockBefore);
    PassTimer::Begin(diagnostics::kStatePassesSlot);
    if (config.stateEnabled)
        effectMemory.RunStatePasses(plan, frame, input, fields, beatClockBefore);

    // While debris is active the main pass draws into the debris capture target and the
    // debris stage makes the final draw, upsampling as it goes; otherwise the main pass draws
    // into the render-scale target below full scale, else into the host's framebuffer.
    PassTimer::Begin(diagnostics::kMainPassSlot);
    const bool debrisActive = plan.debrisRow >= 0 && debris.Setup(internal.width, internal.height);
    const ffglex::FFGLFBO* mainTarget =
        debrisActive ? debris.CaptureTarget() : renderScale.Acquire(plan);
    const fx::MainPassInputs mainInputs{input,
                                        fields,
                                        bodyPhysics.InertiaField(),
                                        motionControls && inputStabilisation.RevealField().Exists()
                                            ? &inputStabilisation.RevealField()
                                            : nullptr,
                                        effectMemory,
                                        bars.Advance(barPhase)};
    mainPass.Run(plan, frame, glState, mainInputs, mainTarget, *this);
    PassTimer::Begin(diagnostics::kBlitSlot);
    if (!debrisActive)
        renderScale.Blit(frame, glState);
    PassTimer::Begin(diagnostics::kDebrisSlot);
    if (debrisActive) {
        fx::debris::DebrisFrame debrisFrame;
        debrisFrame.row = plan.debrisRow;
        debrisFrame.amount = params.debris;
        debrisFrame.collide = params.collide;
        debrisFrame.ground = params.ground;
        debrisFrame.inertia = params.inertia;
        debrisFrame.maskField = fields.mask.texture;
        debrisFrame.physField = fields.physics.texture;
        debrisFrame.useMotion = fields.motion != nullptr;
        debrisFrame.motionField = fields.motion ? fields.motion->texture : 0;
        debris.Run(frame, glState, debrisFrame);
    }

    PassTimer::Report(scale, internal.width, internal.height);
    perfLog.EndFrame(frame.host.width, frame.host.height, scale);
    return FF_SUCCESS;
}
