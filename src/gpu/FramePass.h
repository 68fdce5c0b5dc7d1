#pragma once
// What the stages of a frame share, and the one way an offscreen pass draws.
#include "gpu/DualTarget.h"
#include "gpu/FrameGLState.h"
#include "gpu/FrameSizes.h"
#include "sdk/ffglex/FFGLFBO.h"
#include "sdk/ffglex/FFGLScreenQuad.h"
#include "sdk/ffglex/FFGLShader.h"

#include <functional>
#include <initializer_list>

namespace fx {

// A picture a pass reads, with the share of its texture that is visible.
struct FrameInput {
    GLuint texture = 0;
    float maxU = 1.f, maxV = 1.f;
};

// The per-frame values the conductor hands to every stage.
struct FrameValues {
    const ffglex::FFGLScreenQuad& quad;
    Viewport host;         // the host's viewport at the start of the frame
    double hostTime = 0.0; // seconds
    // The frame step; the conductor updates it after the field passes, which use the previous
    // frame's.
    float step = 1.f / 60.f;
    int fieldHeight = 0;

    float FieldTexelX() const { return 1.f / kFieldWidth; }
    float FieldTexelY() const { return 1.f / static_cast<float>(fieldHeight); }
};

// Where an offscreen pass draws: a framebuffer and its size.
struct PassTarget {
    GLuint fbo;
    int width, height;

    PassTarget(const ffglex::FFGLFBO& target)
        : fbo(target.fbo), width(target.width), height(target.height) {}
    PassTarget(const DualTarget& target)
        : fbo(target.fbo), width(target.width), height(target.height) {}
};

struct PassInput {
    const char* sampler;
    GLuint texture;
};

// One offscreen pass: binds the target with its own viewport, uses the program, binds the
// inputs on units 0, 1, ..., lets setUniforms set the rest and draws the quad.
void DrawPass(const ffglex::FFGLScreenQuad& quad, PassTarget target, ffglex::FFGLShader& program,
              std::initializer_list<PassInput> inputs,
              const std::function<void(ffglex::FFGLShader&)>& setUniforms);

// Binds an offscreen target for drawing, with its own viewport.
void BindTarget(PassTarget target);

} // namespace fx
