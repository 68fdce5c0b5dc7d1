#include "framework/BodyPhysics.h"

#include "framework/shaders/PassShaders.h"

namespace fx {

namespace {
const ffglex::ProgramTable kDerivativesTable = {{{"fieldTex", 0}, {"physTex", 1}, {"physVTex", 2}},
                                                {{"fieldTexel"}, {"dt"}}};
const ffglex::ProgramTable kPhysicsTable = {
    {{"fieldTex", 0}, {"physTex", 1}, {"physVTex", 2}, {"derivTex", 3}, {"neighbourTex", 4}},
    {{"fieldTexel"}, {"dt"}, {"warm"}, {"inertia"}}};
const ffglex::ProgramTable kInertiaTable = {{{"displacementTex", 0}}, {{"aspectYX"}}};
} // namespace

bool BodyPhysics::Create(bool withLowPass) {
    withInertiaLowPass = withLowPass;
    return derivativesProgram.Compile(PassSources(
               "PhysicsDerivativesPass", FixedPass(kPhysicsDerivativesFS), kDerivativesTable)) &&
           physicsProgram.Compile(
               PassSources("PhysicsPass", FixedPass(kPhysicsFS), kPhysicsTable)) &&
           (!withInertiaLowPass || inertiaProgram.Compile(PassSources(
                                       "InertiaPass", FixedPass(kInertiaFS), kInertiaTable)));
}

void BodyPhysics::Release() {
    derivativesProgram.FreeGLResources();
    physicsProgram.FreeGLResources();
    inertiaProgram.FreeGLResources();
    ReleaseTargets();
}

bool BodyPhysics::CreateTargets(int width, int height) {
    if (!(physics.Create(width, height, GL_RGBA16F) && spring.Create(width, height, GL_RGBA16F) &&
          pool::Acquire(displacement, width, height, PoolSlot::Displacement) &&
          step[0].Create(spring.member[0], physics.member[0], displacement.Target()) &&
          step[1].Create(spring.member[1], physics.member[1], displacement.Target()) &&
          pool::Acquire(derivatives, width, height, PoolSlot::Derivatives) &&
          pool::Acquire(neighbours, width, height, PoolSlot::Neighbours) &&
          derivativesStep.Create(derivatives.Get(), neighbours.Get()) &&
          (!withInertiaLowPass || inertiaTarget.Create(width, height, GL_RG16F))))
        return false;
    physics.Clear();
    spring.Clear();
    warm.Restart();
    return true;
}

void BodyPhysics::ReleaseTargets() {
    step[0].Release();
    step[1].Release();
    derivativesStep.Release();
    pool::Release(derivatives);
    pool::Release(neighbours);
    physics.Release();
    spring.Release();
    pool::Release(displacement);
    inertiaTarget.Release();
}

void BodyPhysics::Run(const FrameValues& frame, const ffglex::FFGLFBO& maskField, float inertia,
                      bool lowPass) {
    DrawPass(frame.quad, derivativesStep, derivativesProgram,
             {{"fieldTex", maskField.texture},
              {"physTex", physics.Current().texture},
              {"physVTex", spring.Current().texture}},
             [&](ffglex::FFGLShader& p) {
                 p.Set("fieldTexel", frame.FieldTexelX(), frame.FieldTexelY());
                 p.Set("dt", frame.step);
             });
    DrawPass(frame.quad, step[1 - spring.current], physicsProgram,
             {{"fieldTex", maskField.texture},
              {"physTex", physics.Current().texture},
              {"physVTex", spring.Current().texture},
              {"derivTex", derivatives.Get().texture},
              {"neighbourTex", neighbours.Get().texture}},
             [&](ffglex::FFGLShader& p) {
                 p.Set("fieldTexel", frame.FieldTexelX(), frame.FieldTexelY());
                 p.Set("dt", frame.step);
                 p.Set("warm", warm.Warm());
                 p.Set("inertia", inertia);
             });
    physics.Swap();
    spring.Swap();
    warm.Ran();

    if (lowPass && inertia > 0.f && inertiaTarget.Exists()) {
        const float aspectYX = static_cast<float>(frame.host.height) /
                               static_cast<float>(frame.host.width > 1 ? frame.host.width : 1);
        DrawPass(frame.quad, inertiaTarget, inertiaProgram,
                 {{"displacementTex", displacement.Get().texture}},
                 [&](ffglex::FFGLShader& p) { p.Set("aspectYX", aspectYX); });
    }
}

} // namespace fx
