#pragma once
#include "gpu/FramePass.h"

#include <string>

namespace fx::debris {

// What one atlas capture reads: GL texture names and the frame's aspect ratio.
struct DebrisAtlasInput {
    GLuint capture = 0;       // this frame's effect output (fxTex)
    GLuint previousAtlas = 0; // the current atlas (prevAtlas)
    GLuint state0 = 0;        // state 0 just written by this frame's simulation (s0Tex)
    GLuint state2 = 0;        // state 2 just written by this frame's simulation (s2Tex)
    float aspect = 1.f;       // width / height of the internal render size
};

// Copies the atlas and captures, into the tile of each piece born this frame, the effect output
// around its birth place, into the other atlas target.
class DebrisAtlasPass {
public:
    // The fragment text Build compiles, with the pass-through vertex shader.
    static ffglex::ShaderSource FragmentText();

    // Requests the program; Finish waits for it.
    bool Build();
    bool Finish() { return program.Finish() == ffglex::ProgramState::Ready; }
    void Release();
    bool Built() const { return program.IsReady(); }
    void Run(const PassTarget& target, const DebrisAtlasInput& input,
             const ffglex::FFGLScreenQuad& quad);

private:
    ffglex::FFGLShader program;
};

} // namespace fx::debris
