#include "debris/DebrisStage.h"

#include "debris/DebrisMaterial.h"
#include "sdk/ffglex/FFGLScopedBindings.h"

#include <cmath>

namespace fx::debris {

namespace {
constexpr float kClockWrap = 4096.f;
constexpr std::int64_t kSeedPeriod = 9973;

DebrisLook LookOf(const DebrisMaterial& m) {
    DebrisLook look;
    look.mLife = m.mLife;
    look.mStretch = m.mStretch;
    look.mExpand = m.mExpand;
    look.mTwinkle = m.mTwinkle;
    look.mAdditive = m.mAdditive;
    look.mQuant = m.mQuant;
    look.mFlutA = m.mFlutA;
    look.mFlutW = m.mFlutW;
    look.mShape = m.mShape;
    return look;
}
} // namespace

bool DebrisStage::Setup(int width, int height) {
    if (width <= 0 || height <= 0)
        return false;
    if (!ProgramsReady()) {
        if (setupFailed)
            return false;
        if (!BuildPrograms()) {
            ReleasePrograms();
            setupFailed = true;
            return false;
        }
    }
    if (!fx::pool::Acquire(capture, width, height))
        return false;
    const fx::Size size{width, height};
    if (size == storedSize && TargetsExist())
        return true;
    if (!TargetsExist() && !CreateTargets())
        return false;
    // Only the capture target and the aspect follow a new size; the pieces keep flying.
    storedSize = size;
    return true;
}

void DebrisStage::Run(const DebrisFrame& frame, const GLint hostViewport[4],
                      const ffglex::FFGLScreenQuad& quad) {
    ++frameCounter;
    clock = std::fmod(clock + frame.dt, kClockWrap);
    const float seed = static_cast<float>(frameCounter % kSeedPeriod) * 0.61803f + 1.f;

    DebrisSimulationUniforms uniforms;
    uniforms.dt = frame.dt;
    uniforms.amount = frame.amount;
    uniforms.inertia = frame.inertia;
    uniforms.seed = seed;
    uniforms.aspect = static_cast<float>(storedSize.width) / static_cast<float>(storedSize.height);
    uniforms.useMotion = frame.useMotion;
    uniforms.floor = frame.ground;
    uniforms.material = FrameMaterial(frame.row, frame.collide);

    DebrisSimulationTextures textures;
    textures.capture = capture.Target()->texture;
    for (int s = 0; s < kStateCount; ++s)
        textures.state[s] = state[s].member[index].texture;
    textures.physField = frame.physField;
    textures.maskField = frame.maskField;
    textures.motionField = frame.useMotion ? frame.motionField : frame.maskField;

    const int next = 1 - index;
    for (int s = 0; s < kStateCount; ++s) {
        ffglex::ScopedFBOBinding bind(state[s].member[next].fbo);
        glViewport(0, 0, kPieceCount, 1);
        simulation.Run(s, textures, uniforms, quad);
    }
    {
        ffglex::ScopedFBOBinding bind(atlas.member[next].fbo);
        glViewport(0, 0, kAtlasWidth, kAtlasHeight);
        DebrisAtlasInput capture;
        capture.capture = textures.capture;
        capture.previousAtlas = atlas.member[index].texture;
        capture.state0 = state[0].member[next].texture;
        capture.state2 = state[2].member[next].texture;
        capture.aspect = uniforms.aspect;
        atlasPass.Run(capture, quad);
    }
    index = next;

    // The final draw, into the framebuffer bound on entry; it also brings a reduced effect
    // output up to the host's viewport.
    glViewport(hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]);
    DebrisRenderInput draw;
    draw.capture = textures.capture;
    draw.atlas = atlas.member[index].texture;
    for (int s = 0; s < kStateCount; ++s)
        draw.states[s] = state[s].member[index].texture;
    draw.lastDt = frame.dt;
    draw.aspect = uniforms.aspect;
    draw.ptime = clock;
    draw.look = LookOf(uniforms.material);
    renderPass.Run(draw, quad);
}

void DebrisStage::Release() {
    ReleasePrograms();
    setupFailed = false;
    fx::pool::Release(capture);
    ReleaseTargets();
    storedSize = {};
}

bool DebrisStage::ProgramsReady() const {
    return simulation.IsReady() && atlasPass.Built() && renderPass.Built();
}

bool DebrisStage::BuildPrograms() {
    return simulation.Build() && atlasPass.Build() && renderPass.Build();
}

void DebrisStage::ReleasePrograms() {
    simulation.Release();
    atlasPass.Release();
    renderPass.Release();
}

bool DebrisStage::TargetsExist() const {
    for (const fx::TargetPair& pair : state)
        if (!pair.Exists())
            return false;
    return atlas.Exists();
}

bool DebrisStage::CreateTargets() {
    bool created = true;
    for (int member = 0; member < 2 && created; ++member) {
        for (int s = 0; s < kStateCount && created; ++s)
            created = state[s].member[member].Create(kPieceCount, 1, GL_RGBA32F);
        created = created && atlas.member[member].Create(kAtlasWidth, kAtlasHeight, GL_RGBA8);
    }
    if (!created) {
        // All ten or none: a partial set is released and created whole on a later frame.
        ReleaseTargets();
        return false;
    }
    for (fx::TargetPair& pair : state)
        pair.Clear();
    atlas.Clear();
    return true;
}

void DebrisStage::ReleaseTargets() {
    for (fx::TargetPair& pair : state)
        pair.Release();
    atlas.Release();
}

} // namespace fx::debris
