/*
 * Advances the debris state by one frame step in a single draw that reads the current state
 * textures and writes the next ones. Build requests the program and creates the material buffer,
 * and Finish must report the program ready before Run draws. Run fills the material block first,
 * then hands DrawPass the textures and a callback that sends the remaining uniforms. The state
 * textures being read must not be the ones attached to the target, since GL leaves sampling a
 * texture while drawing into it undefined.
 */
#include "debris/DebrisSimulationPass.h"

#include "debris/DebrisCommonGlsl.h"
#include "debris/DebrisSimulationShader.h"
#include "gpu/PassPrelude.h"

#include <vector>

namespace fx::debris {

namespace {
// Each sampler has its own number, 0 to 7; s3Tex has 7, apart from the other states at 1 to 3, so
// the numbers don't follow the state index.
struct SimulationInputs : ffglex::ProgramInputs {
    ffglex::Sampler fxTex{this, "fxTex", 0};
    ffglex::Sampler s0Tex{this, "s0Tex", 1};
    ffglex::Sampler s1Tex{this, "s1Tex", 2};
    ffglex::Sampler s2Tex{this, "s2Tex", 3};
    ffglex::Sampler physTex{this, "physTex", 4};
    ffglex::Sampler fieldTex{this, "fieldTex", 5};
    ffglex::Sampler motionTex{this, "motionTex", 6};
    ffglex::Sampler s3Tex{this, "s3Tex", 7};
} const kSimulationInputs;
struct SimulationUniforms : ffglex::ProgramUniforms {
    ffglex::FloatUniform dt{this, "dt"};
    ffglex::FloatUniform amount{this, "amount"};
    ffglex::FloatUniform inertia{this, "inertia"};
    ffglex::FloatUniform seed{this, "seed"};
    ffglex::FloatUniform aspect{this, "aspect"};
    ffglex::FloatUniform useMotion{this, "useMotion"};
    ffglex::FloatUniform mFloor{this, "mFloor"};
} const kSimulationUniforms;
const ffglex::ProgramTable kSimulationTable = {&kSimulationInputs, &kSimulationUniforms,
                                               &kMaterialBlock};
} // namespace

// The order matters: GLSL wants #version first, and the shared debris text has to precede the
// shader body that builds on it.
ffglex::ShaderSource DebrisSimulationPass::FragmentText() {
    return std::vector<ffglex::ShaderPart>{{"prelude", "#version 410 core\n"},
                                           {"DebrisCommonGlsl", kDebrisCommonGlsl},
                                           {"DebrisSimulationShader", kDebrisSimulationFS}};
}

// True means only that the request and the buffer succeeded. If the request fails, && skips
// creating the buffer.
bool DebrisSimulationPass::Build() {
    return program.Request(PassSources("DebrisSimulation", FragmentText(), kSimulationTable)) &&
           material.Create(kMaterialBlockSize);
}

void DebrisSimulationPass::Release() {
    program.FreeGLResources();
    material.Release();
}

void DebrisSimulationPass::Run(const PassTarget& target, const DebrisSimulationTextures& textures,
                               const DebrisSimulationUniforms& u,
                               const ffglex::FFGLScreenQuad& quad) {
    const SimulationInputs& in = kSimulationInputs;
    material.Bind(kMaterialBlock.binding, &u.material, sizeof u.material);
    DrawPass(quad, target, program,
             {{in.fxTex, textures.capture},
              {in.s0Tex, textures.state[0]},
              {in.s1Tex, textures.state[1]},
              {in.s2Tex, textures.state[2]},
              {in.physTex, textures.physField},
              {in.fieldTex, textures.maskField},
              {in.motionTex, textures.motionField},
              {in.s3Tex, textures.state[3]}},
             [&](ffglex::FFGLShader& p) { SendUniforms(p, u); });
}

void DebrisSimulationPass::SendUniforms(ffglex::FFGLShader& program,
                                        const DebrisSimulationUniforms& u) {
    const SimulationUniforms& s = kSimulationUniforms;
    program.Set(s.dt, u.dt);
    program.Set(s.amount, u.amount);
    program.Set(s.inertia, u.inertia);
    program.Set(s.seed, u.seed);
    program.Set(s.aspect, u.aspect);
    // The switch travels as a float, 1 or 0; motionTex is bound in both cases.
    program.Set(s.useMotion, u.useMotion ? 1.f : 0.f);
    program.Set(s.mFloor, u.floor);
}

} // namespace fx::debris
