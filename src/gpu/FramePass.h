#pragma once
// What the stages of a frame share, and the one way every pass draws.
#include "gpu/DualTarget.h"
#include "gpu/FrameGLState.h"
#include "gpu/FrameSizes.h"
#include "sdk/ffglex/FFGLFBO.h"
#include "sdk/ffglex/FFGLScreenQuad.h"
#include "sdk/ffglex/FFGLShader.h"

#include <functional>
#include <initializer_list>

namespace fx {

// A picture a pass reads, with the share of its texture that is visible and the sampler object
// it is read through (0: the texture's own settings, which only the module's targets have).
struct FrameInput {
    GLuint texture = 0;
    float maxU = 1.f, maxV = 1.f;
    GLuint sampler = 0;
};

// The per-frame values the conductor hands to every stage.
struct FrameValues {
    const ffglex::FFGLScreenQuad& quad;
    Viewport host;           // the host's viewport at the start of the frame
    double hostTime = 0.0;   // seconds
    float step = 1.f / 60.f; // this frame's step, s
    int fieldHeight = 0;
    // The step the input stabilisation and the mask and motion fields take: the previous
    // frame's.
    float fieldStep = 1.f / 60.f;

    float FieldTexelX() const { return 1.f / kFieldWidth; }
    float FieldTexelY() const { return 1.f / static_cast<float>(fieldHeight); }
};

// Where a pass draws: a framebuffer with the viewport over its whole size (or the corner
// given), or the host's picture.
struct PassTarget {
    GLuint fbo = 0;
    int width = 0, height = 0;
    const FrameGLState* host = nullptr;

    PassTarget(const ffglex::FFGLFBO& target)
        : fbo(target.fbo), width(target.width), height(target.height) {}
    PassTarget(const DualTarget& target)
        : fbo(target.fbo), width(target.width), height(target.height) {}
    PassTarget(const ffglex::FFGLFBO& target, int cornerWidth, int cornerHeight)
        : fbo(target.fbo), width(cornerWidth), height(cornerHeight) {}
    PassTarget(const FrameGLState& hostPicture) : host(&hostPicture) {}

    // Binds the framebuffer for drawing, with the viewport.
    void Bind() const;
};

// A picture a pass reads through a sampler of the pass's inputs, on the sampler's unit.
struct PassInput {
    const ffglex::Sampler& sampler;
    GLuint texture;
    GLuint samplerObject = 0; // 0: the texture's own settings
};

// Binds the texture on the sampler's unit, read through samplerObject (0: the texture's own
// settings). A later binding on the unit sets its own sampler object, so the module's sampler
// never carries over to another pass.
void BindInput(ffglex::FFGLShader& program, const ffglex::Sampler& sampler, GLuint texture,
               GLuint samplerObject = 0);

// The one way a pass draws: binds the target with its viewport, uses the program, binds the
// inputs, lets setUniforms set the rest (and bind inputs that depend on the frame) and draws the
// quad. Nothing is unbound afterwards: the frame's GL state backup gives the host its state back.
void DrawPass(const ffglex::FFGLScreenQuad& quad, const PassTarget& target,
              ffglex::FFGLShader& program, std::initializer_list<PassInput> inputs,
              const std::function<void(ffglex::FFGLShader&)>& setUniforms);

} // namespace fx
