#pragma once
// Body physics: optical flow of the mask field gives the body's velocity, which drives a
// damped spring, and on large outputs a low-pass of the spring displacement computed once per
// frame. One pass takes the tracking signal's derivatives per field texel and packs what the
// neighbour spread reads; one evaluation then writes the spring and the physics pair together.
#include "framework/FramePlan.h"
#include "gpu/DualTarget.h"
#include "gpu/FramePass.h"
#include "gpu/PingPong.h"
#include "gpu/SharedTargetPool.h"
#include "gpu/WarmUp.h"

namespace fx {

class BodyPhysics {
public:
    // withInertiaLowPass: the effect takes the framework's inertia (the generic inertia flag).
    bool Create(bool withInertiaLowPass);
    void Release();

    // Created cleared, as part of the analysis target set; restarts the warm-up.
    bool CreateTargets(int width, int height);
    void ReleaseTargets();

    // With the plan's Inertia; the inertia low-pass runs where the plan's internal size asks
    // for it.
    void Run(const FramePlan& plan, const FrameValues& frame, const ffglex::FFGLFBO& maskField);

    // Body velocity (rg) and spring displacement (ba).
    const ffglex::FFGLFBO& Field() const { return physics.Current(); }
    // The same spring displacement alone (rg), the same 16-bit values: the main pass filters it
    // nine times per pixel, and two channels filter at a lower cost than four.
    const ffglex::FFGLFBO& DisplacementField() const { return displacement.Get(); }
    // Spring velocity (rg) and the tracking signal's inputs of the frame that wrote it (ba).
    const ffglex::FFGLFBO& SpringField() const { return spring.Current(); }
    // The low-passed displacement; absent without the generic inertia flag.
    const ffglex::FFGLFBO& InertiaField() const { return inertiaTarget; }

private:
    ffglex::FFGLShader derivativesProgram;
    ffglex::FFGLShader physicsProgram;
    ffglex::FFGLShader inertiaProgram;
    bool withInertiaLowPass = false;
    // Both pairs swap together; step[i] draws into member i of the spring pair (attachment 0)
    // and of the physics pair (attachment 1), and into the displacement (attachment 2).
    // Every frame writes the displacement before anything reads it, so it comes from the pool.
    PingPong physics;
    PingPong spring;
    PoolHandle displacement;
    DualTarget step[2];
    // The derivatives pass draws the derivatives (attachment 0) and the packed neighbour
    // texels the physics pass's ring reads (attachment 1), both read in the same frame only:
    // pooled.
    PoolHandle derivatives;
    PoolHandle neighbours;
    DualTarget derivativesStep;
    ffglex::FFGLFBO inertiaTarget;
    WarmUp warm;
};

} // namespace fx
