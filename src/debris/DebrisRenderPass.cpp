/*
 * Draws the live debris pieces in two steps per frame. Bin fills three float textures in order:
 * the look table with what is constant over a piece, the bits of the pieces alive, and the bins
 * saying which pieces a screen tile may show. Run then covers the target twice, once with a walk
 * program for tiles with pieces and once with a plain program for the rest. Run takes the look
 * table from the pass itself, so Bin must come first with the same frame's input. Shape programs
 * are optional extras: the general walk stands in while one is building or after it failed.
 */
#include "debris/DebrisRenderPass.h"

#include "debris/DebrisBinShader.h"
#include "debris/DebrisCommonGlsl.h"
#include "debris/DebrisLiveShader.h"
#include "debris/DebrisLookGlsl.h"
#include "debris/DebrisLookShader.h"
#include "debris/DebrisRenderShader.h"
#include "debris/DebrisSimulationPass.h"
#include "gpu/PassPrelude.h"
#include "sdk/ffglex/FFGLLog.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace fx::debris {

namespace {
// The frame's timing and the tile grid, as SendFrameAndLook sends them to every program (the
// material's look is the material block); each program's own struct marks optional what it, or
// some of its variants, does not read.
struct FrameAndLook : ffglex::ProgramUniforms {
    ffglex::FloatUniform lastDt{this, "lastDt"};
    ffglex::FloatUniform aspect{this, "aspect"};
    ffglex::FloatUniform ptime{this, "ptime"};
    ffglex::Vec2Uniform binTiles{this, "binTiles"};
};

// The states on their units, for the look, bin and walk programs.
struct StateInputs : ffglex::ProgramInputs {
    ffglex::Sampler s0Tex{this, "s0Tex", 2};
    ffglex::Sampler s1Tex{this, "s1Tex", 3};
    ffglex::Sampler s2Tex{this, "s2Tex", 4};
    ffglex::Sampler s3Tex{this, "s3Tex", 5};
};

// The walk for one shape reads each piece's look from the look table, where the walk for every
// shape computes it from the states and the material; a shape without pictures leaves the atlas.
struct WalkInputs : ffglex::ProgramInputs {
    ffglex::Sampler fxTex{this, "fxTex", 0};
    ffglex::Sampler atlasTex{this, "atlasTex", 1, true};
    ffglex::Sampler s0Tex{this, "s0Tex", 2, true};
    ffglex::Sampler s1Tex{this, "s1Tex", 3, true};
    ffglex::Sampler s2Tex{this, "s2Tex", 4, true};
    ffglex::Sampler s3Tex{this, "s3Tex", 5, true};
    ffglex::Sampler binTex{this, "binTex", 6};
    ffglex::Sampler lookTex{this, "lookTex", 7, true};
} const kWalkInputs;
struct WalkUniforms : FrameAndLook {
    // Both feed lookPiece, whose results a one-shape walk reads ready-made from the look table.
    WalkUniforms() { Optional(lastDt, ptime); }
} const kWalkUniforms;
const ffglex::ProgramTable kWalkTable = {&kWalkInputs, &kWalkUniforms, &kOptionalMaterialBlock};

struct PlainInputs : ffglex::ProgramInputs {
    ffglex::Sampler fxTex{this, "fxTex", 0};
    ffglex::Sampler binTex{this, "binTex", 6};
} const kPlainInputs;
struct PlainUniforms : ffglex::ProgramUniforms {
    ffglex::Vec2Uniform binTiles{this, "binTiles"};
} const kPlainUniforms;
const ffglex::ProgramTable kPlainTable = {&kPlainInputs, &kPlainUniforms, &kOptionalMaterialBlock};

struct LookInputs : StateInputs {
    ffglex::Sampler atlasTex{this, "atlasTex", 1};
} const kLookInputs;
struct LookUniforms : FrameAndLook {
    // A look belongs to a piece, not to a tile, so the grid goes unread.
    LookUniforms() { Optional(binTiles); }
} const kLookUniforms;
const ffglex::ProgramTable kLookTable = {&kLookInputs, &kLookUniforms, &kMaterialBlock};

// The pieces alive, for the bin program to walk.
struct LiveInputs : ffglex::ProgramInputs {
    ffglex::Sampler s1Tex{this, "s1Tex", 3};
} const kLiveInputs;
// The live text has no plain uniforms, hence the null entry.
const ffglex::ProgramTable kLiveTable = {&kLiveInputs, nullptr, &kOptionalMaterialBlock};

struct BinInputs : StateInputs {
    // The walk has its bins on unit 6; the live words can share the number because the two are
    // never inputs of the same draw.
    ffglex::Sampler liveTex{this, "liveTex", 6};
} const kBinInputs;
struct BinUniforms : FrameAndLook {
    // The bin test bounds flutter and twinkle by their largest values instead of evaluating them
    // at a moment, so it needs no clock.
    BinUniforms() { Optional(ptime); }
} const kBinUniforms;
const ffglex::ProgramTable kBinTable = {&kBinInputs, &kBinUniforms, &kMaterialBlock};

ffglex::ShaderSource Prelude(const std::string& defines, const char* name, const char* body) {
    // The defines go ahead of the look GLSL, which tests DEBRIS_SHAPE. That text in turn must
    // follow the common one: it redefines mShape as a constant, and placed earlier the macro would
    // also rewrite the member's declaration inside the material block.
    return std::vector<ffglex::ShaderPart>{{"prelude", "#version 410 core\n" + defines},
                                           {"DebrisCommonGlsl", kDebrisCommonGlsl},
                                           {"DebrisLookGlsl", kDebrisLookGlsl},
                                           {name, body}};
}
// The frame's timing and the tile grid; a program that does not read one of them skips it.
void SendFrameAndLook(ffglex::FFGLShader& program, const FrameAndLook& u,
                      const DebrisRenderInput& input) {
    program.Set(u.lastDt, input.lastDt);
    program.Set(u.aspect, input.aspect);
    program.Set(u.ptime, input.ptime);
    program.Set(u.binTiles, input.grid.tilesX, input.grid.tilesY);
}
} // namespace

