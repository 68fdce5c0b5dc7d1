/*
 * Updates a motion field each run from the input picture and the field of the run before. The pass
 * reads the history's current member and writes the next one, and the swap makes the new field the
 * one Field returns. CreateTargets has to succeed before Run, and it clears the history and
 * restarts the warm-up so that nothing older is carried in.
 */
#include "framework/MotionHistory.h"

#include "framework/shaders/PassShaders.h"

#include <algorithm>
#include <cmath>

namespace fx {

namespace {
struct MotionInputs : ffglex::ProgramInputs {
    ffglex::Sampler inputTexture{this, "inputTexture", 0};
    ffglex::Sampler prevTex{this, "prevTex", 1};
} const kMotionInputs;
struct MotionUniforms : ffglex::ProgramUniforms {
    ffglex::Vec2Uniform maxUV{this, "maxUV"};
    ffglex::Vec2Uniform fieldTexel{this, "fieldTexel"};
    ffglex::FloatUniform sens{this, "sens"};
    ffglex::FloatUniform decay{this, "decay"};
    ffglex::FloatUniform warm{this, "warm"};
} const kMotionUniforms;
const ffglex::ProgramTable kMotionTable = {&kMotionInputs, &kMotionUniforms};
} // namespace

bool MotionHistory::Create() {
    return program.Compile(
        PassSources("MotionHistoryPass", FixedPass(kMotionHistoryFS), kMotionTable));
}

void MotionHistory::Release() {
    program.FreeGLResources();
    ReleaseTargets();
}

bool MotionHistory::CreateTargets(int width, int height) {
    if (!history.Create(width, height, GL_RGBA16F))
        return false;
    history.Clear();
    warm.Restart();
    return true;
}

void MotionHistory::Run(const FramePlan& plan, const FrameValues& frame, const FrameInput& input) {
    const float sens = plan.params.motionSens;
    // Makes the fade follow elapsed time, not the number of runs: a decay of 0.9 with a fieldStep
    // of 1/30 gives 0.9 to the power 2, or 0.81. The upper clamp keeps the base below 1.
    const float decay = static_cast<float>(
        std::pow(std::clamp(plan.params.motionDecay, 0.f, 0.999f), 60.0 * frame.fieldStep));
    DrawPass(frame.quad, history.Next(), program,
             {{kMotionInputs.inputTexture, input.texture, input.sampler},
              {kMotionInputs.prevTex, history.Current().texture}},
             [&](ffglex::FFGLShader& p) {
                 const MotionUniforms& u = kMotionUniforms;
                 p.Set(u.maxUV, input.maxU, input.maxV);
                 p.Set(u.fieldTexel, frame.FieldTexelX(), frame.FieldTexelY());
                 p.Set(u.sens, sens);
                 p.Set(u.decay, decay);
                 p.Set(u.warm, warm.Warm());
             });
    history.Swap();
    warm.Ran();
}

} // namespace fx
