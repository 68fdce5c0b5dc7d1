/*
 * Draws the debris pieces with the help of a coarse tile grid, which tells the pieces that may
 * reach a tile from those that cannot. Build compiles the programs and creates two float tables.
 * Each frame Bin has to come before Run: it fills the look table and the tile bit masks, and
 * returns the mask texture that Run expects in input.bins. Run then covers the target with two
 * draws, a walk for tiles with pieces and a plain program for the rest. A walk built for the
 * current shape is used once ready; until then, or after a failure, the general walk stands in.
 */
#include "debris/DebrisRenderPass.h"

#include "debris/DebrisBinShader.h"
#include "debris/DebrisCommonGlsl.h"
#include "debris/DebrisLookGlsl.h"
#include "debris/DebrisLookShader.h"
#include "debris/DebrisRenderShader.h"
#include "debris/DebrisSimulationPass.h"
#include "gpu/PassPrelude.h"
#include "sdk/ffglex/FFGLLog.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace fx::debris {

namespace {
// The frame's timing, the material's look and the tile grid, as SendFrameAndLook sends them to
// every program; `unread` are optional: the program, or some of its variants, do not read them.
std::vector<ffglex::UniformName> FrameAndLook(std::initializer_list<const char*> unread) {
    std::vector<ffglex::UniformName> uniforms = {
        {"lastDt"},    {"aspect"}, {"ptime"},  {"mLife"},  {"mStretch"}, {"mExpand"}, {"mTwinkle"},
        {"mAdditive"}, {"mQuant"}, {"mFlutA"}, {"mFlutW"}, {"mShape"},   {"binTiles"}};
    // The || keeps an earlier match, which the comparison with the next name would otherwise reset
    // to false. A misspelt name in unread matches nothing and leaves its uniform required.
    for (ffglex::UniformName& uniform : uniforms)
        for (const char* name : unread)
            uniform.optional = uniform.optional || std::strcmp(uniform.name, name) == 0;
    return uniforms;
}
// Must stay above kBinTable, which copies it: objects in one source file are initialised from top
// to bottom.
const std::vector<ffglex::SamplerUnit> kStateSamplers = {
    {"s0Tex", 2}, {"s1Tex", 3}, {"s2Tex", 4}, {"s3Tex", 5}};

// The walk for one shape reads each piece's look from the look table, where the walk for every
// shape computes it from the states and the material; a shape without pictures leaves the atlas.
const ffglex::ProgramTable kWalkTable = {
    {{"fxTex", 0},
     {"atlasTex", 1, true},
     {"s0Tex", 2, true},
     {"s1Tex", 3, true},
     {"s2Tex", 4, true},
     {"s3Tex", 5, true},
     {"binTex", 6},
     {"lookTex", 7, true}},
    FrameAndLook({"lastDt", "ptime", "mLife", "mStretch", "mExpand", "mTwinkle", "mAdditive",
                  "mFlutA", "mFlutW", "mShape"})};
const ffglex::ProgramTable kPlainTable = {{{"fxTex", 0}, {"binTex", 6}}, {{"binTiles"}}};
const ffglex::ProgramTable kLookTable = {
    {{"atlasTex", 1}, {"s0Tex", 2}, {"s1Tex", 3}, {"s2Tex", 4}, {"s3Tex", 5}},
    FrameAndLook({"binTiles", "mAdditive", "mQuant"})};
const ffglex::ProgramTable kBinTable = {kStateSamplers,
                                        FrameAndLook({"mAdditive", "mLife", "ptime"})};

std::string Prelude(const std::string& defines) {
    // GLSL wants #version before anything else, and the defines must precede the look text, which
    // tests DEBRIS_SHAPE with #ifdef.
    return std::string("#version 410 core\n") + defines + kDebrisCommonGlsl + kDebrisLookGlsl;
}
// The frame's timing, the material's look and the tile grid; a program that does not read one of
// them (or holds the shape as a constant) skips it.
void SendFrameAndLook(ffglex::FFGLShader& program, const DebrisRenderInput& input) {
    program.Set("lastDt", input.lastDt);
    program.Set("aspect", input.aspect);
    program.Set("ptime", input.ptime);
    const DebrisLook& look = input.look;
    program.Set("mLife", look.mLife);
    program.Set("mStretch", look.mStretch);
    program.Set("mExpand", look.mExpand);
    program.Set("mTwinkle", look.mTwinkle);
    program.Set("mAdditive", look.mAdditive);
    program.Set("mQuant", look.mQuant);
    program.Set("mFlutA", look.mFlutA);
    program.Set("mFlutW", look.mFlutW);
    program.Set("mShape", look.mShape);
    program.Set("binTiles", input.grid.tilesX, input.grid.tilesY);
}
} // namespace