ffglex::ShaderSource DebrisRenderPass::WalkText(int shape) {
    // A shape outside the range, such as -1, leaves DEBRIS_SHAPE undefined, so the text keeps
    // reading mShape from the material block and serves every shape.
    std::string defines = "#define DEBRIS_PIECES\n";
    if (shape >= 0 && shape < kShapePrograms)
        defines += "#define DEBRIS_SHAPE " + std::to_string(shape) + "\n";
    // WalkProgram hands this variant out only for materials with mAdditive of at least 0.5; keep
    // the two conditions in step.
    if (shape == kGlowShape)
        defines += "#define DEBRIS_UNLIT\n";
    return Prelude(defines, "DebrisRenderShader", kDebrisRenderFS);
}

ffglex::ShaderSource DebrisRenderPass::PlainText() {
    // The same body as the walk, compiled without DEBRIS_PIECES.
    return Prelude("", "DebrisRenderShader", kDebrisRenderFS);
}

ffglex::ShaderSource DebrisRenderPass::LookText() {
    return Prelude("", "DebrisLookShader", kDebrisLookFS);
}

ffglex::ShaderSource DebrisRenderPass::LiveText() {
    return std::vector<ffglex::ShaderPart>{{"prelude", "#version 410 core\n"},
                                           {"DebrisCommonGlsl", kDebrisCommonGlsl},
                                           {"DebrisLiveShader", kDebrisLiveFS}};
}

ffglex::ShaderSource DebrisRenderPass::BinText() {
    // The look GLSL is left out here and in LiveText: it declares samplers these bodies declare
    // themselves, and GLSL rejects a second declaration.
    return std::vector<ffglex::ShaderPart>{{"prelude", "#version 410 core\n"},
                                           {"DebrisCommonGlsl", kDebrisCommonGlsl},
                                           {"DebrisBinShader", kDebrisBinFS}};
}

