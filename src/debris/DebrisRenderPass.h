#pragma once
#include "debris/DebrisMaterial.h"
#include "gpu/FramePass.h"
#include "sdk/ffglex/UniformBuffer.h"

#include <string>

namespace fx::debris {

// The screen tiles of the bins: square tiles of kBinTilePixels output pixels, larger where the
// output has more than kBinGridSize of them on a side.
struct BinGrid {
    static constexpr int kBinTilePixels = 16;
    static constexpr int kBinGridSize = 256; // the bin target's side, in tiles

    int columns = 1, rows = 1;        // tiles that cover the output, the last ones partly outside
    float tilesX = 1.f, tilesY = 1.f; // the output's size in tiles

    static BinGrid For(int outputWidth, int outputHeight, int tilePixels = kBinTilePixels);
};

// What one render draw reads: GL texture names, the frame's timing and the material's look.
struct DebrisRenderInput {
    GLuint capture = 0;        // the effect output (fxTex), sampled filtered at uv
    GLuint atlas = 0;          // the current atlas (atlasTex)
    GLuint states[4] = {};     // current states 0..3 (s0Tex..s3Tex)
    GLuint bins = 0;           // the pieces per screen tile (binTex), from Bin()
    float lastDt = 1.f / 60.f; // the frame step (s)
    float aspect = 1.f;        // width / height of the internal render size
    float ptime = 0.f;         // the debris clock (s)
    BinGrid grid;              // the tiles of the viewport Run() draws into
    DebrisMaterial material{}; // the material block's record, of which the passes read the look
};

// Draws the frame's final picture: the effect output with every live piece in front of or
// behind it. Bin() first sorts the pieces into screen tiles, so each output pixel walks only the
// pieces that can draw something in its tile, and a tile without any is drawn without the walk.
// Run() draws into the host's picture; the effect output is upsampled when it is smaller.
class DebrisRenderPass {
public:
    // Texels per piece in the look table (kLookRows in the piece-look GLSL).
    static constexpr int kLookRows = 8;
    static constexpr int kShapePrograms = 9; // mShape 0..8
    // The shape whose glow is the material's mAdditive (Gas Fire's puffs): its walk is built
    // without the lighting, which no piece glowing at least half takes, and draws only such
    // materials; the general walk draws the others.
    static constexpr int kGlowShape = 4;
    // Texels of the live list, one per bin word of 24 pieces.
    static constexpr int kLiveWords = 4;

    // PerShape walks with a program built for the current shape; General always with the one
    // program for every shape, the reference the per-shape programs must match.
    enum class Walk { PerShape, General };

    // The fragment texts the pass compiles, each with the pass-through vertex shader: the walk
    // over the tiles with pieces, built for one shape (0..8) or, for any other value, for every
    // shape; the plain draw of the other tiles; the pieces' look table; the list of the pieces
    // alive; the binning.
    static ffglex::ShaderSource WalkText(int shape);
    static ffglex::ShaderSource PlainText();
    static ffglex::ShaderSource LookText();
    static ffglex::ShaderSource LiveText();
    static ffglex::ShaderSource BinText();

    // Requests the general walk, the plain, look, live and bin programs, which Finish waits for,
    // and makes the look, live and bin targets; for PerShape also requests every shape's walk,
    // which Run uses once it is ready.
    bool Build(Walk walk = Walk::PerShape);
    bool Finish();
    void Release();
    bool Built() const {
        return program.IsReady() && plainProgram.IsReady() && lookProgram.IsReady() &&
               liveProgram.IsReady() && binProgram.IsReady() && looks.Exists() && live.Exists() &&
               bins.Exists() && material.Exists();
    }
    // Draws the look table of input's pieces, which Run's walks for one shape read, the list of
    // those alive, then their bins into the bin target, and returns its texture for Run's
    // input.bins. Reads the states, atlas, timing, look and grid of input.
    GLuint Bin(const DebrisRenderInput& input, const ffglex::FFGLScreenQuad& quad);
    // Draws the full-screen quad twice into the target, the walk over the tiles with pieces and
    // the plain program over the rest.
    void Run(const PassTarget& target, const DebrisRenderInput& input,
             const ffglex::FFGLScreenQuad& quad);

private:
    // The walk for the material's shape once its build is done; the general walk, which draws
    // the same pixels, while it is building, where it failed, for a shape outside the table and
    // for a material the shape's walk was not built for.
    ffglex::FFGLShader& WalkProgram(const DebrisMaterial& look);
    // Marks the shape's walk failed and logs that its shape falls back to the general walk.
    void FallBack(int shape);

    ffglex::FFGLShader program; // the tiles that pieces reach, any shape
    ffglex::FFGLShader shapePrograms[kShapePrograms];
    bool shapeFailed[kShapePrograms] = {};
    Walk walkKind = Walk::PerShape;
    ffglex::FFGLShader plainProgram; // the other tiles: the effect output alone
    ffglex::FFGLShader lookProgram;
    ffglex::FFGLShader liveProgram;
    ffglex::FFGLShader binProgram;
    ffglex::FFGLFBO looks; // kPieceCount x kLookRows
    ffglex::FFGLFBO live;  // kLiveWords x 1
    ffglex::FFGLFBO bins;
    ffglex::UniformBuffer material; // the material block's record
};

} // namespace fx::debris