std::string DebrisRenderPass::WalkText(int shape) {
    std::string defines = "#define DEBRIS_PIECES\n";
    // A shape outside the range, such as the -1 Build passes, gets no DEBRIS_SHAPE, so the text
    // keeps mShape as a uniform and serves every shape.
    if (shape >= 0 && shape < kShapePrograms)
        defines += "#define DEBRIS_SHAPE " + std::to_string(shape) + "\n";
    return Prelude(defines) + kDebrisRenderFS;
}

std::string DebrisRenderPass::PlainText() {
    return Prelude("") + kDebrisRenderFS;
}

std::string DebrisRenderPass::LookText() {
    return Prelude("") + kDebrisLookFS;
}

std::string DebrisRenderPass::BinText() {
    return std::string("#version 410 core\n") + kDebrisCommonGlsl + kDebrisBinFS;
}

bool DebrisRenderPass::Build(Walk walk) {
    walkKind = walk;
    // The chain stops at the first failure; what follows is then not created and no shape walk is
    // requested. The shape walks stay out of the result because the general walk can replace any
    // of them.
    const bool built =
        program.Compile(PassSources("DebrisWalk any shape", WalkText(-1), kWalkTable)) &&
        plainProgram.Compile(PassSources("DebrisPlain", PlainText(), kPlainTable)) &&
        lookProgram.Compile(PassSources("DebrisLook", LookText(), kLookTable)) &&
        binProgram.Compile(PassSources("DebrisBin", BinText(), kBinTable)) &&
        looks.Create(kPieceCount, kLookRows, GL_RGBA32F) &&
        bins.Create(BinGrid::kBinGridSize, BinGrid::kBinGridSize, GL_RGBA32F);
    // Every shape's walk now, so that choosing a material during the show never waits for a
    // compile: in the driver's background where it has one, else here.
    for (int shape = 0; built && walk == Walk::PerShape && shape < kShapePrograms; ++shape)
        if (!shapePrograms[shape].Request(PassSources("DebrisWalk shape " + std::to_string(shape),
                                                      WalkText(shape), kWalkTable)))
            FallBack(shape);
    return built;
}

BinGrid BinGrid::For(int outputWidth, int outputHeight, int tilePixels) {
    const int longest = std::max({outputWidth, outputHeight, 1});
    // The last term is the longest side divided by kBinGridSize, rounded up. It enlarges the tile
    // when needed so that neither columns nor rows can exceed the bins texture.
    const int tile = std::max({tilePixels, 1, (longest + kBinGridSize - 1) / kBinGridSize});
    BinGrid grid;
    grid.columns = std::max(1, (outputWidth + tile - 1) / tile);
    grid.rows = std::max(1, (outputHeight + tile - 1) / tile);
    // Kept fractional where columns and rows round up. With 1920 x 1080 and a tile of 16, the grid
    // is 120 x 68 but tilesY is 67.5, so the last row spans 67 / 67.5 to 68 / 67.5 and ends just
    // past the frame's top, keeping tiles aligned with pixels.
    grid.tilesX = static_cast<float>(std::max(outputWidth, 1)) / static_cast<float>(tile);
    grid.tilesY = static_cast<float>(std::max(outputHeight, 1)) / static_cast<float>(tile);
    return grid;
}