// The chain stops at the first request or allocation that fails and gives false. The bins get
// their largest size at once, so a change of output size needs no new texture, just another part
// of this one.
bool DebrisRenderPass::Build(Walk walk) {
    walkKind = walk;
    const bool built =
        program.Request(PassSources("DebrisWalk any shape", WalkText(-1), kWalkTable)) &&
        plainProgram.Request(PassSources("DebrisPlain", PlainText(), kPlainTable)) &&
        lookProgram.Request(PassSources("DebrisLook", LookText(), kLookTable)) &&
        liveProgram.Request(PassSources("DebrisLive", LiveText(), kLiveTable)) &&
        binProgram.Request(PassSources("DebrisBin", BinText(), kBinTable)) &&
        looks.Create(kPieceCount, kLookRows, GL_RGBA32F) && material.Create(kMaterialBlockSize) &&
        live.Create(kLiveWords, 1, GL_RGBA32F) &&
        bins.Create(BinGrid::kBinGridSize, BinGrid::kBinGridSize, GL_RGBA32F);
    // Every shape's walk now, so that choosing a material during the show never waits for a
    // compile: in the driver's background where it has one, else here.
    for (int shape = 0; built && walk == Walk::PerShape && shape < kShapePrograms; ++shape)
        if (!shapePrograms[shape].Request(PassSources("DebrisWalk shape " + std::to_string(shape),
                                                      WalkText(shape), kWalkTable)))
            FallBack(shape);
    // A failed shape program does not count against the result, since its shape still has the
    // general walk.
    return built;
}

bool DebrisRenderPass::Finish() {
    // The shape programs are missing on purpose: WalkProgram polls them when a material asks for
    // one.
    const std::initializer_list<ffglex::FFGLShader*> shaders = {
        &program, &plainProgram, &lookProgram, &liveProgram, &binProgram};
    // All of them first, so that a driver with compiler threads builds them side by side.
    for (ffglex::FFGLShader* shader : shaders)
        shader->Start();
    for (ffglex::FFGLShader* shader : shaders)
        if (shader->Finish() != ffglex::ProgramState::Ready)
            return false;
    return Built();
}

BinGrid BinGrid::For(int outputWidth, int outputHeight, int tilePixels) {
    const int longest = std::max({outputWidth, outputHeight, 1});
    // Rounds up so that the longest side fits into kBinGridSize tiles, enlarging the requested
    // tile if it must; the 1 keeps the divisor positive when tilePixels is zero or negative.
    const int tile = std::max({tilePixels, 1, (longest + kBinGridSize - 1) / kBinGridSize});
    BinGrid grid;
    grid.columns = std::max(1, (outputWidth + tile - 1) / tile);
    grid.rows = std::max(1, (outputHeight + tile - 1) / tile);
    // Left fractional, because the shader divides tile numbers by it to get frame positions. With
    // 64-pixel tiles, 1920 x 1080 gives 30 columns and 17 rows, but tilesY is 16.875: the top row
    // is partly outside the output.
    grid.tilesX = static_cast<float>(std::max(outputWidth, 1)) / static_cast<float>(tile);
    grid.tilesY = static_cast<float>(std::max(outputHeight, 1)) / static_cast<float>(tile);
    return grid;
}

void DebrisRenderPass::Release() {
    program.FreeGLResources();
    for (int shape = 0; shape < kShapePrograms; ++shape) {
        shapePrograms[shape].FreeGLResources();
        // Cleared so that a later Build gives the shape another chance.
        shapeFailed[shape] = false;
    }
    plainProgram.FreeGLResources();
    lookProgram.FreeGLResources();
    liveProgram.FreeGLResources();
    binProgram.FreeGLResources();
    looks.Release();
    live.Release();
    bins.Release();
    material.Release();
}

