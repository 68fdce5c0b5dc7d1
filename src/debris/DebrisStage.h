#pragma once
// The debris system of one instance: its programs, the capture target it shares through the
// pool, the four state pairs and the atlas pair, and the per-frame sequence that simulates the
// pieces and makes the frame's final draw.
#include "debris/DebrisAtlasPass.h"
#include "debris/DebrisRenderPass.h"
#include "debris/DebrisSimulationPass.h"
#include "framework/FrameSizes.h"
#include "framework/SharedTargetPool.h"
#include "framework/TargetPair.h"

#include <cstdint>

namespace fx::debris {

constexpr int kAtlasWidth = 384;
constexpr int kAtlasHeight = 256;

// What one debris frame reads from the rest of the frame.
struct DebrisFrame {
    float dt = 1.f / 60.f; // the frame step, s
    int row = 0;           // the material row, from SelectDebrisRow
    float amount = 0.f;    // Debris
    float collide = 1.f;   // Collide
    float ground = 0.f;    // Ground
    float inertia = 1.f;   // Inertia
    GLuint maskField = 0;
    GLuint physField = 0;
    GLuint motionField = 0; // ignored unless useMotion
    bool useMotion = false;
};

class DebrisStage {
public:
    // Called in every frame in which debris would be on, with the internal render size:
    // builds the programs once per GL context, takes the capture target of this size from the
    // pool and creates the state and atlas targets, all cleared together. False: no debris in
    // this frame (tried again on the next, except after a failed build).
    bool Setup(int width, int height);

    // The target the main pass draws into while debris runs; valid after a successful Setup.
    const ffglex::FFGLFBO* CaptureTarget() const { return capture.Target(); }

    // After the main pass drew into the capture target: advances the clock and the frame
    // counter, simulates, captures the new pieces' pictures, flips, and makes the final draw
    // into the framebuffer bound on entry, within hostViewport.
    void Run(const DebrisFrame& frame, const GLint hostViewport[4],
             const ffglex::FFGLScreenQuad& quad);

    // GL teardown: programs, the capture hold and the ten targets. The pieces' clock, counter
    // and ping-pong index stay.
    void Release();

    float Clock() const { return clock; }
    std::int64_t FrameCounter() const { return frameCounter; }
    int CurrentIndex() const { return index; }
    fx::Size StoredSize() const { return storedSize; }
    bool SetupFailed() const { return setupFailed; }
    const fx::TargetPair& State(int stage) const { return state[stage]; }
    const fx::TargetPair& Atlas() const { return atlas; }

private:
    bool ProgramsReady() const;
    bool BuildPrograms();
    void ReleasePrograms();
    bool TargetsExist() const;
    bool CreateTargets();
    void ReleaseTargets();

    DebrisSimulationPass simulation;
    DebrisAtlasPass atlasPass;
    DebrisRenderPass renderPass;
    bool setupFailed = false;

    fx::PoolHandle capture;
    fx::TargetPair state[kStateCount];
    fx::TargetPair atlas;
    int index = 0; // current member of every pair
    fx::Size storedSize;

    float clock = 0.f; // s, wraps at 4096
    std::int64_t frameCounter = 0;
};

} // namespace fx::debris
