/*
 * Keeps what an effect remembers between and within frames, and hands it to the effect's main
 * program. CaptureEcho copies the input into a ring of up to four textures, RunPrePass draws the
 * pre variant into one target, and RunStatePasses feeds the state variant its own last result,
 * along with the pre target if there is one. BindForMainPass then binds what exists, so it comes
 * after them. An empty size marks a target that could not be created, and a negative time marks a
 * history that has not started.
 */
#include "framework/EffectMemory.h"

#include "framework/shaders/PassShaders.h"
#include "gpu/TextureUnits.h"
#include "sdk/ffglqs/FrameUniforms.h"

#include <algorithm>
#include <optional>

namespace fx {

namespace {
// Lets BindForMainPass pick the sampler by age rank, with entry 0 for the newest echo.
const ffglex::Sampler* const kEchoSamplers[4] = {&kEffectInputs.echoTex0, &kEffectInputs.echoTex1,
                                                 &kEffectInputs.echoTex2, &kEffectInputs.echoTex3};
struct EchoCopyInputs : ffglex::ProgramInputs {
    ffglex::Sampler inputTexture{this, "inputTexture", 0};
} const kEchoCopyInputs;
struct EchoCopyUniforms : ffglex::ProgramUniforms {
    ffglex::Vec2Uniform maxUV{this, "maxUV"};
} const kEchoCopyUniforms;
const ffglex::ProgramTable kEchoCopyTable = {&kEchoCopyInputs, &kEchoCopyUniforms};
const EffectInputs& in = kEffectInputs;
const EffectUniforms& u = kEffectUniforms;
} // namespace

bool EffectMemory::Create(const ffglex::ShaderSource& variantVertex,
                          const ffglex::ShaderSource& stateFragment,
                          const ffglex::ShaderSource& preFragment) {
    // A part the configuration leaves out counts as success, so only enabled programs can make
    // this fail.
    return (!config.stateEnabled || stateProgram.Compile(EffectProgramSources(
                                        "StatePass", variantVertex, stateFragment))) &&
           (!config.preEnabled ||
            preProgram.Compile(EffectProgramSources("PrePass", variantVertex, preFragment))) &&
           (config.echoCount <= 0 || echoCopyProgram.Compile(PassSources(
                                         "EchoCopyPass", FixedPass(kEchoCopyFS), kEchoCopyTable)));
}

void EffectMemory::Release() {
    for (ffglex::FFGLShader* program : {&echoCopyProgram, &stateProgram, &preProgram})
        program->FreeGLResources();
    for (ffglex::FFGLFBO& slot : echoRing)
        slot.Release();
    preTarget.Release();
    state.Release();
    // Back to the starting values, so the next frame rebuilds the targets, refills the ring and
    // clears the state. The capture times can stay, because a refill overwrites those of the slots
    // in use.
    echoHead = 0;
    echoSize = {};
    preSize = {};
    stateSize = {};
    lastEchoCapture = -1.0;
    previousStateTime = -1.0;
}

void EffectMemory::CaptureEcho(const FramePlan& plan, const FrameValues& frame,
                               const FrameInput& input) {
    const std::optional<float> delay = plan.values.Value("Delay");
    // The floor of 0.02 limits a `Delay` of 0 to at most 50 captures a second.
    const double interval = delay ? std::max(0.02, static_cast<double>(*delay))
                                  : static_cast<double>(config.echoInterval);
    const int count = std::clamp(config.echoCount, 0, 4);
    Size size = ScaledMemorySize(frame.host.width, frame.host.height, config.echoScale);
    bool refill = false;
    // With a count of 0 slot 0 never exists, so each call ends up as a refill and the modulo by
    // count below is not reached.
    if (size != echoSize || !echoRing[0].Exists()) {
        for (ffglex::FFGLFBO& slot : echoRing)
            slot.Release();
        echoSize = size;
        for (int i = 0; i < count; ++i) {
            if (!echoRing[i].Create(size.width, size.height, GL_RGBA8)) {
                // The empty size stops the capture below and differs from the wanted size, so the
                // next call tries again.
                echoSize = {};
                break;
            }
        }
        refill = true;
    }

    const double now = frame.hostTime;
    double elapsed = 1e9;
    if (lastEchoCapture < 0.0) {
        refill = true;
    } else {
        elapsed = now - lastEchoCapture;
        refill = refill || elapsed < 0.0 || elapsed > 1.5;
    }
    if (echoSize.width <= 0 || !(refill || elapsed >= interval))
        return;
    // Copies the current input into one slot and stamps it with the host time, from which
    // BindForMainPass derives the echo's age.
    auto capture = [&](int slot) {
        DrawPass(
            frame.quad, echoRing[slot], echoCopyProgram,
            {{kEchoCopyInputs.inputTexture, input.texture, input.sampler}},
            [&](ffglex::FFGLShader& p) { p.Set(kEchoCopyUniforms.maxUV, input.maxU, input.maxV); });
        echoCaptureTime[slot] = now;
    };
    // A refill puts the current frame into every slot, so the main pass never samples an unwritten
    // or outdated one.
    if (refill) {
        for (int slot = 0; slot < count; ++slot)
            capture(slot);
        echoHead = 0;
    } else {
        // The head is the oldest slot, so it is the one overwritten. With four slots and the head
        // at 3, slot 3 is captured and the head wraps to 0.
        capture(echoHead);
        echoHead = (echoHead + 1) % count;
    }
    lastEchoCapture = now;
}

void EffectMemory::BindVariantInputs(ffglex::FFGLShader& program, const FramePlan& plan,
                                     const FrameValues& frame, const FrameInput& input,
                                     const AnalysisFields& fields, const Size& resolution,
                                     float beatClock) {
    // The resolution differs by caller: the pre-pass sends the internal size, the state passes the
    // host size. The pre texture is not bound here because the pre-pass is drawing into it.
    ffglqs::SendStandardUniforms(program, plan.standard, static_cast<float>(resolution.width),
                                 static_cast<float>(resolution.height));
    ffglqs::SendParamUniforms(program, plan.values);
    program.Set(u.beatClock, beatClock);
    BindInput(program, in.inputTexture, input.texture, input.sampler);
    program.Set(u.maxUV, input.maxU, input.maxV);
    BindInput(program, in.maskField, fields.mask.texture);
    program.Set(u.fieldTexel, frame.FieldTexelX(), frame.FieldTexelY());
    if (fields.motion)
        BindInput(program, in.motionField, fields.motion->texture);
    BindInput(program, in.physField, fields.physics.texture);
    BindInput(program, in.displacementField, fields.displacement.texture);
}

void EffectMemory::RunPrePass(const FramePlan& plan, const FrameValues& frame,
                              const FrameInput& input, const AnalysisFields& fields,
                              float beatClock) {
    const Size& internal = plan.internal;
    const int internalHeightBeforeFloor =
        RoundHalfAway(frame.host.height * static_cast<double>(plan.scale));
    Size size = PreSize(internal, internalHeightBeforeFloor, config.preScale, config.prePixelBudget,
                        config.preFixedWidth, config.preFixedHeight);
    // Reallocates only when the size changes or the target is missing. A failed creation leaves an
    // empty size, which skips the pass and makes the next frame retry.
    if (size != preSize || !preTarget.Exists()) {
        GLenum format = config.preFixedWidth > 0 ? GL_RGBA32F : GL_RGBA16F;
        preSize = preTarget.Create(size.width, size.height, format) ? size : Size{};
    }
    if (preSize.width <= 0)
        return;
    DrawPass(frame.quad, preTarget, preProgram, {}, [&](ffglex::FFGLShader& p) {
        BindVariantInputs(p, plan, frame, input, fields, internal, beatClock);
        p.Set(u.preTexel, 1.f / static_cast<float>(preSize.width),
              1.f / static_cast<float>(preSize.height));
    });
}

void EffectMemory::RunStatePasses(const FramePlan& plan, const FrameValues& frame,
                                  const FrameInput& input, const AnalysisFields& fields,
                                  float beatClock) {
    Size size = ScaledMemorySize(frame.host.width, frame.host.height, config.stateScale);
    bool created = false;
    if (size != stateSize || !state.member[0].Exists()) {
        state.Release();
        created = state.Create(size.width, size.height, GL_RGBA16F);
        stateSize = created ? size : Size{};
        if (!created)
            state.Release();
    }

    const double now = frame.hostTime;
    const double sincePrevious = now - previousStateTime;
    // Old state is dropped when the targets are new, on the first run, when time goes backwards,
    // or after a gap of more than a second. The step then has no usable previous time and falls
    // back to 1/60.
    if (created || previousStateTime < 0.0 || sincePrevious < 0.0 || sincePrevious > 1.0) {
        stateDt = 1.f / 60.f;
        if (state.Exists())
            state.Clear();
    } else {
        // Bounds the step whatever the frame rate: a gap of 0.5 s becomes 1/15 and a repeated time
        // stamp becomes 1/240.
        stateDt = static_cast<float>(std::clamp(sincePrevious, 1.0 / 240.0, 1.0 / 15.0));
    }
    previousStateTime = now;

    if (stateSize.width <= 0)
        return;
    // Each iteration reads the current member and writes the other, and the swap makes that result
    // the next one's input. The final result is therefore always in Current, whether the count is
    // odd or even.
    for (int i = 0; i < config.stateIterations; ++i) {
        DrawPass(frame.quad, state.Next(), stateProgram, {{in.stateTex, state.Current().texture}},
                 [&](ffglex::FFGLShader& p) {
                     BindVariantInputs(p, plan, frame, input, fields,
                                       Size{frame.host.width, frame.host.height}, beatClock);
                     p.Set(u.stateIter, i);
                     p.Set(u.stateTexel, 1.f / static_cast<float>(stateSize.width),
                           1.f / static_cast<float>(stateSize.height));
                     p.Set(u.stateDt, stateDt);
                     if (config.preEnabled && preTarget.Exists()) {
                         BindInput(p, in.preTex, preTarget.texture);
                         p.Set(u.preTexel, 1.f / static_cast<float>(preSize.width),
                               1.f / static_cast<float>(preSize.height));
                     }
                 });
        state.Swap();
    }
}

void EffectMemory::BindForMainPass(ffglex::FFGLShader& program, double hostTime) const {
    const int echoCount = std::clamp(config.echoCount, 0, 4);
    if (echoCount > 0 && echoSize.width > 0) {
        float ages[4];
        for (int k = 0; k < 4; ++k) {
            // Counts back from the newest slot, just behind the head; adding echoCount keeps C++'s
            // negative remainder in range. With four slots and the head at 1, k runs through slots
            // 0, 3, 2, 1. With two slots and the head at 0 it gives 1, 0, 0, 0, so spare samplers
            // repeat the oldest echo.
            int slot =
                ((echoHead - 1 - std::min(k, echoCount - 1)) % echoCount + echoCount) % echoCount;
            BindInput(program, *kEchoSamplers[k], echoRing[slot].texture);
            double age = hostTime - echoCaptureTime[slot];
            // A host clock that has moved back gives age 0 rather than a negative one.
            ages[k] = age > 0.0 ? static_cast<float>(age) : 0.f;
        }
        program.Set(u.echoAge, ages[0], ages[1], ages[2], ages[3]);
        program.Set(u.echoCount, echoCount);
    }
    if (config.stateEnabled && stateSize.width > 0) {
        BindInput(program, in.stateTex, state.Current().texture);
        program.Set(u.stateTexel, 1.f / static_cast<float>(stateSize.width),
                    1.f / static_cast<float>(stateSize.height));
        program.Set(u.stateDt, stateDt);
    }
    // The texel is that of the pre target, whose size can differ from the size being drawn.
    if (config.preEnabled && preSize.width > 0) {
        BindInput(program, in.preTex, preTarget.texture);
        program.Set(u.preTexel, 1.f / static_cast<float>(preSize.width),
                    1.f / static_cast<float>(preSize.height));
    }
}

} // namespace fx
