#pragma once
// The debris stage: its three programs, the capture target it shares through the pool, the
// four state pairs and the atlas pair, and the per-frame sequence that simulates the pieces
// and makes the frame's final draw.
#include "debris/DebrisAtlasPass.h"
#include "debris/DebrisRenderPass.h"
#include "debris/DebrisSimulationPass.h"
#include "gpu/DualTarget.h"
#include "gpu/FrameGLState.h"
#include "gpu/FramePass.h"
#include "gpu/PingPong.h"
#include "gpu/SharedTargetPool.h"

#include <cstdint>

namespace fx::debris {

constexpr int kAtlasWidth = 384;
constexpr int kAtlasHeight = 256;

// What one debris frame reads besides the frame's shared values.
struct DebrisFrame {
    int row = 0;         // the material row, from SelectDebrisRow
    float amount = 0.f;  // Debris
    float collide = 1.f; // Collide
    float ground = 0.f;  // Ground
    float inertia = 1.f; // Inertia
    GLuint maskField = 0;
    GLuint physField = 0;
    GLuint motionField = 0; // read only with useMotion
    bool useMotion = false;
};

class DebrisStage {
public:
    // GL initialisation: requests the programs, every shape's walk included, built after the
    // frames that follow or by the first frame with debris, which waits for them. False: no
    // debris until the next GL initialisation.
    bool Create();

    // Called in every frame in which debris would be on, with the internal render size: takes
    // the capture target of this size from the pool and creates the state and atlas targets,
    // all ten cleared together. False: no debris in this frame (tried again on the next, except
    // without programs).
    bool Setup(int width, int height);

    // The target the main pass draws into while debris runs; valid after a successful Setup.
    const ffglex::FFGLFBO* CaptureTarget() const { return capture.Target(); }

    // After the main pass drew into the capture target: advances the clock and the frame
    // counter, simulates, captures the new pieces' pictures, flips, and makes the final draw
    // into the host's framebuffer, where it also upsamples a reduced effect output.
    void Run(const FrameValues& frame, const FrameGLState& glState, const DebrisFrame& debris);

    // GL teardown: the programs, the capture hold and the ten targets. The clock, the counter
    // and the ping-pong index stay.
    void Release();

    float Clock() const { return clock; }
    std::int64_t FrameCounter() const { return frameCounter; }
    int CurrentIndex() const { return atlas.current; }
    Size StoredSize() const { return storedSize; }
    bool SetupFailed() const { return setupFailed; }
    const PingPong& State(int stage) const { return state[stage]; }
    const PingPong& Atlas() const { return atlas; }

private:
    // Waits for the programs the first time; a failure switches debris off until Release.
    bool ProgramsReady();
    void ReleasePrograms();
    // Logs that debris is off until Release.
    void FailPrograms();
    bool TargetsExist() const;
    bool CreateTargets();
    void ReleaseTargets();

    DebrisSimulationPass simulation;
    DebrisAtlasPass atlasPass;
    DebrisRenderPass renderPass;
    bool setupFailed = false;
    bool requested = false; // by Create, and not failed since

    PoolHandle capture;
    // The five pairs flip together, so their current members always belong to one frame.
    PingPong state[kStateCount];
    // Member m of the four state pairs on one framebuffer, which the simulation draws into.
    DualTarget stateMembers[2];
    PingPong atlas;
    Size storedSize;

    float clock = 0.f; // s, wraps at 4096
    std::int64_t frameCounter = 0;
};

} // namespace fx::debris