GLuint DebrisRenderPass::Bin(const DebrisRenderInput& input, const ffglex::FFGLScreenQuad& quad) {
    material.Bind(kMaterialBlock.binding, &input.material, sizeof input.material);
    // The atlas must already hold this frame's captures: shapes 3, 5, 6 and 7 take their colour
    // from the middle of the piece's tile, and a piece born now would otherwise show its slot's
    // former picture.
    DrawPass(quad, looks, lookProgram,
             {{kLookInputs.atlasTex, input.atlas},
              {kLookInputs.s0Tex, input.states[0]},
              {kLookInputs.s1Tex, input.states[1]},
              {kLookInputs.s2Tex, input.states[2]},
              {kLookInputs.s3Tex, input.states[3]}},
             [&](ffglex::FFGLShader& p) { SendFrameAndLook(p, kLookUniforms, input); });
    // Has to precede the bin draw, which loops over these bits.
    DrawPass(quad, live, liveProgram, {{kLiveInputs.s1Tex, input.states[1]}},
             [](ffglex::FFGLShader&) {});
    // One fragment stands for one tile, so the target is cut down to the frame's columns and rows.
    DrawPass(quad, PassTarget(bins, input.grid.columns, input.grid.rows), binProgram,
             {{kBinInputs.s0Tex, input.states[0]},
              {kBinInputs.s1Tex, input.states[1]},
              {kBinInputs.s2Tex, input.states[2]},
              {kBinInputs.s3Tex, input.states[3]},
              {kBinInputs.liveTex, live.texture}},
             [&](ffglex::FFGLShader& p) { SendFrameAndLook(p, kBinUniforms, input); });
    // The texture stays owned by this pass, and the next call overwrites it.
    return bins.texture;
}

ffglex::FFGLShader& DebrisRenderPass::WalkProgram(const DebrisMaterial& look) {
    const int shape = look.mShape;
    // The range checks come before shapeFailed is indexed. The negated comparison also sends a NaN
    // mAdditive to the general walk.
    if (walkKind == Walk::General || shape < 0 || shape >= kShapePrograms || shapeFailed[shape] ||
        (shape == kGlowShape && !(look.mAdditive >= 0.5f)))
        return program;
    ffglex::FFGLShader& walk = shapePrograms[shape];
    switch (walk.Poll()) {
    case ffglex::ProgramState::Ready:
        return walk;
    case ffglex::ProgramState::Building:
        return program;
    case ffglex::ProgramState::Failed:
        break;
    }
    // Reached once per failure, as the flag set here makes later frames return early above.
    FallBack(shape);
    return program;
}

void DebrisRenderPass::FallBack(int shape) {
    shapeFailed[shape] = true;
    ffglex::FFGLLog(("Fallback: [DebrisWalk shape " + std::to_string(shape) +
                     "] draws with the walk for every shape")
                        .c_str());
}

void DebrisRenderPass::Run(const PassTarget& target, const DebrisRenderInput& input,
                           const ffglex::FFGLScreenQuad& quad) {
    if (!Built())
        return;
    // Bound again because the binding point is shared by the module, and another pass may have
    // used it since Bin.
    material.Bind(kMaterialBlock.binding, &input.material, sizeof input.material);
    // The tiles with pieces, then the rest; each program discards the other's tiles.
    DrawPass(quad, target, WalkProgram(input.material),
             {{kWalkInputs.fxTex, input.capture},
              {kWalkInputs.atlasTex, input.atlas},
              {kWalkInputs.s0Tex, input.states[0]},
              {kWalkInputs.s1Tex, input.states[1]},
              {kWalkInputs.s2Tex, input.states[2]},
              {kWalkInputs.s3Tex, input.states[3]},
              {kWalkInputs.binTex, input.bins},
              {kWalkInputs.lookTex, looks.texture}},
             [&](ffglex::FFGLShader& p) { SendFrameAndLook(p, kWalkUniforms, input); });
    DrawPass(quad, target, plainProgram,
             {{kPlainInputs.fxTex, input.capture}, {kPlainInputs.binTex, input.bins}},
             [&](ffglex::FFGLShader& p) {
                 // Must be the grid Bin used, or the lookups would land in the wrong tiles.
                 p.Set(kPlainUniforms.binTiles, input.grid.tilesX, input.grid.tilesY);
             });
}

} // namespace fx::debris
