#pragma once
// The mask field: where the performer is (from the input's alpha, a luma key or the whole
// frame) and the picture's luminance at field size, two soft blurs, and a temporal
// stabilisation whose current member is what every later pass reads as the mask field.
#include "framework/FramePlan.h"
#include "gpu/FramePass.h"
#include "gpu/PingPong.h"
#include "gpu/SharedTargetPool.h"
#include "gpu/WarmUp.h"

namespace fx {

class MaskField {
public:
    // The mask, blur and field stabiliser programs, at GL initialisation.
    bool Create();
    void Release();

    // The targets at field size, as part of the analysis target set; restarts the warm-up.
    bool CreateTargets(int width, int height);
    void ReleaseTargets();
    bool TargetsExist() const { return mask.Target() && blur.Target(); }

    // The mask from the plan's Scope, Mask_Source and Luma_Key; Edge_Smooth gives the share of
    // this frame's field the stabilisation takes.
    void Run(const FramePlan& plan, const FrameValues& frame, const FrameInput& input);

    const ffglex::FFGLFBO& Field() const { return history.Current(); }

private:
    ffglex::FFGLShader maskProgram;
    ffglex::FFGLShader blurProgram;
    ffglex::FFGLShader stabiliseProgram;
    // Written and read within each frame, so shared through the pool.
    PoolHandle mask; // the mask pass, then the vertical blur
    PoolHandle blur; // the horizontal blur
    PingPong history;
    WarmUp warm;
};

} // namespace fx
