// The main pass: the effect program with every analysis texture on its fixed unit.
#include "frameloop/FXBase.h"

#include "gpu/FramePass.h"
#include "gpu/TextureUnits.h"

// Turns the frame's parameters into the switches that select a specialised main program. Inertia
// needs both the effect's generic inertia and an amount above zero; otherwise the variant keeps
// its default path. With inertia at 0.2, the field path is taken if inertiaField is true, else the
// taps.
fx::MainVariant FXBase::FrameMainVariant(const fx::FrameParams& params, bool inertiaField) const {
    fx::MainVariant variant;
    if (assembled.genericInertia && params.inertia > 0.f)
        variant.inertia = inertiaField ? fx::InertiaPath::Field : fx::InertiaPath::Taps;
    variant.studio3D = params.studio3D > 0.001f;
    variant.reveal = params.RevealRequested(motionControls);
    variant.relief = params.volume3D > 0.001f;
    return variant;
}

// The general program is set first, so a usable one is chosen even when no variant matches or the
// requested one is not built yet. Ready returns null until then, and a later frame picks the
// variant up.
ffglex::FFGLShader& FXBase::ChooseMainProgram(const fx::MainVariant& wanted) {
    mainProgram = &shader;
    if (const std::optional<fx::MainVariant> variant = SelectMainVariant(wanted)) {
        mainVariants.Request(*variant);
        if (ffglex::FFGLShader* built = mainVariants.Ready(*variant))
            mainProgram = built;
    }
    return *mainProgram;
}

void FXBase::RunMainPass(const fx::FrameValues& frame, const fx::FramePlan& plan,
                         const fx::FrameGLState& glState, const fx::FrameInput& input,
                         const ffglex::FFGLFBO* offscreen) {
    const fx::PassTarget target = offscreen ? fx::PassTarget(*offscreen) : fx::PassTarget(glState);
    if (offscreen) {
        target.Bind();
        // An offscreen target starts each frame fully transparent, so nothing of its previous
        // content remains. The host's framebuffer is not cleared here.
        glClearColor(0.f, 0.f, 0.f, 0.f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The plan's inertia path takes the taps while the inertia field has no target.
    const bool useInertiaField = plan.inertiaPrecompute && bodyPhysics.InertiaField().Exists();
    fx::MainVariant variant = plan.mainVariant;
    // The plan is made before the field's target is known to exist. Falling back here keeps the
    // chosen program in step with the fxInertiaPre value sent below.
    if (variant.inertia == fx::InertiaPath::Field && !useInertiaField)
        variant.inertia = fx::InertiaPath::Taps;
    ffglex::FFGLShader& program = ChooseMainProgram(variant);
    const fx::EffectInputs& in = fx::kEffectInputs;
    const fx::EffectUniforms& u = fx::kEffectUniforms;
    fx::DrawPass(quad, target, program,
                 {{in.inputTexture, input.texture, input.sampler},
                  {in.maskField, maskField.Field().texture},
                  {in.physField, bodyPhysics.Field().texture},
                  {in.displacementField, bodyPhysics.DisplacementField().texture}},
                 [&](ffglex::FFGLShader& p) {
                     // The program may be shared: it holds another instance's values until this
                     // one sends its own.
                     if (offscreen)
                         SendDefaultUniforms(p, static_cast<float>(offscreen->width),
                                             static_cast<float>(offscreen->height));
                     else
                         SendDefaultUniforms(p);
                     SendParams(p);
                     p.Set(u.maxUV, input.maxU, input.maxV);
                     p.Set(u.fieldTexel, frame.FieldTexelX(), frame.FieldTexelY());
                     // This advances the bar count, so it must run once per frame; a second call
                     // would count the frame again.
                     p.Set(u.beatClock, bars.Advance(barPhase));
                     if (motionControls)
                         fx::BindInput(p, in.motionField, motionHistory.Field().texture);
                     if (assembled.genericInertia) {
                         if (useInertiaField)
                             fx::BindInput(p, in.inertiaField, bodyPhysics.InertiaField().texture);
                         // Sent even when it is 0, because a shared program could still hold the 1
                         // of another instance and would then read a field that is not bound.
                         p.Set(u.fxInertiaPre, useInertiaField ? 1.f : 0.f);
                     }
                     if (motionControls && inputStabilisation.RevealField().Exists())
                         fx::BindInput(p, in.revealField, inputStabilisation.RevealField().texture);
                     effectMemory.BindForMainPass(p, frame.hostTime);
                     if (config.brandOverlay)
                         bindOverlay(p.GetGLID());
                     // Runs after the framework's own uniforms, so a value the effect sets here
                     // for the same uniform is the one that stands.
                     preMainDraw();
                 });
    // Called before the overlay is unbound, so the hook still sees the overlay's bindings.
    postMainDraw();
    if (config.brandOverlay)
        unbindOverlay();
}
