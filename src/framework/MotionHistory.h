#pragma once
// Motion history: where the picture moves at field size, spread a little into its neighbours
// and fading by the decay; present only when the framework declares the motion controls.
#include "framework/FramePlan.h"
#include "gpu/FramePass.h"
#include "gpu/PingPong.h"
#include "gpu/WarmUp.h"

namespace fx {

class MotionHistory {
public:
    bool Create();
    void Release();

    // Created cleared, as part of the analysis target set; restarts the warm-up.
    bool CreateTargets(int width, int height);
    void ReleaseTargets() { history.Release(); }

    // With the plan's Motion_Sens and Motion_Decay.
    void Run(const FramePlan& plan, const FrameValues& frame, const FrameInput& input);

    const ffglex::FFGLFBO& Field() const { return history.Current(); }

private:
    ffglex::FFGLShader program;
    PingPong history;
    WarmUp warm;
};

} // namespace fx
