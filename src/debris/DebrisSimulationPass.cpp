#include "debris/DebrisSimulationPass.h"

#include "debris/DebrisCommonGlsl.h"
#include "debris/DebrisPassDraw.h"
#include "debris/DebrisSimulationShader.h"
#include "gpu/PassPrelude.h"

#include <string>

namespace fx::debris {

std::string DebrisSimulationPass::FragmentText() {
    return std::string("#version 410 core\n") + kDebrisCommonGlsl + kDebrisSimulationFS;
}

bool DebrisSimulationPass::Build() {
    return program.Compile(fx::kPassThroughVertex, FragmentText());
}

void DebrisSimulationPass::Release() {
    program.FreeGLResources();
}

void DebrisSimulationPass::Run(int stage, const DebrisSimulationTextures& textures,
                               const DebrisSimulationUniforms& u,
                               const ffglex::FFGLScreenQuad& quad) {
    program.Use();
    program.Set("dt", u.dt);
    program.Set("amount", u.amount);
    program.Set("inertia", u.inertia);
    program.Set("seed", u.seed);
    program.Set("stage", static_cast<float>(stage));
    program.Set("aspect", u.aspect);
    program.Set("useMotion", u.useMotion ? 1.f : 0.f);
    const DebrisMaterial& m = u.material;
    program.Set("mG", m.mG);
    program.Set("mTau", m.mTau);
    program.Set("mInherit", m.mInherit);
    program.Set("mPop", m.mPop);
    program.Set("mSpin", m.mSpin);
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

    DrawPass(program, quad,
             {{"fxTex", 0, textures.capture},
              {"s0Tex", 1, textures.state[0]},
              {"s1Tex", 2, textures.state[1]},
              {"s2Tex", 3, textures.state[2]},
              {"physTex", 4, textures.physField},
              {"fieldTex", 5, textures.maskField},
              {"motionTex", 6, textures.motionField},
              {"s3Tex", 7, textures.state[3]}});
}

} // namespace fx::debris
