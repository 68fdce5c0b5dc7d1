// Input stabilisation, the first pass of a frame, and the reveal trail that compares
// consecutive stabilised frames.
#include "framework/FXBase.h"

#include "framework/FrameworkParams.h"
#include "framework/shaders/PassShaders.h"

#include <algorithm>
#include <cmath>

// Blends the host's input with the previous result and returns the texture later passes should
// read. The host's input comes back unchanged when neither smoothing nor the reveal needs the
// pass, or when its targets can't be created.
FXBase::FrameInput FXBase::RunStabilisation(const FrameInput& hostInput,
                                            const FFGLTextureStruct& texture, float scale,
                                            const fx::Size& internal, float edgeSmooth,
                                            bool revealRequested) {
    // An effect without a Scope parameter is treated as person scope.
    const bool person =
        !FindParam(fx::params::kScope) || ParamValue(fx::params::kScope, 1.f) >= 0.5f;
    const bool smoothEdges = edgeSmooth > 0.001f;
    bool trailWanted = false;
    if ((person && smoothEdges) || revealRequested) {
        // After a pause the stored frames are old, so both histories start again.
        if (!stabilisationActive) {
            inputWarm.Restart();
            trailWarm.Restart();
        }
        trailWanted = revealRequested;
    } else {
        stabilisationActive = false;
        revealActive = false;
        return hostInput;
    }
    // The trail can be switched on while stabilisation is already running; then only its own
    // history starts again.
    if (trailWanted && !revealActive)
        trailWarm.Restart();
    stabilisationActive = true;
    revealActive = trailWanted;

    fx::Size size =
        fx::StabilisationSize(static_cast<int>(texture.HardwareWidth),
                              static_cast<int>(texture.HardwareHeight), scale, internal);
    if (size != stabilisationSize || !inputHistory.member[0].Exists()) {
        inputHistory.Release();
        bool created = inputHistory.member[0].Create(size.width, size.height, GL_RGBA8) &&
                       inputHistory.member[1].Create(size.width, size.height, GL_RGBA8);
        // The trail must match the size of the frames it compares, so it goes too; RunRevealTrail
        // creates it again when needed.
        trailPair.Release();
        stabilisationSize = size;
        inputWarm.Restart();
        trailWarm.Restart();
        if (!created) {
            // Releasing member 0 makes the Exists test above fail next time, so creation is tried
            // again.
            inputHistory.member[0].Release();
            return hostInput;
        }
    }

    // The same blend as the field stabilisation, without its cut-off at 0.001; a negative
    // value from the host counts as 0 rather than making the power undefined.
    const double base = 0.9 * std::max(0.f, edgeSmooth);
    // The exponent ties the blend to time rather than frame count. With edgeSmooth 1, amin is 0.1
    // at 60 frames a second and 0.19 at 30; with edgeSmooth 0 it is 1.
    const float amin = static_cast<float>(1.0 - std::pow(base, 60.0 * frameStep.step));
    RunPass(inputHistory.member[1 - inputHistoryIndex], inputStabiliseProgram,
            {{"inputTexture", hostInput.texture},
             {"prevTex", inputHistory.member[inputHistoryIndex].texture}},
            [&](ffglex::FFGLShader& p) {
                p.Set("amin", amin);
                p.Set("warm", inputWarm.Warm());
            });
    // From here inputHistoryIndex names the new frame and the other member the previous one, which
    // is the order RunRevealTrail relies on.
    inputHistoryIndex = 1 - inputHistoryIndex;
    inputWarm.Ran();

    if (trailWanted)
        RunRevealTrail();
    return {inputHistory.member[inputHistoryIndex].texture, hostInput.maxU, hostInput.maxV};
}

void FXBase::RunRevealTrail() {
    // The program is compiled on first use, and a failure is remembered so that it isn't compiled
    // again every frame.
    if (!trailProgram.IsReady() && !trailProgramFailed)
        trailProgramFailed = !trailProgram.Compile(fx::kPassThroughVertex, fx::kRevealTrailFS);
    if (!trailProgram.IsReady())
        return;
    if (!trailPair.member[0].Exists()) {
        trailWarm.Restart();
        if (!trailPair.Create(stabilisationSize.width, stabilisationSize.height, GL_RGBA8)) {
            trailPair.Release();
            return;
        }
    }
    const float sens = ParamValue(fx::params::kMotionSens, 0.6f);
    const float decayParam = std::clamp(ParamValue(fx::params::kMotionDecay, 0.92f), 0.f, 0.999f);
    // Decay is given per 1/60 second: 0.92 stays 0.92 at 60 frames a second and becomes about
    // 0.846 at 30. The clamp below 1 keeps the trail fading.
    const float decay = static_cast<float>(std::pow(decayParam, 60.0 * frameStep.step));
    // Both counts must have run out, because the comparison needs valid input frames as well as a
    // valid trail.
    const bool warm = trailWarm.count == 0 && inputWarm.count == 0;
    RunPass(trailPair.member[1 - trailIndex], trailProgram,
            {{"curTex", inputHistory.member[inputHistoryIndex].texture},
             {"prevTex", inputHistory.member[1 - inputHistoryIndex].texture},
             {"histTex", trailPair.member[trailIndex].texture}},
            [&](ffglex::FFGLShader& p) {
                p.Set("texel", 1.f / static_cast<float>(stabilisationSize.width),
                      1.f / static_cast<float>(stabilisationSize.height));
                // Higher sensitivity lowers the threshold: 0.14 at 0, 0.074 at 0.6 and 0.03 at 1.
                p.Set("thr", 0.14f - 0.11f * sens);
                p.Set("decay", decay);
                p.Set("warm", warm ? 1.f : 0.f);
            });
    trailIndex = 1 - trailIndex;
    trailWarm.Ran();
}
