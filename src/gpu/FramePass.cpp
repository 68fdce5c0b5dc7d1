#include "gpu/FramePass.h"

#include "gpu/TextureUnits.h"

namespace fx {

void BindTarget(PassTarget target) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, target.width, target.height);
}

void DrawPass(const ffglex::FFGLScreenQuad& quad, PassTarget target, ffglex::FFGLShader& program,
              std::initializer_list<PassInput> inputs,
              const std::function<void(ffglex::FFGLShader&)>& setUniforms) {
    BindTarget(target);
    program.Use();
    GLuint unit = 0;
    for (const PassInput& input : inputs)
        BindTexture(program, input.sampler, unit++, input.texture);
    setUniforms(program);
    quad.Draw();
}

} // namespace fx
