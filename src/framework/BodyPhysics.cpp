/*
 * Turns the mask field into body motion with two GPU passes a frame, plus an optional third. Run
 * reads the mask with the current physics and spring textures, writes derivatives and packed
 * neighbours, then feeds those to a physics pass that fills the other member of both pairs and the
 * displacement. The swaps make these results current for the getters and for the next frame.
 * Create must come before CreateTargets, which reads the low-pass flag it stores, and both must
 * succeed before Run.
 */
#include "framework/BodyPhysics.h"

#include "framework/shaders/PassShaders.h"

namespace fx {

namespace {
// The derivatives pass reads the first three, the physics pass all five.
struct PhysicsInputs : ffglex::ProgramInputs {
    ffglex::Sampler fieldTex{this, "fieldTex", 0};
    ffglex::Sampler physTex{this, "physTex", 1};
    ffglex::Sampler physVTex{this, "physVTex", 2};
};
struct DerivativesUniforms : ffglex::ProgramUniforms {
    ffglex::Vec2Uniform fieldTexel{this, "fieldTexel"};
    ffglex::FloatUniform dt{this, "dt"};
} const kDerivativesUniforms;
const PhysicsInputs kDerivativesInputs;
const ffglex::ProgramTable kDerivativesTable = {&kDerivativesInputs, &kDerivativesUniforms};

// Inherits the first three samplers so both passes share their names and numbers; its own two
// continue at 3, which keeps all five distinct.
struct SpringInputs : PhysicsInputs {
    ffglex::Sampler derivTex{this, "derivTex", 3};
    ffglex::Sampler neighbourTex{this, "neighbourTex", 4};
} const kPhysicsInputs;
struct PhysicsUniforms : DerivativesUniforms {
    ffglex::FloatUniform warm{this, "warm"};
    ffglex::FloatUniform inertia{this, "inertia"};
} const kPhysicsUniforms;
const ffglex::ProgramTable kPhysicsTable = {&kPhysicsInputs, &kPhysicsUniforms};

struct InertiaInputs : ffglex::ProgramInputs {
    ffglex::Sampler displacementTex{this, "displacementTex", 0};
} const kInertiaInputs;
struct InertiaUniforms : ffglex::ProgramUniforms {
    ffglex::FloatUniform aspectYX{this, "aspectYX"};
} const kInertiaUniforms;
const ffglex::ProgramTable kInertiaTable = {&kInertiaInputs, &kInertiaUniforms};
} // namespace

bool BodyPhysics::Create(bool withLowPass) {
    // Stored first because the last condition below and CreateTargets read it. Without the flag
    // the inertia program is skipped and counts as success.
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
    // Order matters: each step attaches targets that must already exist. Both steps share the one
    // displacement target, since no pass reads last frame's.
    if (!(physics.Create(width, height, GL_RGBA16F) && spring.Create(width, height, GL_RGBA16F) &&
          pool::Acquire(displacement, width, height, PoolSlot::Displacement) &&
          step[0].Create(spring.member[0], physics.member[0], displacement.Target()) &&
          step[1].Create(spring.member[1], physics.member[1], displacement.Target()) &&
          pool::Acquire(derivatives, width, height, PoolSlot::Derivatives) &&
          pool::Acquire(neighbours, width, height, PoolSlot::Neighbours) &&
          derivativesStep.Create(derivatives.Get(), neighbours.Get()) &&
          (!withInertiaLowPass || inertiaTarget.Create(width, height, GL_RG16F))))
        return false;
    // The first Run samples the current member of both pairs before any pass has written them, so
    // new storage must start from zeros.
    physics.Clear();
    spring.Clear();
    warm.Restart();
    return true;
}

void BodyPhysics::ReleaseTargets() {
    // The steps own only framebuffers, so they go before the targets attached to them.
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

void BodyPhysics::Run(const FramePlan& plan, const FrameValues& frame,
                      const ffglex::FFGLFBO& maskField) {
    const float inertia = plan.params.inertia;
    const bool lowPass = plan.inertiaPrecompute;
    const PhysicsInputs& d = kDerivativesInputs;
    DrawPass(frame.quad, derivativesStep, derivativesProgram,
             {{d.fieldTex, maskField.texture},
              {d.physTex, physics.Current().texture},
              {d.physVTex, spring.Current().texture}},
             [&](ffglex::FFGLShader& p) {
                 p.Set(kDerivativesUniforms.fieldTexel, frame.FieldTexelX(), frame.FieldTexelY());
                 p.Set(kDerivativesUniforms.dt, frame.step);
             });
    const SpringInputs& in = kPhysicsInputs;
    const PhysicsUniforms& u = kPhysicsUniforms;
    // Draws into the members that are not current: with spring.current at 0, step[1] writes member
    // 1 of both pairs while member 0 is sampled. Sampling a texture that is also being drawn to is
    // undefined in OpenGL.
    DrawPass(frame.quad, step[1 - spring.current], physicsProgram,
             {{in.fieldTex, maskField.texture},
              {in.physTex, physics.Current().texture},
              {in.physVTex, spring.Current().texture},
              {in.derivTex, derivatives.Get().texture},
              {in.neighbourTex, neighbours.Get().texture}},
             [&](ffglex::FFGLShader& p) {
                 p.Set(u.fieldTexel, frame.FieldTexelX(), frame.FieldTexelY());
                 p.Set(u.dt, frame.step);
                 p.Set(u.warm, warm.Warm());
                 p.Set(u.inertia, inertia);
             });
    // Both pairs must swap together, because the step index above comes from the spring pair alone
    // yet also selects the physics member.
    physics.Swap();
    spring.Swap();
    warm.Ran();

    if (lowPass && inertia > 0.f && inertiaTarget.Exists()) {
        // Height over width, 0.5625 for 1920 x 1080; a host width of 0 divides by 1 instead.
        const float aspectYX = static_cast<float>(frame.host.height) /
                               static_cast<float>(frame.host.width > 1 ? frame.host.width : 1);
        DrawPass(frame.quad, inertiaTarget, inertiaProgram,
                 {{kInertiaInputs.displacementTex, displacement.Get().texture}},
                 [&](ffglex::FFGLShader& p) { p.Set(kInertiaUniforms.aspectYX, aspectYX); });
    }
}

} // namespace fx
