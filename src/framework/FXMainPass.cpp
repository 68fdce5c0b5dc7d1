// The effect's own draw, into the host's framebuffer or a reduced-size pooled target, and the
// blit that brings a reduced picture up to the host's viewport.
#include "framework/FXBase.h"

#include "framework/TextureUnits.h"
#include "sdk/ffglex/FFGLScopedBindings.h"

#include <algorithm>
#include <memory>

namespace {
const char* const kEchoSamplers[4] = {"echoTex0", "echoTex1", "echoTex2", "echoTex3"};
} // namespace

void FXBase::RunMainPass(const FrameInput& input, const GLint hostViewport[4], float scale,
                         const fx::Size& internal, bool inertiaPrecompute) {
    const ffglex::FFGLFBO* offscreen = nullptr;
    if (scale < 0.999f) {
        if (!copyProgram.IsReady() && !copyProgramFailed)
            copyProgramFailed = !BuildCopyProgram(copyProgram);
        if (copyProgram.IsReady() &&
            fx::pool::Acquire(renderScaleTarget, internal.width, internal.height)) {
            renderScaleSize = internal;
            offscreen = renderScaleTarget.Target();
        } else {
            renderScaleSize = {};
        }
    } else {
        renderScaleSize = {};
    }

    std::unique_ptr<ffglex::ScopedFBOBinding> bindOffscreen;
    if (offscreen) {
        bindOffscreen = std::make_unique<ffglex::ScopedFBOBinding>(offscreen->fbo);
        glViewport(0, 0, offscreen->width, offscreen->height);
        GLfloat hostClear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, hostClear);
        glClearColor(0.f, 0.f, 0.f, 0.f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(hostClear[0], hostClear[1], hostClear[2], hostClear[3]);
    }

    shader.Use();
    fx::UnitBindings units(shader);
    auto bind = [&units](const char* sampler, GLuint unit, GLuint texture) {
        units.Bind(sampler, unit, texture);
    };

    bind("inputTexture", fx::kInputUnit, input.texture);
    shader.Set("maxUV", input.maxU, input.maxV);
    shader.Set("fieldTexel", 1.f / fx::kFieldWidth, 1.f / static_cast<float>(analysisFieldHeight));
    if (offscreen)
        shader.Set("resolution", static_cast<float>(offscreen->width),
                   static_cast<float>(offscreen->height));
    bind("maskField", fx::kMaskFieldUnit, fieldHistory.member[fieldHistoryIndex].texture);
    shader.Set("beatClock", bars.Advance(barPhase));
    if (motionGroupDeclared)
        bind("motionField", fx::kMotionFieldUnit, motionHistory.member[motionHistoryIndex].texture);
    bind("physField", fx::kPhysFieldUnit, physicsPair.member[physicsIndex].texture);
    if (assembled.genericInertia) {
        bool useInertiaField = inertiaPrecompute && inertiaTarget.Exists();
        if (useInertiaField)
            bind("inertiaField", fx::kInertiaFieldUnit, inertiaTarget.texture);
        shader.Set("fxInertiaPre", useInertiaField ? 1.f : 0.f);
    }
    if (motionGroupDeclared && trailPair.member[trailIndex].Exists())
        bind("revealField", fx::kRevealFieldUnit, trailPair.member[trailIndex].texture);
    const int echoCount = std::clamp(config.echoCount, 0, 4);
    if (echoCount > 0 && echoSize.width > 0) {
        float ages[4];
        for (int k = 0; k < 4; ++k) {
            int slot =
                ((echoHead - 1 - std::min(k, echoCount - 1)) % echoCount + echoCount) % echoCount;
            bind(kEchoSamplers[k], fx::kEchoUnit0 + static_cast<GLuint>(k), echoRing[slot].texture);
            double age = hostTime - echoCaptureTime[slot];
            ages[k] = age > 0.0 ? static_cast<float>(age) : 0.f;
        }
        shader.Set("echoAge", ages[0], ages[1], ages[2], ages[3]);
        shader.Set("echoCount", echoCount);
    }
    if (config.stateEnabled && stateSize.width > 0) {
        bind("stateTex", fx::kStateUnit, statePair.member[stateIndex].texture);
        shader.Set("stateTexel", 1.f / static_cast<float>(stateSize.width),
                   1.f / static_cast<float>(stateSize.height));
        shader.Set("stateDt", stateDt);
    }
    if (config.preEnabled && preSize.width > 0) {
        bind("preTex", fx::kPreUnit, preTarget.texture);
        shader.Set("preTexel", 1.f / static_cast<float>(preSize.width),
                   1.f / static_cast<float>(preSize.height));
    }

    if (config.brandOverlay)
        bindOverlay(shader.GetGLID());
    preMainDraw();
    quad.Draw();
    postMainDraw();
    if (config.brandOverlay)
        unbindOverlay();

    units.UnbindAll();
    glUseProgram(0);
    if (offscreen)
        glViewport(hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]);
}

void FXBase::RunBlit(const GLint hostViewport[4]) {
    glViewport(hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]);
    copyProgram.Use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, renderScaleTarget.Target()->texture);
    copyProgram.Set("src", 0);
    quad.Draw();
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}
