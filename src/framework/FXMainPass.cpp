// The main pass: the effect program with every analysis texture on its fixed unit.
#include "framework/FXBase.h"

#include "framework/FrameworkParams.h"
#include "framework/TextureUnits.h"

ffglex::FFGLShader& FXBase::MainProgram() {
    if (!leanShader.IsReady())
        return shader;
    const bool studio3D = ParamValue(fx::params::kStudio3D, 0.f) > 0.001f;
    const bool reveal = motionControls && ParamValue(fx::params::kMotionMode, 0.f) > 0.5f &&
                        ParamValue(fx::params::kMotion, 0.f) > 0.001f;
    const bool relief =
        assembled.leanDropsRelief && ParamValue(fx::params::kVolume3D, 0.f) > 0.001f;
    return studio3D || reveal || relief ? shader : leanShader;
}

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

    ffglex::FFGLShader& program = MainProgram();
    program.Use();
    if (&program != &shader) {
        // The SDK sent its uniforms to the full program; a shared program holds another
        // instance's values until this one sends its own.
        SendDefaultUniforms(program);
        SendParams(program);
    }
    fx::BindTexture(program, "inputTexture", fx::kInputUnit, input.texture);
    program.Set("maxUV", input.maxU, input.maxV);
    program.Set("fieldTexel", frame.FieldTexelX(), frame.FieldTexelY());
    if (offscreen)
        program.Set("resolution", static_cast<float>(offscreen->width),
                    static_cast<float>(offscreen->height));
    fx::BindTexture(program, "maskField", fx::kMaskFieldUnit, maskField.Field().texture);
    program.Set("beatClock", bars.Advance(barPhase));
    if (motionControls)
        fx::BindTexture(program, "motionField", fx::kMotionFieldUnit,
                        motionHistory.Field().texture);
    fx::BindTexture(program, "physField", fx::kPhysFieldUnit, bodyPhysics.Field().texture);
    if (assembled.genericInertia) {
        const bool useInertiaField = inertiaPrecompute && bodyPhysics.InertiaField().Exists();
        if (useInertiaField)
            fx::BindTexture(program, "inertiaField", fx::kInertiaFieldUnit,
                            bodyPhysics.InertiaField().texture);
        program.Set("fxInertiaPre", useInertiaField ? 1.f : 0.f);
    }
    if (motionControls && inputStabilisation.RevealField().Exists())
        fx::BindTexture(program, "revealField", fx::kRevealFieldUnit,
                        inputStabilisation.RevealField().texture);
    effectMemory.BindForMainPass(program, frame.hostTime);

    if (config.brandOverlay)
        bindOverlay(program.GetGLID());
    preMainDraw();
    quad.Draw();
    postMainDraw();
    if (config.brandOverlay)
        unbindOverlay();
}
