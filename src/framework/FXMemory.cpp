// Effect memory for effects that ask for it: echo history, the pre-pass and the state passes.
#include "framework/FXBase.h"

#include "framework/TextureUnits.h"

#include "sdk/ffglex/FFGLScopedBindings.h"

#include <algorithm>

// Keeps up to four past inputs in a ring. A capture is taken when the interval has passed, and all
// slots are refilled when the history can't be continued.
void FXBase::RunEchoCapture(const FrameInput& input, const GLint hostViewport[4]) {
    const int count = std::clamp(config.echoCount, 0, 4);
    fx::Size size = fx::ScaledMemorySize(hostViewport[2], hostViewport[3], config.echoScale);
    bool refill = false;
    if (size != echoSize || !echoRing[0].Exists()) {
        for (ffglex::FFGLFBO& slot : echoRing)
            slot.Release();
        echoSize = size;
        for (int i = 0; i < count; ++i) {
            // A failed slot empties echoSize, which stops this capture at the guard below and
            // makes the next call try the allocation again.
            if (!echoRing[i].Create(size.width, size.height, GL_RGBA8)) {
                echoSize = {};
                break;
            }
        }
        refill = true;
    }

    const double now = hostTime;
    double elapsed = 1e9;
    // A negative lastEchoCapture means nothing has been captured yet.
    if (lastEchoCapture < 0.0) {
        refill = true;
    } else {
        elapsed = now - lastEchoCapture;
        // A clock that ran backwards, or a gap above 1.5 seconds, breaks the history: old pictures
        // would otherwise reappear as echoes.
        refill = refill || elapsed < 0.0 || elapsed > 1.5;
    }
    double interval = config.echoInterval;
    // A Delay parameter replaces the configured interval and is held to at least 0.02 seconds, so
    // a Delay of 0 still leaves time between captures.
    if (FindParam("Delay"))
        interval = std::max(0.02, static_cast<double>(ParamValue("Delay", 0.f)));

    if (echoSize.width <= 0 || !(refill || elapsed >= interval))
        return;
    auto capture = [&](int slot) {
        RunPass(echoRing[slot], echoCopyProgram, {{"inputTexture", input.texture}},
                [&](ffglex::FFGLShader& p) { p.Set("maxUV", input.maxU, input.maxV); });
        echoCaptureTime[slot] = now;
    };
    // Every slot gets the current picture, so no echo shows unwritten or outdated contents.
    if (refill) {
        for (int slot = 0; slot < count; ++slot)
            capture(slot);
        echoHead = 0;
    } else {
        capture(echoHead);
        // echoHead names the slot to write next, which is the oldest one. With three slots it goes
        // 0, 1, 2, 0.
        echoHead = (echoHead + 1) % count;
    }
    // The interval counts from the actual capture, not from when it was due: with frames 0.05
    // seconds apart, an interval of 0.12 captures every 0.15.
    lastEchoCapture = now;
    glViewport(hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]);
}

// Sends what the pre and state programs have in common. The caller must have the program in use
// already, and must call UnbindAll on the same units after its draw.
void FXBase::BindVariantInputs(ffglex::FFGLShader& program, const FrameInput& input,
                               fx::UnitBindings& units) {
    SendDefaultUniforms(program);
    SendParams(program);
    units.Bind("inputTexture", fx::kInputUnit, input.texture);
    program.Set("maxUV", input.maxU, input.maxV);
    units.Bind("maskField", fx::kMaskFieldUnit, fieldHistory.member[fieldHistoryIndex].texture);
    program.Set("fieldTexel", 1.f / fx::kFieldWidth, 1.f / static_cast<float>(analysisFieldHeight));
    // Before this frame's bar advance, which the main pass makes.
    program.Set("beatClock", bars.BeatClock(barPhase));
    if (motionGroupDeclared)
        units.Bind("motionField", fx::kMotionFieldUnit,
                   motionHistory.member[motionHistoryIndex].texture);
    units.Bind("physField", fx::kPhysFieldUnit, physicsPair.member[physicsIndex].texture);
}

