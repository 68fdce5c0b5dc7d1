#pragma once
// The host's picture as the frame found it: the framebuffers and viewport a draw into the host's
// picture binds again. The host's whole GL state is recorded and given back by the SDK around
// the frame call (ffglex::GLStateBackup); passes bind what they need and restore nothing.
#include "sdk/ffglex/GL.h"

namespace fx {

struct Viewport {
    GLint x = 0, y = 0, width = 0, height = 0;
    void Apply() const { glViewport(x, y, width, height); }
};

class FrameGLState {
public:
    // Reads the host's framebuffers and viewport.
    FrameGLState();
    FrameGLState(const FrameGLState&) = delete;
    FrameGLState& operator=(const FrameGLState&) = delete;

    // Binds the host's framebuffer with the host viewport, for a draw into the host's picture.
    void BindHostTarget() const;
    const Viewport& HostViewport() const { return viewport; }

private:
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    Viewport viewport;
};

} // namespace fx
