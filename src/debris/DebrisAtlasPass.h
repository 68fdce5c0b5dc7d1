#pragma once
#include "sdk/ffglex/FFGLScreenQuad.h"
#include "sdk/ffglex/FFGLShader.h"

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
// around its birth place. The caller binds the second atlas target and sets the viewport to its
// 384 x 256 texels.
class DebrisAtlasPass {
public:
    static constexpr GLuint kCaptureUnit = 0;
    static constexpr GLuint kPreviousAtlasUnit = 1;
    static constexpr GLuint kState0Unit = 2;
    static constexpr GLuint kState2Unit = 3;

    // The fragment text Build compiles, with the pass-through vertex shader.
    static std::string FragmentText();

    bool Build();
    void Release();
    bool Built() const { return program.IsReady(); }
    // Draws the full-screen quad; leaves texture unit 0 active and no program in use.
    void Run(const DebrisAtlasInput& input, const ffglex::FFGLScreenQuad& quad);

private:
    ffglex::FFGLShader program;
};

} // namespace fx::debris
