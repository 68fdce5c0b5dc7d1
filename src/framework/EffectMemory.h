#pragma once
// Effect memory, for effects that ask for it in their configuration: the echo ring of past
// input frames, the pre-pass (the effect's FX_PRE variant into its own target) and the state
// passes (the FX_STATE variant feeding itself through a pair).
#include "framework/FXConfig.h"
#include "framework/FramePlan.h"
#include "gpu/FramePass.h"
#include "gpu/PingPong.h"

#include <string>

namespace fx {

// The analysis the pre and state variants read, as the frame left it.
struct AnalysisFields {
    const ffglex::FFGLFBO& mask;
    const ffglex::FFGLFBO* motion; // null without the motion controls
    const ffglex::FFGLFBO& physics;
    const ffglex::FFGLFBO& displacement;
};

class EffectMemory {
public:
    explicit EffectMemory(const FXConfig& config) : config(config) {}

    // The echo copy program and the variants the configuration enables; the variants pair
    // with the effect's own vertex shader and take their full fragment sources.
    bool Create(const ffglex::ShaderSource& variantVertex,
                const ffglex::ShaderSource& stateFragment, const ffglex::ShaderSource& preFragment);
    void Release();

    // Captures every `Delay` seconds, or the configuration's interval without that parameter.
    void CaptureEcho(const FramePlan& plan, const FrameValues& frame, const FrameInput& input);
    // The variants get the plan's standard and parameter uniforms and beatClock, the bar count
    // before the main pass advances it.
    void RunPrePass(const FramePlan& plan, const FrameValues& frame, const FrameInput& input,
                    const AnalysisFields& fields, float beatClock);
    void RunStatePasses(const FramePlan& plan, const FrameValues& frame, const FrameInput& input,
                        const AnalysisFields& fields, float beatClock);

    // Binds whatever memory exists on the effect program, which is in use.
    void BindForMainPass(ffglex::FFGLShader& program, double hostTime) const;

private:
    void BindVariantInputs(ffglex::FFGLShader& program, const FramePlan& plan,
                           const FrameValues& frame, const FrameInput& input,
                           const AnalysisFields& fields, const Size& resolution, float beatClock);

    const FXConfig& config;
    ffglex::FFGLShader echoCopyProgram;
    ffglex::FFGLShader stateProgram;
    ffglex::FFGLShader preProgram;

    ffglex::FFGLFBO echoRing[4];
    Size echoSize;
    int echoHead = 0;
    double echoCaptureTime[4] = {};
    double lastEchoCapture = -1.0;

    ffglex::FFGLFBO preTarget;
    Size preSize;

    PingPong state;
    Size stateSize;
    double previousStateTime = -1.0;
    float stateDt = 1.f / 60.f;
};

} // namespace fx
