#pragma once
// Body physics: optical flow of the mask field gives the body's velocity, which drives a
// damped spring (one program drawn as two stages), and on large outputs a low-pass of the
// spring displacement computed once per frame.
#include "framework/FramePass.h"
#include "framework/PingPong.h"
#include "framework/WarmUp.h"

namespace fx {

class BodyPhysics {
public:
    // withInertiaLowPass: the effect takes the framework's inertia (the generic inertia flag).
    bool Create(bool withInertiaLowPass);
    void Release();

    // Created cleared, as part of the analysis target set; restarts the warm-up.
    bool CreateTargets(int width, int height);
    void ReleaseTargets();

    // lowPass: the internal render size asks for the inertia low-pass this frame.
    void Run(const FrameValues& frame, const ffglex::FFGLFBO& maskField, float inertia,
             bool lowPass);

    // Body velocity (rg) and spring displacement (ba).
    const ffglex::FFGLFBO& Field() const { return physics.Current(); }
    // The low-passed displacement; absent without the generic inertia flag.
    const ffglex::FFGLFBO& InertiaField() const { return inertiaTarget; }

private:
    ffglex::FFGLShader physicsProgram;
    ffglex::FFGLShader inertiaProgram;
    bool withInertiaLowPass = false;
    // Both pairs swap together: stage 0 writes the spring, stage 1 the physics.
    PingPong physics;
    PingPong spring;
    ffglex::FFGLFBO inertiaTarget;
    WarmUp warm;
};

} // namespace fx
