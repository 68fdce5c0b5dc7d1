#include "debris/DebrisRenderPass.h"

#include "debris/DebrisBinShader.h"
#include "debris/DebrisCommonGlsl.h"
#include "debris/DebrisPassDraw.h"
#include "debris/DebrisRenderShader.h"
#include "framework/FramePass.h"
#include "framework/shaders/PassShaders.h"

#include <string>

namespace fx::debris {

namespace {
std::string Prelude() {
    return std::string("#version 410 core\n") + kDebrisCommonGlsl;
}
} // namespace

bool DebrisRenderPass::Build() {
    return binProgram.Compile(fx::kPassThroughVertex, Prelude() + kDebrisBinFS) &&
           bins.Create(kBinColumns, kBinRows, GL_RGBA32F);
}

bool DebrisRenderPass::BuildShape(int shape) {
    if (shape < 0 || shape >= kShapeCount)
        return false;
    if (programs[shape].IsReady())
        return true;
    const std::string define = "#define DEBRIS_SHAPE " + std::to_string(shape) + "\n";
    return programs[shape].Compile(fx::kPassThroughVertex, Prelude() + define + kDebrisRenderFS);
}

void DebrisRenderPass::Release() {
    for (ffglex::FFGLShader& program : programs)
        program.FreeGLResources();
    binProgram.FreeGLResources();
    bins.Release();
}

GLuint DebrisRenderPass::Bin(const DebrisRenderInput& input, const ffglex::FFGLScreenQuad& quad) {
    fx::BindTarget(bins);
    binProgram.Use();
    binProgram.Set("lastDt", input.lastDt);
    binProgram.Set("aspect", input.aspect);
    binProgram.Set("mStretch", input.look.mStretch);
    binProgram.Set("mExpand", input.look.mExpand);
    binProgram.Set("mFlutA", input.look.mFlutA);
    binProgram.Set("binTiles", static_cast<float>(kBinColumns), static_cast<float>(kBinRows));
    DrawPass(binProgram, quad,
             {{"s0Tex", kState0Unit, input.states[0]},
              {"s1Tex", kState0Unit + 1, input.states[1]},
              {"s2Tex", kState0Unit + 2, input.states[2]},
              {"s3Tex", kState0Unit + 3, input.states[3]}});
    return bins.texture;
}

void DebrisRenderPass::Run(const DebrisRenderInput& input, const ffglex::FFGLScreenQuad& quad) {
    if (!Built() || !ShapeBuilt(input.look.mShape))
        return;
    ffglex::FFGLShader& program = programs[input.look.mShape];
    program.Use();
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
    DrawPass(program, quad,
             {{"fxTex", kCaptureUnit, input.capture},
              {"atlasTex", kAtlasUnit, input.atlas},
              {"s0Tex", kState0Unit, input.states[0]},
              {"s1Tex", kState0Unit + 1, input.states[1]},
              {"s2Tex", kState0Unit + 2, input.states[2]},
              {"s3Tex", kState0Unit + 3, input.states[3]},
              {"binTex", kBinUnit, input.bins}});
}

} // namespace fx::debris
