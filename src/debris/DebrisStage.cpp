/*
 * Runs one frame of the debris effect on the GPU. Setup has to succeed before Run, since it waits
 * for the programs, holds the capture target and sets the size Run divides by. Run then reads the
 * current state textures, writes the next ones, lets the atlas pass use them, swaps all pairs and
 * draws from the result. A failed program build turns Setup away until Release and a new Create.
 */
#include "debris/DebrisStage.h"

#include "debris/DebrisMaterial.h"
#include "sdk/ffglex/FFGLLog.h"

#include <cmath>

namespace fx::debris {

namespace {
constexpr float kClockWrap = 4096.f;
constexpr std::int64_t kSeedPeriod = 9973;

} // namespace

bool DebrisStage::Create() {
    requested = simulation.Build() && atlasPass.Build() && renderPass.Build();
    if (!requested)
        FailPrograms();
    return requested;
}

void DebrisStage::FailPrograms() {
    setupFailed = true;
    // With this cleared, ProgramsReady returns at once, so later frames neither retry the build
    // nor log again.
    requested = false;
    ReleasePrograms();
    ffglex::FFGLLog("Fallback: [DebrisStage] no debris until the next GL initialisation");
}

bool DebrisStage::Setup(int width, int height) {
    if (width <= 0 || height <= 0 || !ProgramsReady())
        return false;
    // Acquired on every call, before the size shortcut below, so the hold is renewed even when
    // nothing else changes.
    if (!pool::Acquire(capture, width, height, PoolSlot::DebrisCapture))
        return false;
    const Size size{width, height};
    if (size == storedSize && TargetsExist())
        return true;
    if (!TargetsExist() && !CreateTargets())
        return false;
    // Only the capture target and the aspect follow a new size; the pieces keep flying.
    storedSize = size;
    return true;
}

void DebrisStage::Run(const FrameValues& frame, const FrameGLState& glState,
                      const DebrisFrame& debris) {
    ++frameCounter;
    clock = std::fmod(clock + frame.step, kClockWrap);
    // The modulo keeps the shader's hash input small enough for a float to hold its fraction:
    // frame 1 gives about 1.618, and the largest remainder, 9972, about 6164, after which the
    // sequence repeats.
    const float seed = static_cast<float>(frameCounter % kSeedPeriod) * 0.61803f + 1.f;

    DebrisSimulationUniforms uniforms;
    uniforms.dt = frame.step;
    uniforms.amount = debris.amount;
    uniforms.inertia = debris.inertia;
    uniforms.seed = seed;
    uniforms.aspect = static_cast<float>(storedSize.width) / static_cast<float>(storedSize.height);
    uniforms.useMotion = debris.useMotion;
    uniforms.floor = debris.ground;
    uniforms.material = FrameMaterial(debris.row, debris.collide);

    DebrisSimulationTextures textures;
    textures.capture = capture.Target()->texture;
    for (int s = 0; s < kStateCount; ++s)
        textures.state[s] = state[s].Current().texture;
    textures.physField = debris.physField;
    textures.maskField = debris.maskField;
    // Without motion the shader takes 1.0 instead of this sample, so the mask field merely fills
    // the sampler.
    textures.motionField = debris.useMotion ? debris.motionField : debris.maskField;

    // Draws into the member that is not being read: with current 0, the shader samples member 0
    // and writes member 1.
    simulation.Run(stateMembers[1 - state[0].current], textures, uniforms, frame.quad);

    DebrisAtlasInput tiles;
    tiles.capture = textures.capture;
    tiles.previousAtlas = atlas.Current().texture;
    // The pairs have not swapped yet, so Next is the state just simulated, including the spawned
    // flag that is set only in a piece's birth step.
    tiles.state0 = state[0].Next().texture;
    tiles.state2 = state[2].Next().texture;
    tiles.aspect = uniforms.aspect;
    atlasPass.Run(atlas.Next(), tiles, frame.quad);

    for (PingPong& pair : state)
        pair.Swap();
    atlas.Swap();

    DebrisRenderInput draw;
    draw.capture = textures.capture;
    draw.atlas = atlas.Current().texture;
    for (int s = 0; s < kStateCount; ++s)
        draw.states[s] = state[s].Current().texture;
    draw.lastDt = frame.step;
    draw.aspect = uniforms.aspect;
    draw.ptime = clock;
    draw.material = uniforms.material;
    draw.grid = BinGrid::For(glState.HostViewport().width, glState.HostViewport().height);
    draw.bins = renderPass.Bin(draw, frame.quad);
    renderPass.Run(glState, draw, frame.quad);
}

void DebrisStage::Release() {
    ReleasePrograms();
    requested = false;
    // Create never clears this flag itself, so it is reset here for the next attempt.
    setupFailed = false;
    pool::Release(capture);
    ReleaseTargets();
    storedSize = {};
}

bool DebrisStage::ProgramsReady() {
    if (!requested)
        return false;
    if (simulation.IsReady() && atlasPass.Built() && renderPass.Built())
        return true;
    // The chain stops at the first failure, and FailPrograms then releases all three programs,
    // including those already finished.
    if (!(simulation.Finish() && atlasPass.Finish() && renderPass.Finish()))
        FailPrograms();
    return requested;
}

void DebrisStage::ReleasePrograms() {
    simulation.Release();
    atlasPass.Release();
    renderPass.Release();
}

bool DebrisStage::TargetsExist() const {
    for (const PingPong& pair : state)
        if (!pair.Exists())
            return false;
    return atlas.Exists() && stateMembers[0].fbo && stateMembers[1].fbo;
}

bool DebrisStage::CreateTargets() {
    bool created = true;
    for (int member = 0; member < 2 && created; ++member) {
        for (int s = 0; s < kStateCount && created; ++s)
            created = state[s].member[member].Create(kPieceCount, 1, GL_RGBA32F);
        // The shared framebuffer attaches this member's four state targets, so they must be
        // created first.
        created = created && atlas.member[member].Create(kAtlasWidth, kAtlasHeight, GL_RGBA8) &&
                  stateMembers[member].Create(state[0].member[member], state[1].member[member],
                                              &state[2].member[member], &state[3].member[member]);
    }
    if (!created) {
        // All ten or none: a partial set is released and created whole on a later frame.
        ReleaseTargets();
        return false;
    }
    for (PingPong& pair : state)
        pair.Clear();
    atlas.Clear();
    return true;
}

void DebrisStage::ReleaseTargets() {
    for (PingPong& pair : state)
        pair.Release();
    for (DualTarget& members : stateMembers)
        members.Release();
    atlas.Release();
}

} // namespace fx::debris
