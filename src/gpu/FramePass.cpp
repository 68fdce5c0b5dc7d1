/*
 * Runs one pass from start to finish: DrawPass binds the target, then the program and its inputs,
 * and draws the quad last.
 */
#include "gpu/FramePass.h"

namespace fx {

void PassTarget::Bind() const {
    if (host) {
        host->BindHostTarget();
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
}

void BindInput(ffglex::FFGLShader& program, const ffglex::Sampler& sampler, GLuint texture,
               GLuint samplerObject) {
    const int unit = program.SamplerUnit(sampler);
    // Stops here because a unit of -1 would reach glBindSampler as 4294967295.
    if (unit < 0)
        return;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLuint>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindSampler(static_cast<GLuint>(unit), samplerObject);
}

void DrawPass(const ffglex::FFGLScreenQuad& quad, const PassTarget& target,
              ffglex::FFGLShader& program, std::initializer_list<PassInput> inputs,
              const std::function<void(ffglex::FFGLShader&)>& setUniforms) {
    target.Bind();
    program.Use();
    for (const PassInput& input : inputs)
        BindInput(program, input.sampler, input.texture, input.samplerObject);
    // Runs after the listed inputs, so a texture it binds on one of their units replaces theirs.
    setUniforms(program);
    quad.Draw();
}

} // namespace fx
