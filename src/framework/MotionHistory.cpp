/*
 * Updates a two-member motion history once per frame: one pass reads the input and the current
 * member, writes the other, and a swap makes that the field later passes read. CreateTargets must
 * succeed before Run.
 */
#include "framework/MotionHistory.h"

#include "framework/shaders/PassShaders.h"

#include <algorithm>
#include <cmath>

namespace fx {

namespace {
const ffglex::ProgramTable kMotionTable = {
    {{"inputTexture", 0}, {"prevTex", 1}},
    {{"maxUV"}, {"fieldTexel"}, {"sens"}, {"decay"}, {"warm"}}};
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
    // The first Run already binds a member as prevTex, and new texture memory has undefined
    // contents.
    history.Clear();
    warm.Restart();
    return true;
}

void MotionHistory::Run(const FrameValues& frame, const FrameInput& input, float sens,
                        float decayParam) {
    // Makes the fade follow time: 0.92 stays 0.92 for a step of 1/60 and becomes 0.846 for 1/30.
    // The cap at 0.999 stops motion from staying for good.
    const float decay =
        static_cast<float>(std::pow(std::clamp(decayParam, 0.f, 0.999f), 60.0 * frame.step));
    DrawPass(
        frame.quad, history.Next(), program,
        {{"inputTexture", input.texture, input.sampler}, {"prevTex", history.Current().texture}},
        [&](ffglex::FFGLShader& p) {
            p.Set("maxUV", input.maxU, input.maxV);
            p.Set("fieldTexel", frame.FieldTexelX(), frame.FieldTexelY());
            p.Set("sens", sens);
            p.Set("decay", decay);
            p.Set("warm", warm.Warm());
        });
    history.Swap();
    warm.Ran();
}

} // namespace fx
