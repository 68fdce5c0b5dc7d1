#pragma once
// The one record of the host's GL state around a call that draws or creates GL objects: taken
// once when the call starts, which also sets every piece of state the module's draws rely on,
// and given back once, exactly, when the call returns. In between the module binds what it
// needs and restores nothing.
#include "sdk/ffglex/GL.h"
#include "sdk/ffglex/LegacyGLState.h"

namespace ffglex {

class GLStateBackup {
public:
    // The texture and sampler units a module may bind: the fragment stage's guaranteed 16.
    static constexpr int kUnits = 16;
    // Draw buffers whose colour masks and blending are recorded.
    static constexpr int kDrawBuffers = 8;
    // Viewport indices recorded: the guaranteed 16. The module's glViewport sets them all.
    static constexpr int kViewports = 16;
    // The uniform-buffer binding points a module may bind: its blocks' (kMaterialBlockBinding).
    static constexpr int kUniformBufferBindings = 1;
    // Capabilities that change what a full-screen draw or a clear writes; all are off while the
    // module works. Blending and the scissor test, which have a state per draw buffer and per
    // viewport, are recorded apart.
    static constexpr int kCapabilityCount = 23;

    GLStateBackup();
    ~GLStateBackup();
    GLStateBackup(const GLStateBackup&) = delete;
    GLStateBackup& operator=(const GLStateBackup&) = delete;

private:
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    int viewportCount = 0;
    GLfloat viewports[kViewports][4] = {};
    GLint program = 0;
    GLint vertexArray = 0;
    GLint arrayBuffer = 0;
    GLint unpackBuffer = 0;
    GLint uniformBuffer = 0;
    struct BufferRange {
        GLint buffer = 0;
        GLint64 start = 0, size = 0;
    } uniformBuffers[kUniformBufferBindings];
    GLint activeUnit = GL_TEXTURE0;
    GLint textures[kUnits] = {};
    GLint samplers[kUnits] = {};
    GLfloat clearColour[4] = {};
    // Front and back: a compatibility context may fill one face and outline the other.
    GLint polygonModes[2] = {GL_FILL, GL_FILL};
    GLint provokingVertex = GL_LAST_VERTEX_CONVENTION;
    bool clipControl = false;
    GLint clipOrigin = GL_LOWER_LEFT;
    GLint clipDepthMode = GL_NEGATIVE_ONE_TO_ONE;
    int drawBuffers = 0;
    GLboolean colourMasks[kDrawBuffers][4] = {};
    bool blending[kDrawBuffers] = {};
    bool scissorTest = false;
    bool enabled[kCapabilityCount] = {};
    LegacyGLState legacy;
};

} // namespace ffglex
