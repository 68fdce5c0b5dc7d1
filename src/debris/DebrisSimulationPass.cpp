/*
 * Advances the debris pieces on the GPU, one state texture per draw. Build compiles the fragment
 * text against the table of samplers and uniforms, and Run then binds the current states and the
 * body fields and sends the uniforms. A full step is four Run calls, stages 0 to 3, with the same
 * textures and uniforms, since each recomputes the whole step and a differing seed would mix
 * position and life from different random draws.
 */
#include "debris/DebrisSimulationPass.h"

#include "debris/DebrisCommonGlsl.h"
#include "debris/DebrisSimulationShader.h"
#include "gpu/PassPrelude.h"

#include <string>

namespace fx::debris {

namespace {
const ffglex::ProgramTable kSimulationTable = {
    {{"fxTex", 0},
     {"s0Tex", 1},
     {"s1Tex", 2},
     {"s2Tex", 3},
     {"physTex", 4},
     {"fieldTex", 5},
     {"motionTex", 6},
     {"s3Tex", 7}},
    {{"dt"},        {"amount"},   {"inertia"},  {"seed"},     {"stage"}, {"aspect"},
     {"useMotion"}, {"mG"},       {"mTau"},     {"mInherit"}, {"mPop"},  {"mSpin"},
     {"mLife"},     {"mSizeMin"}, {"mSizeMax"}, {"mSpawn"},   {"mDrip"}, {"mTurb"},
     {"mSizeBy"},   {"mRest"},    {"mFric"},    {"mCollide"}, {"mFloor"}}};
} // namespace

std::string DebrisSimulationPass::FragmentText() {
    // GLSL wants the version line first and functions declared before use; the body calls h21 and
    // pieceState without defining them.
    return std::string("#version 410 core\n") + kDebrisCommonGlsl + kDebrisSimulationFS;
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
    // Every stage samples all four states, so the target must not be one of them: GL leaves
    // reading a texture while drawing into it undefined.
    DrawPass(quad, target, program,
             {{"fxTex", textures.capture},
              {"s0Tex", textures.state[0]},
              {"s1Tex", textures.state[1]},
              {"s2Tex", textures.state[2]},
              {"physTex", textures.physField},
              {"fieldTex", textures.maskField},
              {"motionTex", textures.motionField},
              {"s3Tex", textures.state[3]}},
             [&](ffglex::FFGLShader& p) { SendUniforms(p, stage, u); });
}

void DebrisSimulationPass::SendUniforms(ffglex::FFGLShader& program, int stage,
                                        const DebrisSimulationUniforms& u) {
    program.Set("dt", u.dt);
    program.Set("amount", u.amount);
    program.Set("inertia", u.inertia);
    program.Set("seed", u.seed);
    // The shader compares this float with 0.5, 1.5 and 2.5, so stage 2 writes size, sd, spawned
    // and lifeS.
    program.Set("stage", static_cast<float>(stage));
    program.Set("aspect", u.aspect);
    program.Set("useMotion", u.useMotion ? 1.f : 0.f);
    const DebrisMaterial& m = u.material;
    program.Set("mG", m.mG);
    program.Set("mTau", m.mTau);
    program.Set("mInherit", m.mInherit);
    program.Set("mPop", m.mPop);
    program.Set("mSpin", m.mSpin);
    // Divides the life step, so it must not be zero: at 2 with lifeS 1 and dt 1/60, a piece lasts
    // about 120 steps.
    program.Set("mLife", m.mLife);
    program.Set("mSizeMin", m.mSizeMin);
    program.Set("mSizeMax", m.mSizeMax);
    program.Set("mSpawn", m.mSpawn);
    program.Set("mDrip", m.mDrip);
    program.Set("mTurb", m.mTurb);
    program.Set("mSizeBy", m.mSizeBy);
    program.Set("mRest", m.mRest);
    program.Set("mFric", m.mFric);
    program.Set("mCollide", m.mCollide);
    program.Set("mFloor", u.floor);
}

} // namespace fx::debris
