// The analysis of every frame: the mask field and the body physics, all at field size.
#include "framework/FXBase.h"

#include "framework/FrameworkParams.h"

#include <algorithm>
#include <cmath>

// Builds the stabilised mask field: mask, horizontal blur, vertical blur, then a pass that
// combines the result with the previous field. Afterwards fieldHistoryIndex names the new field,
// which RunPhysicsPasses reads, so this has to run first.
void FXBase::RunFieldPasses(const FrameInput& input, float maskMode, float lumaKey, float amin) {
    const float texelX = 1.f / fx::kFieldWidth;
    const float texelY = 1.f / static_cast<float>(analysisFieldHeight);

    RunPass(maskTarget, maskProgram, {{"inputTexture", input.texture}}, [&](ffglex::FFGLShader& p) {
        p.Set("maxUV", input.maxU, input.maxV);
        p.Set("fieldTexel", texelX, texelY);
        p.Set("maskMode", maskMode);
        p.Set("lumaKey", lumaKey);
    });
    RunPass(blurTarget, blurProgram, {{"src", maskTarget.texture}}, [&](ffglex::FFGLShader& p) {
        p.Set("dir", texelX, 0.f);
        p.Set("passIndex", 0.f);
    });
    // The second blur direction goes back into maskTarget, whose unblurred contents are no longer
    // needed. Using two targets keeps each draw from sampling the texture it writes.
    RunPass(maskTarget, blurProgram, {{"src", blurTarget.texture}}, [&](ffglex::FFGLShader& p) {
        p.Set("dir", 0.f, texelY);
        p.Set("passIndex", 1.f);
    });

    const ffglex::FFGLFBO& previous = fieldHistory.member[fieldHistoryIndex];
    RunPass(fieldHistory.member[1 - fieldHistoryIndex], fieldStabiliseProgram,
            {{"curTex", maskTarget.texture}, {"prevTex", previous.texture}},
            [&](ffglex::FFGLShader& p) {
                p.Set("amin", amin);
                p.Set("warm", fieldWarm.Warm());
            });
    // Flipped only after the draw, since the draw needs the old index to tell the previous field
    // from the one it writes.
    fieldHistoryIndex = 1 - fieldHistoryIndex;
    fieldWarm.Ran();

    if (motionGroupDeclared)
        RunMotionHistory(input);
}

// Advances the spring and the physics pair by one step with a single program, whose stage uniform
// selects the output: 0 for the spring, 1 for the physics.
void FXBase::RunPhysicsPasses(bool inertiaPrecompute, const GLint hostViewport[4]) {
    const float inertia = ParamValue(fx::params::kInertia, 1.0f);
    const GLuint field = fieldHistory.member[fieldHistoryIndex].texture;
    const GLuint phys = physicsPair.member[physicsIndex].texture;
    const GLuint spring = springPair.member[physicsIndex].texture;
    // stage is captured by value because the outer lambda's parameter is gone when the returned
    // lambda runs. The other captures refer to locals that outlive both draws.
    auto uniforms = [&](float stage) {
        return [&, stage](ffglex::FFGLShader& p) {
            p.Set("fieldTexel", 1.f / fx::kFieldWidth,
                  1.f / static_cast<float>(analysisFieldHeight));
            p.Set("dt", frameStep.step);
            p.Set("warm", physicsWarm.Warm());
            p.Set("inertia", inertia);
            p.Set("stage", stage);
        };
    };
    RunPass(springPair.member[1 - physicsIndex], physicsProgram,
            {{"fieldTex", field}, {"physTex", phys}, {"physVTex", spring}}, uniforms(0.f));
    // Reads the same three textures as the draw before it. The spring just written is deliberately
    // not among them, so both stages work from the same previous state.
    RunPass(physicsPair.member[1 - physicsIndex], physicsProgram,
            {{"fieldTex", field}, {"physTex", phys}, {"physVTex", spring}}, uniforms(1.f));
    // One index serves both pairs, so it may flip only after both have been drawn; flipping
    // between the draws would make the second read half-updated state.
    physicsIndex = 1 - physicsIndex;
    physicsWarm.Ran();

    if (inertiaPrecompute && inertia > 0.f && inertiaTarget.Exists()) {
        // Viewport entries 2 and 3 are width and height in GL's order. A width of 0 is taken as 1
        // to avoid a division by zero.
        float aspYX = static_cast<float>(hostViewport[3]) /
                      static_cast<float>(hostViewport[2] > 1 ? hostViewport[2] : 1);
        RunPass(inertiaTarget, inertiaProgram,
                {{"physTex", physicsPair.member[physicsIndex].texture}},
                [&](ffglex::FFGLShader& p) { p.Set("aspYX", aspYX); });
    }
}

void FXBase::RunMotionHistory(const FrameInput& input) {
    const float sens = ParamValue(fx::params::kMotionSens, 0.5f);
    const float decayParam = std::clamp(ParamValue(fx::params::kMotionDecay, 0.9f), 0.f, 0.999f);
    // Makes the fade depend on elapsed time instead of frame count. With the parameter at 0.9, a
    // step of 1/60 gives 0.9 and a step of 1/30 gives 0.9 squared, 0.81, the same as two shorter
    // frames. The clamp above keeps the base under 1.
    const float decay = static_cast<float>(std::pow(decayParam, 60.0 * frameStep.step));
    RunPass(motionHistory.member[1 - motionHistoryIndex], motionHistoryProgram,
            {{"inputTexture", input.texture},
             {"prevTex", motionHistory.member[motionHistoryIndex].texture}},
            [&](ffglex::FFGLShader& p) {
                p.Set("maxUV", input.maxU, input.maxV);
                p.Set("fieldTexel", 1.f / fx::kFieldWidth,
                      1.f / static_cast<float>(analysisFieldHeight));
                p.Set("sens", sens);
                p.Set("decay", decay);
                p.Set("warm", motionWarm.Warm());
            });
    // The history just written becomes the one read on the next call.
    motionHistoryIndex = 1 - motionHistoryIndex;
    motionWarm.Ran();
}
