#include "debris/DebrisRenderPass.h"

#include "debris/DebrisBinShader.h"
#include "debris/DebrisCommonGlsl.h"
#include "debris/DebrisLookGlsl.h"
#include "debris/DebrisLookShader.h"
#include "debris/DebrisPassDraw.h"
#include "debris/DebrisRenderShader.h"
#include "debris/DebrisSimulationPass.h"
#include "gpu/FramePass.h"
#include "gpu/PassPrelude.h"

#include <algorithm>
#include <string>

namespace fx::debris {

namespace {
std::string Prelude(const std::string& defines) {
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
    const bool built = program.Compile(fx::kPassThroughVertex, WalkText(-1)) &&
                       plainProgram.Compile(fx::kPassThroughVertex, PlainText()) &&
                       lookProgram.Compile(fx::kPassThroughVertex, LookText()) &&
                       binProgram.Compile(fx::kPassThroughVertex, BinText()) &&
                       looks.Create(kPieceCount, kLookRows, GL_RGBA32F) &&
                       bins.Create(BinGrid::kBinGridSize, BinGrid::kBinGridSize, GL_RGBA32F);
    // Every shape's walk now, so that choosing a material during the show never waits for a
    // compile: in the driver's background where it has one, else here.
    for (int shape = 0; built && walk == Walk::PerShape && shape < kShapePrograms; ++shape)
        shapeFailed[shape] = !shapePrograms[shape].Request(fx::kPassThroughVertex, WalkText(shape));
    return built;
}

BinGrid BinGrid::For(int outputWidth, int outputHeight, int tilePixels) {
    const int longest = std::max({outputWidth, outputHeight, 1});
    const int tile = std::max({tilePixels, 1, (longest + kBinGridSize - 1) / kBinGridSize});
    BinGrid grid;
    grid.columns = std::max(1, (outputWidth + tile - 1) / tile);
    grid.rows = std::max(1, (outputHeight + tile - 1) / tile);
    grid.tilesX = static_cast<float>(std::max(outputWidth, 1)) / static_cast<float>(tile);
    grid.tilesY = static_cast<float>(std::max(outputHeight, 1)) / static_cast<float>(tile);
    return grid;
}

void DebrisRenderPass::Release() {
    program.FreeGLResources();
    for (int shape = 0; shape < kShapePrograms; ++shape) {
        shapePrograms[shape].FreeGLResources();
        shapeFailed[shape] = false;
    }
    plainProgram.FreeGLResources();
    lookProgram.FreeGLResources();
    binProgram.FreeGLResources();
    looks.Release();
    bins.Release();
}

GLuint DebrisRenderPass::Bin(const DebrisRenderInput& input, const ffglex::FFGLScreenQuad& quad) {
    glBindFramebuffer(GL_FRAMEBUFFER, looks.fbo);
    glViewport(0, 0, kPieceCount, kLookRows);
    lookProgram.Use();
    SendFrameAndLook(lookProgram, input);
    DrawPass(lookProgram, quad,
             {{"atlasTex", kAtlasUnit, input.atlas},
              {"s0Tex", kState0Unit, input.states[0]},
              {"s1Tex", kState0Unit + 1, input.states[1]},
              {"s2Tex", kState0Unit + 2, input.states[2]},
              {"s3Tex", kState0Unit + 3, input.states[3]}});

    const BinGrid& grid = input.grid;
    glBindFramebuffer(GL_FRAMEBUFFER, bins.fbo);
    glViewport(0, 0, grid.columns, grid.rows);
    binProgram.Use();
    SendFrameAndLook(binProgram, input);
    DrawPass(binProgram, quad,
             {{"s0Tex", kState0Unit, input.states[0]},
              {"s1Tex", kState0Unit + 1, input.states[1]},
              {"s2Tex", kState0Unit + 2, input.states[2]},
              {"s3Tex", kState0Unit + 3, input.states[3]}});
    return bins.texture;
}

ffglex::FFGLShader& DebrisRenderPass::WalkProgram(int shape) {
    if (walkKind == Walk::General || shape < 0 || shape >= kShapePrograms || shapeFailed[shape])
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
    shapeFailed[shape] = true;
    return program;
}

void DebrisRenderPass::Run(const DebrisRenderInput& input, const ffglex::FFGLScreenQuad& quad) {
    if (!Built())
        return;
    // The tiles with pieces, then the rest; each program discards the other's tiles.
    ffglex::FFGLShader& walk = WalkProgram(input.look.mShape);
    walk.Use();
    SendFrameAndLook(walk, input);
    DrawPass(walk, quad,
             {{"fxTex", kCaptureUnit, input.capture},
              {"atlasTex", kAtlasUnit, input.atlas},
              {"s0Tex", kState0Unit, input.states[0]},
              {"s1Tex", kState0Unit + 1, input.states[1]},
              {"s2Tex", kState0Unit + 2, input.states[2]},
              {"s3Tex", kState0Unit + 3, input.states[3]},
              {"binTex", kBinUnit, input.bins},
              {"lookTex", kLookUnit, looks.texture}});

    plainProgram.Use();
    plainProgram.Set("binTiles", input.grid.tilesX, input.grid.tilesY);
    DrawPass(plainProgram, quad,
             {{"fxTex", kCaptureUnit, input.capture}, {"binTex", kBinUnit, input.bins}});
}

} // namespace fx::debris
