#pragma once
// The one record of the host's GL state around a call that draws or creates GL objects: taken
// once when the call starts, which also sets every piece of state the module's draws rely on,
// and given back once, exactly, when the call returns. In between the module binds what it
// needs and restores nothing.
#include "sdk/ffglex/GL.h"

namespace ffglex {

class GLStateBackup {
public:
    // The texture and sampler units a module may bind: the fragment stage's guaranteed 16.
    static constexpr int kUnits = 16;
    // Draw buffers whose colour masks are recorded.
    static constexpr int kDrawBuffers = 8;
    // The uniform-buffer binding points a module may bind: its blocks' (kMaterialBlockBinding).
    static constexpr int kUniformBufferBindings = 1;
    // Capabilities that change what a full-screen draw or a clear writes; all are off while the
    // module works.
    static constexpr int kCapabilityCount = 25;

    GLStateBackup();
    ~GLStateBackup();
    GLStateBackup(const GLStateBackup&) = delete;
    GLStateBackup& operator=(const GLStateBackup&) = delete;

private:
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    GLint viewport[4] = {};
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
    GLint polygonMode = GL_FILL;
    int drawBuffers = 0;
    GLboolean colourMasks[kDrawBuffers][4] = {};
    bool enabled[kCapabilityCount] = {};
};

} // namespace ffglex
