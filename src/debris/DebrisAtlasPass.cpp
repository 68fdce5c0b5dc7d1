/*
 * Compiles the atlas program and, on each Run, draws one full-screen quad that reads the previous
 * atlas and writes the next, so the target must not be the texture passed as previousAtlas.
 */
#include "debris/DebrisAtlasPass.h"

#include "debris/DebrisAtlasShader.h"
#include "debris/DebrisCommonGlsl.h"
#include "gpu/PassPrelude.h"

#include <string>

namespace fx::debris {

namespace {
const ffglex::ProgramTable kAtlasTable = {
    {{"fxTex", 0}, {"prevAtlas", 1}, {"s0Tex", 2}, {"s2Tex", 3}}, {{"aspect"}}};
} // namespace

std::string DebrisAtlasPass::FragmentText() {
    // The version line has to come first, and the shared text must precede the body, which calls
    // its pieceState.
    return std::string("#version 410 core\n") + kDebrisCommonGlsl + kDebrisAtlasFS;
}

bool DebrisAtlasPass::Build() {
    return program.Compile(PassSources("DebrisAtlas", FragmentText(), kAtlasTable));
}

void DebrisAtlasPass::Release() {
    program.FreeGLResources();
}

void DebrisAtlasPass::Run(const PassTarget& target, const DebrisAtlasInput& input,
                          const ffglex::FFGLScreenQuad& quad) {
    if (!Built())
        return;
    DrawPass(quad, target, program,
             {{"fxTex", input.capture},
              {"prevAtlas", input.previousAtlas},
              {"s0Tex", input.state0},
              {"s2Tex", input.state2}},
             [&](ffglex::FFGLShader& p) { p.Set("aspect", input.aspect); });
}

} // namespace fx::debris
