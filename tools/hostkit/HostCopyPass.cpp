/*
 * Draws a HostTexture's picture over a framebuffer with one triangle and a small shader. Build has
 * to succeed before Draw, and building, drawing and destruction need the same GL context current.
 */
#include "HostCopyPass.h"

#include "HostProgram.h"

namespace hostkit {

namespace {
const char kCopyVertex[] = R"(#version 410 core
out vec2 uv;
void main() {
    // One triangle over the whole target: uv corners (0, 0), (2, 0), (0, 2).
    uv = vec2(gl_VertexID == 1 ? 2.0 : 0.0, gl_VertexID == 2 ? 2.0 : 0.0);
    gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char kCopyFragment[] = R"(#version 410 core
uniform sampler2D src;
uniform vec2 maxUV;
in vec2 uv;
out vec4 colour;
void main() {
    colour = texture(src, uv * maxUV);
}
)";
} // namespace

HostCopyPass::~HostCopyPass() {
    // The zero tests let a pass that was never built be destroyed without any GL call.
    if (program)
        glDeleteProgram(program);
    if (vertexArray)
        glDeleteVertexArrays(1, &vertexArray);
}

bool HostCopyPass::Build(std::string* error) {
    program = BuildHostProgram(kCopyVertex, kCopyFragment, "the host's copy", error);
    if (!program)
        return false;
    maxUVLocation = glGetUniformLocation(program, "maxUV");
    // The array stays empty, as the vertex shader works from gl_VertexID alone, but a core context
    // refuses to draw without one bound.
    glGenVertexArrays(1, &vertexArray);
    return true;
}

void HostCopyPass::Draw(const HostTexture& input, const HostFramebuffer& target) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, target.width, target.height);
    glUseProgram(program);
    // A picture 640 wide in a 1280 wide texture gives 0.5, which keeps the unused part out.
    glUniform2f(maxUVLocation, static_cast<float>(input.width) / input.textureWidth,
                static_cast<float>(input.height) / input.textureHeight);
    glBindVertexArray(vertexArray);
    glBindTexture(GL_TEXTURE_2D, input.handle);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Back to the state a host keeps between plugin calls.
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace hostkit
