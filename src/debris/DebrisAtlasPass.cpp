#include "debris/DebrisAtlasPass.h"

#include "debris/DebrisAtlasShader.h"
#include "debris/DebrisCommonGlsl.h"
#include "debris/DebrisPassDraw.h"
#include "gpu/PassPrelude.h"

#include <string>

namespace fx::debris {

std::string DebrisAtlasPass::FragmentText() {
    return std::string("#version 410 core\n") + kDebrisCommonGlsl + kDebrisAtlasFS;
}

bool DebrisAtlasPass::Build() {
    return program.Compile(fx::kPassThroughVertex, FragmentText());
}

void DebrisAtlasPass::Release() {
    program.FreeGLResources();
}

void DebrisAtlasPass::Run(const DebrisAtlasInput& input, const ffglex::FFGLScreenQuad& quad) {
    if (!Built())
        return;
    program.Use();
    program.Set("aspect", input.aspect);
    DrawPass(program, quad,
             {{"fxTex", kCaptureUnit, input.capture},
              {"prevAtlas", kPreviousAtlasUnit, input.previousAtlas},
              {"s0Tex", kState0Unit, input.state0},
              {"s2Tex", kState2Unit, input.state2}});
}

} // namespace fx::debris
