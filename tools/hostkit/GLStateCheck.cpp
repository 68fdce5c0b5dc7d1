#include "GLStateCheck.h"

#include <GL/glew.h>

#include <cstdio>

namespace hostkit {

namespace {
GLint integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

struct BindingQuery {
    GLenum query;
    const char* what;
};

const BindingQuery kBufferBindings[] = {
    {GL_ARRAY_BUFFER_BINDING, "array buffer"},
    {GL_ELEMENT_ARRAY_BUFFER_BINDING, "element buffer"},
    {GL_UNIFORM_BUFFER_BINDING, "uniform buffer"},
    {GL_PIXEL_PACK_BUFFER_BINDING, "pixel-pack buffer"},
    {GL_PIXEL_UNPACK_BUFFER_BINDING, "pixel-unpack buffer"},
    {GL_DRAW_INDIRECT_BUFFER_BINDING, "draw-indirect buffer"},
    {GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, "transform-feedback buffer"},
    {GL_COPY_READ_BUFFER_BINDING, "copy-read buffer"},
    {GL_COPY_WRITE_BUFFER_BINDING, "copy-write buffer"},
    {GL_TEXTURE_BUFFER_BINDING, "texture buffer"},
};

const BindingQuery kTextureBindings[] = {
    {GL_TEXTURE_BINDING_1D, "1D"},
    {GL_TEXTURE_BINDING_2D, "2D"},
    {GL_TEXTURE_BINDING_3D, "3D"},
    {GL_TEXTURE_BINDING_RECTANGLE, "rectangle"},
    {GL_TEXTURE_BINDING_CUBE_MAP, "cube map"},
    {GL_TEXTURE_BINDING_2D_ARRAY, "2D array"},
    {GL_TEXTURE_BINDING_BUFFER, "buffer"},
};

// The plugin may use units 0..15; a few more are checked in case one strays.
const int kCheckedTextureUnits = 32;

// A plugin may draw into several buffers at once; each has its own colour mask.
const int kCheckedDrawBuffers = 8;

std::string errorName(GLenum error) {
    switch (error) {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    default: {
        char text[16];
        std::snprintf(text, sizeof text, "0x%04X", error);
        return text;
    }
    }
}

// The host's pending error must come back first and alone; any other error is the plugin's.
void checkErrors(GLenum hostError, std::vector<std::string>* problems) {
    GLenum error = glGetError();
    if (hostError != GL_NO_ERROR) {
        if (error == GL_NO_ERROR)
            problems->push_back("the host's pending " + errorName(hostError) + " was taken");
        else if (error != hostError)
            problems->push_back(errorName(error) + " pending instead of the host's " +
                                errorName(hostError));
        if (error != GL_NO_ERROR)
            error = glGetError();
    }
    for (int i = 0; i < 8 && error != GL_NO_ERROR; ++i, error = glGetError())
        problems->push_back("GL error " + errorName(error) + " raised");
}
} // namespace

HostGLState CaptureHostState() {
    HostGLState state;
    state.framebuffer = static_cast<unsigned int>(integer(GL_DRAW_FRAMEBUFFER_BINDING));
    glGetIntegerv(GL_VIEWPORT, state.viewport);
    return state;
}

std::vector<std::string> CheckHostState(const HostGLState& expected) {
    std::vector<std::string> problems;
    auto expect = [&problems](bool ok, const std::string& what) {
        if (!ok)
            problems.push_back(what);
    };

    checkErrors(expected.pendingError, &problems);
    expect(integer(GL_CURRENT_PROGRAM) == 0,
           "program " + std::to_string(integer(GL_CURRENT_PROGRAM)) + " left in use");
    GLint activeUnit = integer(GL_ACTIVE_TEXTURE);
    expect(activeUnit == GL_TEXTURE0,
           "active texture unit " + std::to_string(activeUnit - GL_TEXTURE0) + " instead of 0");
    GLint units = integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    for (int unit = 0; unit < units && unit < kCheckedTextureUnits; ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        for (const BindingQuery& binding : kTextureBindings)
            expect(integer(binding.query) == 0, std::string(binding.what) +
                                                    " texture left bound on unit " +
                                                    std::to_string(unit));
    }
    glActiveTexture(static_cast<GLenum>(activeUnit));
    for (const BindingQuery& binding : kBufferBindings)
        expect(integer(binding.query) == 0, std::string(binding.what) + " left bound");
    expect(integer(GL_VERTEX_ARRAY_BINDING) == 0, "vertex array left bound");
    expect(integer(GL_TRANSFORM_FEEDBACK_BINDING) == 0, "transform feedback object left bound");

    expect(!glIsEnabled(GL_BLEND), "blending left enabled");
    expect(integer(GL_BLEND_EQUATION_RGB) == GL_FUNC_ADD &&
               integer(GL_BLEND_EQUATION_ALPHA) == GL_FUNC_ADD,
           "blend equation changed");
    expect(integer(GL_BLEND_SRC_RGB) == GL_ONE && integer(GL_BLEND_SRC_ALPHA) == GL_ONE &&
               integer(GL_BLEND_DST_RGB) == GL_ZERO && integer(GL_BLEND_DST_ALPHA) == GL_ZERO,
           "blend factors changed");
    expect(!glIsEnabled(GL_DEPTH_TEST), "depth test left enabled");
    expect(!glIsEnabled(GL_CULL_FACE), "face culling left enabled");
    expect(!glIsEnabled(GL_SCISSOR_TEST), "scissor test left enabled");
    expect(!glIsEnabled(GL_RASTERIZER_DISCARD), "rasterizer discard left enabled");
    GLint polygonMode[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    expect(polygonMode[0] == GL_FILL, "polygon mode not fill");
    expect(integer(GL_FRONT_FACE) == GL_CCW, "front face not counter-clockwise");
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    expect(depthWrites == GL_TRUE, "depth writes left off");
    expect(integer(GL_DEPTH_FUNC) == GL_LESS, "depth function not GL_LESS");
    std::string masked;
    int maskedCount = 0;
    GLint drawBuffers = integer(GL_MAX_DRAW_BUFFERS);
    for (int buffer = 0; buffer < drawBuffers && buffer < kCheckedDrawBuffers; ++buffer) {
        GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        glGetBooleani_v(GL_COLOR_WRITEMASK, static_cast<GLuint>(buffer), mask);
        if (!(mask[0] && mask[1] && mask[2] && mask[3])) {
            masked += (masked.empty() ? "" : ", ") + std::to_string(buffer);
            ++maskedCount;
        }
    }
    expect(maskedCount == 0, "colour writes masked on draw buffer" +
                                 std::string(maskedCount > 1 ? "s " : " ") + masked);

    GLint drawFbo = integer(GL_DRAW_FRAMEBUFFER_BINDING);
    GLint readFbo = integer(GL_READ_FRAMEBUFFER_BINDING);
    expect(static_cast<unsigned int>(drawFbo) == expected.framebuffer,
           "draw framebuffer " + std::to_string(drawFbo) + " instead of the host's " +
               std::to_string(expected.framebuffer));
    expect(static_cast<unsigned int>(readFbo) == expected.framebuffer,
           "read framebuffer " + std::to_string(readFbo) + " instead of the host's " +
               std::to_string(expected.framebuffer));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    expect(viewport[0] == expected.viewport[0] && viewport[1] == expected.viewport[1] &&
               viewport[2] == expected.viewport[2] && viewport[3] == expected.viewport[3],
           "viewport changed");
    return problems;
}

void GLStateCheck::Before(const CallRecord&) {
    expected = CaptureHostState();
    expected.pendingError = nextPendingError;
    nextPendingError = GL_NO_ERROR;
}

void GLStateCheck::After(const CallRecord&, std::vector<std::string>* problems) {
    for (std::string& problem : CheckHostState(expected))
        problems->push_back(std::move(problem));
}

} // namespace hostkit