void DebrisRenderPass::Release() {
    program.FreeGLResources();
    for (int shape = 0; shape < kShapePrograms; ++shape) {
        shapePrograms[shape].FreeGLResources();
        // Clearing the mark lets a later Build try this shape's walk again.
        shapeFailed[shape] = false;
    }
    plainProgram.FreeGLResources();
    lookProgram.FreeGLResources();
    binProgram.FreeGLResources();
    looks.Release();
    bins.Release();
}

GLuint DebrisRenderPass::Bin(const DebrisRenderInput& input, const ffglex::FFGLScreenQuad& quad) {
    const auto sendFrameAndLook = [&](ffglex::FFGLShader& p) { SendFrameAndLook(p, input); };
    // Filled whichever walk will draw, since a shape's own walk may become ready between this call
    // and Run.
    DrawPass(quad, looks, lookProgram,
             {{"atlasTex", input.atlas},
              {"s0Tex", input.states[0]},
              {"s1Tex", input.states[1]},
              {"s2Tex", input.states[2]},
              {"s3Tex", input.states[3]}},
             sendFrameAndLook);
    // Only the grid's corner of the fixed-size texture is drawn, so lookups must stay within
    // columns x rows.
    DrawPass(quad, PassTarget(bins, input.grid.columns, input.grid.rows), binProgram,
             {{"s0Tex", input.states[0]},
              {"s1Tex", input.states[1]},
              {"s2Tex", input.states[2]},
              {"s3Tex", input.states[3]}},
             sendFrameAndLook);
    // The pass keeps ownership, and the next Bin overwrites the contents.
    return bins.texture;
}

ffglex::FFGLShader& DebrisRenderPass::WalkProgram(int shape) {
    // The range tests come before shapeFailed[shape], so an unknown shape never indexes the array.
    if (walkKind == Walk::General || shape < 0 || shape >= kShapePrograms || shapeFailed[shape])
        return program;
    ffglex::FFGLShader& walk = shapePrograms[shape];
    switch (walk.Poll()) {
    case ffglex::ProgramState::Ready:
        return walk;
    case ffglex::ProgramState::Building:
        // Nothing waits here: this frame uses the general walk and the next call polls again.
        return program;
    case ffglex::ProgramState::Failed:
        break;
    }
    // Reached only after a failed compile. The mark it sets makes later calls return at the first
    // test, so the failure is logged once rather than every frame.
    FallBack(shape);
    return program;
}

void DebrisRenderPass::FallBack(int shape) {
    // The index is not checked here; both callers pass one within 0 to kShapePrograms - 1.
    shapeFailed[shape] = true;
    ffglex::FFGLLog(("Fallback: [DebrisWalk shape " + std::to_string(shape) +
                     "] draws with the walk for every shape")
                        .c_str());
}

void DebrisRenderPass::Run(const PassTarget& target, const DebrisRenderInput& input,
                           const ffglex::FFGLScreenQuad& quad) {
    // Without a successful Build the target is left as it was.
    if (!Built())
        return;
    // The tiles with pieces, then the rest; each program discards the other's tiles.
    DrawPass(quad, target, WalkProgram(input.look.mShape),
             {{"fxTex", input.capture},
              {"atlasTex", input.atlas},
              {"s0Tex", input.states[0]},
              {"s1Tex", input.states[1]},
              {"s2Tex", input.states[2]},
              {"s3Tex", input.states[3]},
              {"binTex", input.bins},
              {"lookTex", looks.texture}},
             [&](ffglex::FFGLShader& p) { SendFrameAndLook(p, input); });
    // Uses the same binTiles as the walk and as Bin; with a different grid the two programs would
    // disagree about which tiles are empty, leaving gaps or drawing tiles twice.
    DrawPass(
        quad, target, plainProgram, {{"fxTex", input.capture}, {"binTex", input.bins}},
        [&](ffglex::FFGLShader& p) { p.Set("binTiles", input.grid.tilesX, input.grid.tilesY); });
}

} // namespace fx::debris
