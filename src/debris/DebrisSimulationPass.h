#pragma once
// The debris simulation program: advances the 96 pieces by one frame step and spawns new ones
// on the moving outline. Drawn once per frame into the four state textures at once.
#include "debris/DebrisMaterial.h"
#include "gpu/FramePass.h"
#include "sdk/ffglex/UniformBuffer.h"

#include <string>

namespace fx::debris {

constexpr int kPieceCount = 96;
constexpr int kStateCount = 4;

struct DebrisSimulationTextures {
    GLuint capture = 0;             // this frame's effect output (fxTex)
    GLuint state[kStateCount] = {}; // current states 0..3
    GLuint physField = 0;           // body velocity in rg, uv per s
    GLuint maskField = 0;           // r coverage, g small blur, b large blur
    GLuint motionField = 0;         // r motion history; the mask field when not used
};

struct DebrisSimulationUniforms {
    float dt = 1.f / 60.f;
    float amount = 0.f;  // Debris
    float inertia = 1.f; // Inertia
    float seed = 1.f;
    float aspect = 1.f;
    bool useMotion = false;
    float floor = 0.f;         // Ground, the shader's mFloor
    DebrisMaterial material{}; // with mCollide already scaled by Collide; the block's record
};

class DebrisSimulationPass {
public:
    // The fragment text Build compiles, with the pass-through vertex shader.
    static ffglex::ShaderSource FragmentText();

    // Requests the program; Finish waits for it.
    bool Build();
    bool Finish() { return program.Finish() == ffglex::ProgramState::Ready; }
    void Release();
    bool IsReady() const { return program.IsReady(); }

    // Draws the next step into target: a framebuffer with the four 96 x 1 state targets of the
    // step on colour attachments 0..3.
    void Run(const PassTarget& target, const DebrisSimulationTextures& textures,
             const DebrisSimulationUniforms& uniforms, const ffglex::FFGLScreenQuad& quad);

private:
    static void SendUniforms(ffglex::FFGLShader& program, const DebrisSimulationUniforms& uniforms);

    ffglex::FFGLShader program;
    ffglex::UniformBuffer material;
};

} // namespace fx::debris
