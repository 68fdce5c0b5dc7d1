/*
 * Draws the shader over one input texture, failing before any drawing when that input is missing.
 */
#include "sdk/ffglqs/Effect.h"

#include "sdk/ffglex/FFGLScopedBindings.h"

namespace ffglqs {

Effect::Effect() {
    SetMinInputs(1);
    SetMaxInputs(1);
}

FFResult Effect::Render(ProcessOpenGLStruct* frame) {
    if (!frame || frame->numInputTextures < 1 || !frame->inputTextures || !frame->inputTextures[0])
        return FF_FAIL;
    const FFGLTextureStruct& input = *frame->inputTextures[0];
    shader.Use();
    SendDefaultUniforms(shader);
    SendParams(shader);
    // Unit 0 must be active before the texture is bound, since a bind acts on the active unit.
    ffglex::ScopedSamplerActivation activateUnit(0);
    ffglex::ScopedTextureBinding bindInput(GL_TEXTURE_2D, input.Handle);
    shader.SetIfPresent(kInputTextureSlot, "inputTexture", 0);
    // The image may fill only part of its texture: width 1920 in 2048 gives 0.9375. A zero
    // hardware size gives 1, avoiding the division.
    shader.SetIfPresent(kMaxUVSlot, "maxUV",
                        input.HardwareWidth ? float(input.Width) / float(input.HardwareWidth) : 1.f,
                        input.HardwareHeight ? float(input.Height) / float(input.HardwareHeight)
                                             : 1.f);
    quad.Draw();
    return FF_SUCCESS;
}

} // namespace ffglqs
