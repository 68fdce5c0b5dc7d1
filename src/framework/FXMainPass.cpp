// The main pass: the effect program with every analysis texture on its fixed unit.
#include "framework/FXBase.h"

#include "framework/FrameworkParams.h"
#include "gpu/TextureUnits.h"

// Turns the frame's switches into the variant that covers them. Inertia counts from anything above
// 0, the amounts of the other three from above 0.001. In an effect with generic inertia, Inertia
// at 0.4 gives the Field path when inertiaField is true and Taps otherwise.
fx::MainVariant FXBase::FrameMainVariant(bool inertiaField) const {
    fx::MainVariant variant;
    if (assembled.genericInertia && ParamValue(fx::params::kInertia, 1.f) > 0.f)
        variant.inertia = inertiaField ? fx::InertiaPath::Field : fx::InertiaPath::Taps;
    variant.studio3D = ParamValue(fx::params::kStudio3D, 0.f) > 0.001f;
    variant.reveal = motionControls && ParamValue(fx::params::kMotionMode, 0.f) > 0.5f &&
                     ParamValue(fx::params::kMotion, 0.f) > 0.001f;
    variant.relief = ParamValue(fx::params::kVolume3D, 0.f) > 0.001f;
    return variant;
}

ffglex::FFGLShader& FXBase::ChooseMainProgram(bool inertiaField) {
    // The choice starts again from the full program each frame. That one stays in use when
    // SelectMainVariant gives nothing or the requested variant is not ready, so there is a program
    // to draw with in every case.
    mainProgram = &shader;
    if (const std::optional<fx::MainVariant> variant =
            SelectMainVariant(FrameMainVariant(inertiaField))) {
        mainVariants.Request(*variant);
        if (ffglex::FFGLShader* built = mainVariants.Ready(*variant))
            mainProgram = built;
    }
    return *mainProgram;
}

void FXBase::RunMainPass(const fx::FrameValues& frame, const fx::FrameGLState& glState,
                         const fx::FrameInput& input, const ffglex::FFGLFBO* offscreen,
                         bool inertiaPrecompute) {
    if (offscreen) {
        fx::BindTarget(*offscreen);
        // The offscreen target starts transparent so that nothing of its earlier contents shows;
        // the host's framebuffer is not cleared here and keeps what it holds wherever the draw
        // leaves it.
        glClearColor(0.f, 0.f, 0.f, 0.f);
        glClear(GL_COLOR_BUFFER_BIT);
    } else {
        glState.BindHostTarget();
    }

    // One value picks the variant, decides the inertia binding and sets fxInertiaPre, so program
    // and uniform cannot disagree. When the precompute was asked for but its field does not exist,
    // the frame uses taps.
    const bool useInertiaField =
        assembled.genericInertia && inertiaPrecompute && bodyPhysics.InertiaField().Exists();
    ffglex::FFGLShader& program = ChooseMainProgram(useInertiaField);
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
    // Comes after the default uniforms, so that the size of the target drawn into is the one that
    // stands.
    if (offscreen)
        program.Set("resolution", static_cast<float>(offscreen->width),
                    static_cast<float>(offscreen->height));
    fx::BindTexture(program, "maskField", fx::kMaskFieldUnit, maskField.Field().texture);
    program.Set("beatClock", bars.Advance(barPhase));
    if (motionControls)
        fx::BindTexture(program, "motionField", fx::kMotionFieldUnit,
                        motionHistory.Field().texture);
    fx::BindTexture(program, "physField", fx::kPhysFieldUnit, bodyPhysics.Field().texture);
    fx::BindTexture(program, "displacementField", fx::kDisplacementFieldUnit,
                    bodyPhysics.DisplacementField().texture);
    if (assembled.genericInertia) {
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
    // The hook runs last before the draw, with the program in use and its textures bound, so a
    // uniform it sets is not overwritten. postMainDraw still runs with the overlay bound.
    preMainDraw();
    quad.Draw();
    postMainDraw();
    if (config.brandOverlay)
        unbindOverlay();
}
