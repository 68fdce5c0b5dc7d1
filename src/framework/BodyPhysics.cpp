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
          displacement.Create(width, height, GL_RG16F) &&
          step[0].Create(spring.member[0], physics.member[0], &displacement) &&
          step[1].Create(spring.member[1], physics.member[1], &displacement) &&
          derivatives.Create(width, height, GL_RGBA32F) &&
          neighbours.Create(width, height, GL_RGBA32F) &&
          derivativesStep.Create(derivatives, neighbours) &&
          (!withInertiaLowPass || inertiaTarget.Create(width, height, GL_RG16F))))
        return false;
    physics.Clear();
    spring.Clear();
    displacement.Clear(0.f, 0.f, 0.f, 0.f);
    warm.Restart();
    return true;
}

void BodyPhysics::ReleaseTargets() {
    step[0].Release();
    step[1].Release();
    derivativesStep.Release();
    derivatives.Release();
    neighbours.Release();
    physics.Release();
    spring.Release();
    displacement.Release();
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
              {"derivTex", derivatives.texture},
              {"neighbourTex", neighbours.texture}},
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
                 {{"displacementTex", displacement.texture}},
                 [&](ffglex::FFGLShader& p) { p.Set("aspectYX", aspectYX); });
    }
}

} // namespace fx
