#pragma once
// Motion history: where the picture moves at field size, spread a little into its neighbours
// and fading by the decay; present only when the framework declares the motion controls.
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

    void Run(const FrameValues& frame, const FrameInput& input, float sens, float decayParam);

    const ffglex::FFGLFBO& Field() const { return history.Current(); }

private:
    ffglex::FFGLShader program;
    PingPong history;
    WarmUp warm;
};

} // namespace fx
