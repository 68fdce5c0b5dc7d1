// The main pass: the effect program with every analysis texture on its fixed unit.
#include "framework/FXBase.h"

#include "framework/TextureUnits.h"

void FXBase::RunMainPass(const fx::FrameValues& frame, const fx::FrameGLState& glState,
                         const fx::FrameInput& input, const ffglex::FFGLFBO* offscreen,
                         bool inertiaPrecompute) {
    if (offscreen) {
        fx::BindTarget(*offscreen);
        glClearColor(0.f, 0.f, 0.f, 0.f);
        glClear(GL_COLOR_BUFFER_BIT);
    } else {
        glState.BindHostTarget();
    }

    shader.Use();
    fx::BindTexture(shader, "inputTexture", fx::kInputUnit, input.texture);
    shader.Set("maxUV", input.maxU, input.maxV);
    shader.Set("fieldTexel", frame.FieldTexelX(), frame.FieldTexelY());
    if (offscreen)
        shader.Set("resolution", static_cast<float>(offscreen->width),
                   static_cast<float>(offscreen->height));
    fx::BindTexture(shader, "maskField", fx::kMaskFieldUnit, maskField.Field().texture);
    shader.Set("beatClock", bars.Advance(barPhase));
    if (motionControls)
        fx::BindTexture(shader, "motionField", fx::kMotionFieldUnit, motionHistory.Field().texture);
    fx::BindTexture(shader, "physField", fx::kPhysFieldUnit, bodyPhysics.Field().texture);
    if (assembled.genericInertia) {
        const bool useInertiaField = inertiaPrecompute && bodyPhysics.InertiaField().Exists();
        if (useInertiaField)
            fx::BindTexture(shader, "inertiaField", fx::kInertiaFieldUnit,
                            bodyPhysics.InertiaField().texture);
        shader.Set("fxInertiaPre", useInertiaField ? 1.f : 0.f);
    }
    if (motionControls && inputStabilisation.RevealField().Exists())
        fx::BindTexture(shader, "revealField", fx::kRevealFieldUnit,
                        inputStabilisation.RevealField().texture);
    effectMemory.BindForMainPass(shader, frame.hostTime);

    if (config.brandOverlay)
        bindOverlay(shader.GetGLID());
    preMainDraw();
    quad.Draw();
    postMainDraw();
    if (config.brandOverlay)
        unbindOverlay();
}
