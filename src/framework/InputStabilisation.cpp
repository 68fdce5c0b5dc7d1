/*
 * Blends each input frame with the previous stabilised one and hands the result on as the frame's
 * input. Run ages the kept targets, decides whether there is work, finds or makes targets for the
 * size, draws into the history member that is not current, swaps, and then lets the reveal trail
 * read the changes of that same draw. Two warm-up counters, for history and trail, restart after a
 * pause or a change of size. When a target cannot be made the frame goes on with less: the host's
 * input, or no trail.
 */
#include "framework/InputStabilisation.h"

#include "framework/shaders/PassShaders.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace fx {

namespace {
struct StabiliseInputs : ffglex::ProgramInputs {
    ffglex::Sampler inputTexture{this, "inputTexture", 0};
    ffglex::Sampler prevTex{this, "prevTex", 1};
} const kStabiliseInputs;
struct StabiliseUniforms : ffglex::ProgramUniforms {
    ffglex::FloatUniform newShare{this, "newShare"};
    ffglex::FloatUniform warm{this, "warm"};
    ffglex::FloatUniform changeThreshold{this, "changeThreshold"};
    // The texel-fetch variant reads the picture without it.
    ffglex::Vec2Uniform maxUV{this, "maxUV", true};
} const kStabiliseUniforms;
const ffglex::ProgramTable kStabiliseTable = {&kStabiliseInputs, &kStabiliseUniforms};

struct TrailInputs : ffglex::ProgramInputs {
    ffglex::Sampler changedTex{this, "changedTex", 0};
    ffglex::Sampler histTex{this, "histTex", 1};
} const kTrailInputs;
struct TrailUniforms : ffglex::ProgramUniforms {
    ffglex::FloatUniform decay{this, "decay"};
    ffglex::FloatUniform warm{this, "warm"};
} const kTrailUniforms;
const ffglex::ProgramTable kTrailTable = {&kTrailInputs, &kTrailUniforms};
} // namespace

InputStabilisation::InputStabilisation() {
    historyWarm.Restart();
    trailWarm.Restart();
}

bool InputStabilisation::Create() {
    trailProgram.Request(PassSources("RevealTrailPass", FixedPass(kRevealTrailFS), kTrailTable));
    // Both stabilisers come from one source, the second with a define in front, so they share a
    // table and Run can swap them per draw. The trail program has no part in the result.
    return stabiliseProgram.Compile(
               PassSources("InputStabilisePass", FixedPass(kInputStabiliseFS), kStabiliseTable)) &&
           stabiliseTexelsProgram.Compile(PassSources(
               "InputStabilisePass texels",
               FixedPass(std::string(kInputTexelsDefine) + kInputStabiliseFS), kStabiliseTable));
}

// The two framebuffers attach the pooled texture, so they go before it is handed back.
void StabilisationTargets::ReleaseChanged() {
    changedTargets[0].Release();
    changedTargets[1].Release();
    pool::Release(changed);
}

void StabilisationTargets::Release() {
    history.Release();
    ReleaseChanged();
    trail.Release();
    size = {};
}

void InputStabilisation::Release() {
    stabiliseProgram.FreeGLResources();
    stabiliseTexelsProgram.FreeGLResources();
    trailProgram.Release();
    targets.Release();
    for (StabilisationTargets& old : kept)
        old.Release();
    kept.clear();
    // With both flags down, the next Run that has work restarts the warm-ups.
    active = false;
    revealActive = false;
}

FrameInput InputStabilisation::Run(const FramePlan& plan, const FrameValues& frame,
                                   const FrameInput& hostInput, const Size& picture,
                                   bool texelsInPlace) {
    // Comes before the early return so that kept targets also age and are given back while
    // stabilisation is off.
    AgeKept();
    const FrameParams& params = plan.params;
    const bool person = params.scope >= 0.5f;
    const bool smoothEdges = params.edgeSmooth > 0.001f;
    if (!(person && smoothEdges) && !plan.reveal) {
        active = false;
        revealActive = false;
        return hostInput;
    }
    if (!active) {
        historyWarm.Restart();
        trailWarm.Restart();
    }
    // When the reveal is switched on while stabilisation is already running, the history is still
    // current and only the trail starts over.
    if (plan.reveal && !revealActive)
        trailWarm.Restart();
    active = true;
    revealActive = plan.reveal;

    Size wanted = StabilisationSize(picture.width, picture.height, plan.scale, plan.internal);
    // The second test catches a pair that could not be created: its size already matches, yet
    // creation is tried again on the next frame.
    if (wanted != targets.size || !targets.history.member[0].Exists()) {
        const bool created = ChangeSize(wanted);
        historyWarm.Restart();
        trailWarm.Restart();
        if (!created)
            return hostInput;
        // The reveal trail compares with the member not yet written, and the stabiliser takes
        // colour from it where the picture is transparent: neither may see what the GL left in
        // new memory, nor what kept targets held from an earlier use. A kept trail starts as
        // empty as a new one.
        targets.history.Clear();
        if (targets.trail.member[0].Exists())
            targets.trail.Clear();
    }
    PingPong& history = targets.history;

    // The same blend as the field stabilisation, without its cut-off at 0.001; a negative
    // value from the host counts as 0 rather than making the power undefined.
    const double base = 0.9 * std::max(0.f, params.edgeSmooth);
    // The exponent makes the blend independent of the frame rate. Edge_Smooth 0.8 gives a base of
    // 0.72: a step of 1/60 s yields 0.28, and 1/30 s yields 1 - 0.72 squared, about 0.48. With
    // Edge_Smooth 0 and a step above 0 the share is 1.
    const float newShare = static_cast<float>(1.0 - std::pow(base, 60.0 * frame.fieldStep));
    // The trail's changed pixels come with the stabilised frame, when the trail can run.
    const bool withChanges = plan.reveal && trailProgram.Ready() && CreateChanged();
    // Fetching by texel needs one picture texel for each target pixel, so any scaling goes to the
    // sampling variant.
    const bool inputTexels = texelsInPlace && picture == targets.size;
    // With current at 0, changedTargets[1] is drawn: it writes history member 1 and the change
    // texture together. Reading and writing stay on different members, as GL requires.
    DrawPass(frame.quad,
             withChanges ? PassTarget(targets.changedTargets[1 - history.current]) : history.Next(),
             inputTexels ? stabiliseTexelsProgram : stabiliseProgram,
             {{kStabiliseInputs.inputTexture, hostInput.texture, hostInput.sampler},
              {kStabiliseInputs.prevTex, history.Current().texture}},
             [&](ffglex::FFGLShader& p) {
                 const StabiliseUniforms& u = kStabiliseUniforms;
                 p.Set(u.maxUV, hostInput.maxU, hostInput.maxV);
                 p.Set(u.newShare, newShare);
                 p.Set(u.warm, historyWarm.Warm());
                 // More sensitivity lowers the threshold: Motion_Sens 0 gives 0.14, 0.5 gives
                 // 0.085 and 1 gives 0.03.
                 p.Set(u.changeThreshold, 0.14f - 0.11f * params.motionSens);
             });
    // Swapping here makes Current the frame just drawn, which the return below hands out. The
    // counter moves only after its value went to the draw.
    history.Swap();
    historyWarm.Ran();

    if (withChanges)
        RunRevealTrail(plan, frame);
    return {history.Current().texture, 1.f, 1.f};
}

