#pragma once
// Input stabilisation with the reveal trail: smooths a keyed input's flickering alpha at the
// stabilisation size and, when the motion reveal is asked for, keeps a fading trail of where
// consecutive stabilised frames differ.
#include "framework/FramePlan.h"
#include "gpu/FramePass.h"
#include "gpu/PingPong.h"
#include "gpu/SharedTargetPool.h"
#include "gpu/WarmUp.h"
#include "sdk/ffglex/OptionalProgram.h"

#include <vector>

namespace fx {

// Everything one stabilisation size needs.
struct StabilisationTargets {
    Size size;
    PingPong history;
    // Which pixels the last stabilisation changed, for the trail; drawn with history member i
    // through changedTargets[i]. The trail reads it in the same frame only: pooled.
    PoolHandle changed;
    DualTarget changedTargets[2];
    PingPong trail;
    int unusedFrames = 0; // while kept for a size not in use

    void ReleaseChanged();
    void Release();
};

class InputStabilisation {
public:
    // A host may hand one instance inputs of alternating sizes (a preview and an output of one
    // clip): the targets of the sizes last left are kept, so that going back to one allocates
    // nothing. At most kKeptSizes are kept beside the size in use, each for at most kKeptFrames
    // frames without use: the memory beyond one size's targets is bounded by kKeptSizes times
    // 17 bytes per pixel (four RGBA8 targets and an R8 one) of the sizes kept, and is given
    // back kKeptFrames frames after the sizes settle.
    static constexpr int kKeptSizes = 4;
    static constexpr int kKeptFrames = 16;

    InputStabilisation();

    // GL initialisation: builds the stabiliser programs and requests the trail program, which the
    // first frame that asks for the reveal waits for. Without the trail program (not tried again
    // until Release) the reveal trail does not run.
    bool Create();
    // Programs and targets; the warm-up counters stay.
    void Release();

    // Returns the frame's current input: the stabilised frame when stabilisation ran, else the
    // host's. The stabilised frame holds the host's picture alone, whatever the size of the
    // texture it came in. picture is the host's picture size; texelsInPlace says the host's
    // texture holds all of it at texel positions (the picture fits in the allocation). It runs
    // while Scope is "Person" with Edge_Smooth, or for the plan's motion reveal.
    FrameInput Run(const FramePlan& plan, const FrameValues& frame, const FrameInput& hostInput,
                   const Size& picture, bool texelsInPlace);

    // The reveal trail's current member; absent until the trail has been created.
    const ffglex::FFGLFBO& RevealField() const { return targets.trail.Current(); }

private:
    // Makes `targets` those of the size: kept ones, else new ones; false when the history pair
    // cannot be created. The targets left go to the kept ones.
    bool ChangeSize(const Size& wanted);
    // One more frame for the kept targets; those unused for too long are released.
    void AgeKept();
    // The changed-pixel target at the stabilisation size, with a framebuffer per history member;
    // false (and nothing kept) when it cannot be made.
    bool CreateChanged();
    void RunRevealTrail(const FramePlan& plan, const FrameValues& frame);

    ffglex::FFGLShader stabiliseProgram;
    // The stabiliser for a picture of the stabilisation size: it fetches texels.
    ffglex::FFGLShader stabiliseTexelsProgram;
    ffglex::OptionalProgram trailProgram{
        "Fallback: [RevealTrailPass] the motion reveal runs without its trail"};
    StabilisationTargets targets;
    std::vector<StabilisationTargets> kept; // the sizes last left, the oldest first
    WarmUp historyWarm;
    WarmUp trailWarm;
    bool active = false;
    bool revealActive = false;
};

} // namespace fx
