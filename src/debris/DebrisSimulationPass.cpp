#include "debris/DebrisSimulationPass.h"

#include "debris/DebrisCommonGlsl.h"
#include "debris/DebrisSimulationShader.h"
#include "gpu/PassPrelude.h"

#include <vector>

namespace fx::debris {

namespace {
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
    ffglex::FloatUniform stage{this, "stage"};
    ffglex::FloatUniform aspect{this, "aspect"};
    ffglex::FloatUniform useMotion{this, "useMotion"};
    ffglex::FloatUniform mG{this, "mG"};
    ffglex::FloatUniform mTau{this, "mTau"};
    ffglex::FloatUniform mInherit{this, "mInherit"};
    ffglex::FloatUniform mPop{this, "mPop"};
    ffglex::FloatUniform mSpin{this, "mSpin"};
    ffglex::FloatUniform mLife{this, "mLife"};
    ffglex::FloatUniform mSizeMin{this, "mSizeMin"};
    ffglex::FloatUniform mSizeMax{this, "mSizeMax"};
    ffglex::FloatUniform mSpawn{this, "mSpawn"};
    ffglex::FloatUniform mDrip{this, "mDrip"};
    ffglex::FloatUniform mTurb{this, "mTurb"};
    ffglex::FloatUniform mSizeBy{this, "mSizeBy"};
    ffglex::FloatUniform mRest{this, "mRest"};
    ffglex::FloatUniform mFric{this, "mFric"};
    ffglex::FloatUniform mCollide{this, "mCollide"};
    ffglex::FloatUniform mFloor{this, "mFloor"};
} const kSimulationUniforms;
const ffglex::ProgramTable kSimulationTable = {&kSimulationInputs, &kSimulationUniforms};
} // namespace

ffglex::ShaderSource DebrisSimulationPass::FragmentText() {
    return std::vector<ffglex::ShaderPart>{{"prelude", "#version 410 core\n"},
                                           {"DebrisCommonGlsl", kDebrisCommonGlsl},
                                           {"DebrisSimulationShader", kDebrisSimulationFS}};
}

bool DebrisSimulationPass::Build() {
    return program.Compile(PassSources("DebrisSimulation", FragmentText(), kSimulationTable));
}

void DebrisSimulationPass::Release() {
    program.FreeGLResources();
}

void DebrisSimulationPass::Run(int stage, const PassTarget& target,
                               const DebrisSimulationTextures& textures,
                               const DebrisSimulationUniforms& u,
                               const ffglex::FFGLScreenQuad& quad) {
    const SimulationInputs& in = kSimulationInputs;
    DrawPass(quad, target, program,
             {{in.fxTex, textures.capture},
              {in.s0Tex, textures.state[0]},
              {in.s1Tex, textures.state[1]},
              {in.s2Tex, textures.state[2]},
              {in.physTex, textures.physField},
              {in.fieldTex, textures.maskField},
              {in.motionTex, textures.motionField},
              {in.s3Tex, textures.state[3]}},
             [&](ffglex::FFGLShader& p) { SendUniforms(p, stage, u); });
}

void DebrisSimulationPass::SendUniforms(ffglex::FFGLShader& program, int stage,
                                        const DebrisSimulationUniforms& u) {
    const SimulationUniforms& s = kSimulationUniforms;
    program.Set(s.dt, u.dt);
    program.Set(s.amount, u.amount);
    program.Set(s.inertia, u.inertia);
    program.Set(s.seed, u.seed);
    program.Set(s.stage, static_cast<float>(stage));
    program.Set(s.aspect, u.aspect);
    program.Set(s.useMotion, u.useMotion ? 1.f : 0.f);
    const DebrisMaterial& m = u.material;
    program.Set(s.mG, m.mG);
    program.Set(s.mTau, m.mTau);
    program.Set(s.mInherit, m.mInherit);
    program.Set(s.mPop, m.mPop);
    program.Set(s.mSpin, m.mSpin);
    program.Set(s.mLife, m.mLife);
    program.Set(s.mSizeMin, m.mSizeMin);
    program.Set(s.mSizeMax, m.mSizeMax);
    program.Set(s.mSpawn, m.mSpawn);
    program.Set(s.mDrip, m.mDrip);
    program.Set(s.mTurb, m.mTurb);
    program.Set(s.mSizeBy, m.mSizeBy);
    program.Set(s.mRest, m.mRest);
    program.Set(s.mFric, m.mFric);
    program.Set(s.mCollide, m.mCollide);
    program.Set(s.mFloor, u.floor);
}

} // namespace fx::debris