bool InputStabilisation::ChangeSize(const Size& wanted) {
    // Pair indices are kept through a re-creation.
    const int index = targets.history.current;
    // Moved out and then replaced by an empty set, so that no GL object has two owners while the
    // kept list is searched.
    StabilisationTargets left = std::move(targets);
    targets = StabilisationTargets{};
    const auto found = std::find_if(
        kept.begin(), kept.end(), [&](const StabilisationTargets& t) { return t.size == wanted; });
    if (found != kept.end()) {
        targets = std::move(*found);
        kept.erase(found);
    }
    if (left.history.member[0].Exists()) {
        left.unusedFrames = 0;
        kept.push_back(std::move(left));
        // Sets are added at the back, so the front is the one left longest ago; a fifth set pushes
        // it out.
        if (kept.size() > static_cast<std::size_t>(kKeptSizes)) {
            kept.front().Release();
            kept.erase(kept.begin());
        }
    } else {
        left.Release();
    }
    // Member 0 stands for the whole pair in each existence test, so it is released when either
    // creation fails.
    if (!targets.history.member[0].Exists() &&
        !(targets.history.member[0].Create(wanted.width, wanted.height, GL_RGBA8) &&
          targets.history.member[1].Create(wanted.width, wanted.height, GL_RGBA8)))
        targets.history.member[0].Release();
    targets.size = wanted;
    targets.history.current = index;
    return targets.history.member[0].Exists();
}

void InputStabilisation::AgeKept() {
    for (auto it = kept.begin(); it != kept.end();) {
        // A set left with a count of 0 survives sixteen calls and is released on the seventeenth.
        // erase already returns the next element, so the loop header does not advance.
        if (++it->unusedFrames <= kKeptFrames) {
            ++it;
            continue;
        }
        it->Release();
        it = kept.erase(it);
    }
}

bool InputStabilisation::CreateChanged() {
    StabilisationTargets& t = targets;
    if (t.changedTargets[0].fbo && t.changedTargets[1].fbo)
        return true;
    // One texture serves both framebuffers, each paired with its own history member. If a step
    // fails, all of it is released and Run draws the plain history without a trail.
    if (pool::Acquire(t.changed, t.size.width, t.size.height, PoolSlot::StabilisationChanges) &&
        t.changedTargets[0].Create(t.history.member[0], t.changed.Get()) &&
        t.changedTargets[1].Create(t.history.member[1], t.changed.Get()))
        return true;
    t.ReleaseChanged();
    return false;
}

void InputStabilisation::RunRevealTrail(const FramePlan& plan, const FrameValues& frame) {
    PingPong& trail = targets.trail;
    if (!trail.member[0].Exists()) {
        trailWarm.Restart();
        if (!trail.Create(targets.size.width, targets.size.height, GL_RGBA8)) {
            trail.Release();
            return;
        }
        // The trail decays what it holds even while warming up.
        trail.Clear();
    }
    // The cap of 0.999 keeps the trail fading. As with the blend, the power follows elapsed time:
    // 0.9 stays 0.9 over 1/60 s and becomes 0.81 over 1/30 s.
    const float decayParam = std::clamp(plan.params.motionDecay, 0.f, 0.999f);
    const float decay = static_cast<float>(std::pow(decayParam, 60.0 * frame.fieldStep));
    // Both counters must be done: differences against a history that is still filling are not
    // motion. Run has already counted this frame's stabilisation.
    const bool warm = trailWarm.Done() && historyWarm.Done();
    DrawPass(frame.quad, trail.Next(), trailProgram.Program(),
             {{kTrailInputs.changedTex, targets.changed.Get().texture},
              {kTrailInputs.histTex, trail.Current().texture}},
             [&](ffglex::FFGLShader& p) {
                 p.Set(kTrailUniforms.decay, decay);
                 p.Set(kTrailUniforms.warm, warm ? 1.f : 0.f);
             });
    // After the swap RevealField returns the trail drawn in this frame.
    trail.Swap();
    trailWarm.Ran();
}

} // namespace fx