// Draws the pre program into a target of its own, re-created when the wanted size changes. If
// creation fails, preSize stays empty, the pass is skipped and the next call tries again.
void FXBase::RunPrePass(const FrameInput& input, const fx::Size& internal, int internalHeightRaw) {
    fx::Size size = fx::PreSize(internal, internalHeightRaw, config.preScale, config.prePixelBudget,
                                config.preFixedWidth, config.preFixedHeight);
    if (size != preSize || !preTarget.Exists()) {
        // A fixed-size target stores 32-bit floats; one sized from the render scale stores 16-bit.
        GLenum format = config.preFixedWidth > 0 ? GL_RGBA32F : GL_RGBA16F;
        preSize = preTarget.Create(size.width, size.height, format) ? size : fx::Size{};
    }
    if (preSize.width <= 0)
        return;
    ffglex::ScopedFBOBinding bindTarget(preTarget.fbo);
    glViewport(0, 0, preSize.width, preSize.height);
    preProgram.Use();
    fx::UnitBindings units(preProgram);
    BindVariantInputs(preProgram, input, units);
    // resolution is the internal render size, while preTexel below describes the pre target
    // itself; the two differ when preScale is not 1.
    preProgram.Set("resolution", static_cast<float>(internal.width),
                   static_cast<float>(internal.height));
    preProgram.Set("preTexel", 1.f / static_cast<float>(preSize.width),
                   1.f / static_cast<float>(preSize.height));
    quad.Draw();
    units.UnbindAll();
    glUseProgram(0);
}

// Steps the effect's persistent state by drawing between two textures: each iteration reads member
// stateIndex and writes the other, since a texture can't be sampled while it is being drawn into.
void FXBase::RunStatePasses(const FrameInput& input, const GLint hostViewport[4]) {
    fx::Size size = fx::ScaledMemorySize(hostViewport[2], hostViewport[3], config.stateScale);
    bool created = false;
    if (size != stateSize || !statePair.member[0].Exists()) {
        statePair.Release();
        created = statePair.Create(size.width, size.height, GL_RGBA16F);
        stateSize = created ? size : fx::Size{};
        if (!created)
            statePair.Release();
    }

    const double now = hostTime;
    const double d = now - previousStateTime;
    // New targets, a first run, a clock that ran backwards or a gap above one second restart the
    // state from cleared textures with a nominal step.
    if (created || previousStateTime < 0.0 || d < 0.0 || d > 1.0) {
        stateDt = 1.f / 60.f;
        if (statePair.Exists())
            statePair.Clear();
    } else {
        // The step is kept between 1/240 and 1/15 second: a gap of 0.5 becomes 1/15, so one slow
        // frame can't make the state jump.
        stateDt = static_cast<float>(std::clamp(d, 1.0 / 240.0, 1.0 / 15.0));
    }
    previousStateTime = now;

    if (stateSize.width <= 0)
        return;
    // Each iteration uses the full stateDt, so two iterations advance the state by twice that
    // time.
    for (int i = 0; i < config.stateIterations; ++i) {
        ffglex::ScopedFBOBinding bindTarget(statePair.member[1 - stateIndex].fbo);
        glViewport(0, 0, stateSize.width, stateSize.height);
        stateProgram.Use();
        fx::UnitBindings units(stateProgram);
        BindVariantInputs(stateProgram, input, units);
        stateProgram.Set("stateIter", i);
        stateProgram.Set("resolution", static_cast<float>(hostViewport[2]),
                         static_cast<float>(hostViewport[3]));
        units.Bind("stateTex", fx::kStateUnit, statePair.member[stateIndex].texture);
        stateProgram.Set("stateTexel", 1.f / static_cast<float>(stateSize.width),
                         1.f / static_cast<float>(stateSize.height));
        stateProgram.Set("stateDt", stateDt);
        // preTex holds this frame's picture only if the pre pass ran earlier in the frame.
        if (config.preEnabled && preTarget.Exists()) {
            units.Bind("preTex", fx::kPreUnit, preTarget.texture);
            stateProgram.Set("preTexel", 1.f / static_cast<float>(preSize.width),
                             1.f / static_cast<float>(preSize.height));
        }
        quad.Draw();
        units.UnbindAll();
        glUseProgram(0);
        // The flip makes the texture just written the input of the next iteration, and of the next
        // frame.
        stateIndex = 1 - stateIndex;
    }
}
