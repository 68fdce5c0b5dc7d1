/*
 * Reads the host's GL state on construction and writes it back on destruction, so an object local
 * to the frame call restores it on each return after that point.
 */
#include "framework/FrameGLState.h"

#include "framework/TextureUnits.h"

namespace fx {

FrameGLState::FrameGLState() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    viewport = {box[0], box[1], box[2], box[3]};
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
}

FrameGLState::~FrameGLState() {
    // Host texture bindings aren't recorded, so these units end up empty. The loop changes the
    // active unit, which is why that is restored afterwards.
    for (GLuint unit = 0; unit < kFrameworkUnitCount; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(static_cast<GLenum>(activeUnit));
    glUseProgram(static_cast<GLuint>(program));
    BindHostTarget();
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
}

void FrameGLState::BindHostTarget() const {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    viewport.Apply();
}

} // namespace fx
