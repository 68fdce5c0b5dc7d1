#pragma once
// The frame's one rule for GL state: the frame entry records what it must give back when it
// starts and gives it all back once when it ends; passes in between bind what they need and
// restore nothing.
#include "sdk/ffglex/GL.h"

namespace fx {

struct Viewport {
    GLint x = 0, y = 0, width = 0, height = 0;
    void Apply() const { glViewport(x, y, width, height); }
};

class FrameGLState {
public:
    // Records the host's framebuffers, viewport, program, active unit and clear colour.
    FrameGLState();
    // Unbinds the framework's texture units and gives back everything recorded.
    ~FrameGLState();
    FrameGLState(const FrameGLState&) = delete;
    FrameGLState& operator=(const FrameGLState&) = delete;

    // Binds the host's framebuffer with the host viewport, for a draw into the host's picture.
    void BindHostTarget() const;
    const Viewport& HostViewport() const { return viewport; }

private:
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    Viewport viewport;
    GLint program = 0;
    GLint activeUnit = GL_TEXTURE0;
    GLfloat clearColour[4] = {};
};

} // namespace fx
