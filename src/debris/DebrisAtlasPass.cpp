/*
 * Compiles and runs the full-screen draw that carries the piece atlas from one texture into
 * another. Build requests the program, Finish waits for it, and Run draws once it is ready,
 * handing over four textures and the aspect ratio. The pass owns nothing but the program; the
 * caller picks the target, which must differ from previousAtlas because the shader samples that
 * texture while it writes.
 */
#include "debris/DebrisAtlasPass.h"

#include "debris/DebrisAtlasShader.h"
#include "debris/DebrisCommonGlsl.h"
#include "debris/DebrisMaterial.h"
#include "gpu/PassPrelude.h"

#include <vector>

namespace fx::debris {

namespace {
struct AtlasInputs : ffglex::ProgramInputs {
    ffglex::Sampler fxTex{this, "fxTex", 0};
    ffglex::Sampler prevAtlas{this, "prevAtlas", 1};
    ffglex::Sampler s0Tex{this, "s0Tex", 2};
    ffglex::Sampler s2Tex{this, "s2Tex", 3};
} const kAtlasInputs;
struct AtlasUniforms : ffglex::ProgramUniforms {
    ffglex::FloatUniform aspect{this, "aspect"};
} const kAtlasUniforms;
// Every debris text declares the material block; the atlas reads none of it.
const ffglex::ProgramTable kAtlasTable = {&kAtlasInputs, &kAtlasUniforms, &kOptionalMaterialBlock};
} // namespace

ffglex::ShaderSource DebrisAtlasPass::FragmentText() {
    // The order matters: #version has to come first, and the atlas body calls pieceState from the
    // shared text.
    return std::vector<ffglex::ShaderPart>{{"prelude", "#version 410 core\n"},
                                           {"DebrisCommonGlsl", kDebrisCommonGlsl},
                                           {"DebrisAtlasShader", kDebrisAtlasFS}};
}

bool DebrisAtlasPass::Build() {
    return program.Request(PassSources("DebrisAtlas", FragmentText(), kAtlasTable));
}

void DebrisAtlasPass::Release() {
    program.FreeGLResources();
}

void DebrisAtlasPass::Run(const PassTarget& target, const DebrisAtlasInput& input,
                          const ffglex::FFGLScreenQuad& quad) {
    // Until the program is ready the target is left undrawn.
    if (!Built())
        return;
    DrawPass(quad, target, program,
             {{kAtlasInputs.fxTex, input.capture},
              {kAtlasInputs.prevAtlas, input.previousAtlas},
              {kAtlasInputs.s0Tex, input.state0},
              {kAtlasInputs.s2Tex, input.state2}},
             [&](ffglex::FFGLShader& p) { p.Set(kAtlasUniforms.aspect, input.aspect); });
}

} // namespace fx::debris
