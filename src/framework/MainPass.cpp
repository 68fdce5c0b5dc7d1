/*
 * Draws the effect into an offscreen target or the host's framebuffer with the smallest program
 * that is ready. PlanVariant turns parameters into a variant before the frame runs; Run corrects
 * it for what exists by then, lets the hooks have their say, and falls back to the general
 * program. Configure must come first, because the other steps use the pointers it stores. The
 * chosen program stays in a member until the next choice or Release.
 */
#include "framework/MainPass.h"

#include "gpu/TextureUnits.h"
#include "sdk/ffglqs/FrameUniforms.h"

#include <utility>

namespace fx {

void MainPass::Configure(ffglex::FFGLShader& generalProgram, const AssembledShader& shader,
                         std::string vertexSource, std::string fragmentPrefix, bool motion,
                         bool overlay) {
    // Only addresses are kept, so the general program and the assembled shader must outlive this
    // object or its next Configure.
    general = &generalProgram;
    program = general;
    assembled = &shader;
    motionControls = motion;
    brandOverlay = overlay;
    variants.Configure(shader, std::move(vertexSource), std::move(fragmentPrefix));
}

// Decides from the parameters alone; whether the inertia field really exists is settled in Run.
// Needs Configure before it, since assembled is dereferenced.
MainVariant MainPass::PlanVariant(const FrameParams& params, bool inertiaField) const {
    MainVariant variant;
    if (assembled->genericInertia && params.inertia > 0.f)
        variant.inertia = inertiaField ? InertiaPath::Field : InertiaPath::Taps;
    variant.studio3D = params.studio3D > 0.001f;
    variant.reveal = params.RevealRequested(motionControls);
    variant.relief = params.volume3D > 0.001f;
    return variant;
}

void MainPass::Request(const MainVariant& variant) {
    variants.Request(variant);
}

void MainPass::Release() {
    variants.Release();
    // The member may point at a variant that has just been released, so it returns to the general
    // program.
    program = general;
}

// The hook may replace the wanted variant or give none. None, or a variant that is not ready,
// leaves the general program for this frame; the request is made again on each frame that wants
// it.
ffglex::FFGLShader& MainPass::ChooseProgram(const MainVariant& wanted, MainPassHooks& hooks) {
    program = general;
    if (const std::optional<MainVariant> variant = hooks.SelectMainVariant(wanted)) {
        variants.Request(*variant);
        if (ffglex::FFGLShader* built = variants.Ready(*variant))
            program = built;
    }
    return *program;
}

void MainPass::Run(const FramePlan& plan, const FrameValues& frame, const FrameGLState& glState,
                   const MainPassInputs& inputs, const ffglex::FFGLFBO* offscreen,
                   MainPassHooks& hooks) {
    const PassTarget target = offscreen ? PassTarget(*offscreen) : PassTarget(glState);
    // glClear works on the bound framebuffer, so the bind comes first. The host's picture is not
    // cleared.
    if (offscreen) {
        target.Bind();
        glClearColor(0.f, 0.f, 0.f, 0.f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The plan's inertia path takes the taps while the inertia field has no target.
    const bool useInertiaField = plan.inertiaPrecompute && inputs.inertiaField.Exists();
    // Works on a copy because stages do not write the plan. A planned Field path without its field
    // becomes Taps, matching the 0 sent as fxInertiaPre below.
    MainVariant variant = plan.mainVariant;
    if (variant.inertia == InertiaPath::Field && !useInertiaField)
        variant.inertia = InertiaPath::Taps;
    ffglex::FFGLShader& drawn = ChooseProgram(variant, hooks);
    const EffectInputs& in = kEffectInputs;
    const EffectUniforms& u = kEffectUniforms;
    const FrameInput& input = inputs.input;
    DrawPass(frame.quad, target, drawn,
             {{in.inputTexture, input.texture, input.sampler},
              {in.maskField, inputs.fields.mask.texture},
              {in.physField, inputs.fields.physics.texture},
              {in.displacementField, inputs.fields.displacement.texture}},
             [&](ffglex::FFGLShader& p) {
                 // The program may be shared: it holds another instance's values until this
                 // one sends its own.
                 if (offscreen)
                     ffglqs::SendStandardUniforms(p, plan.standard,
                                                  static_cast<float>(offscreen->width),
                                                  static_cast<float>(offscreen->height));
                 else
                     ffglqs::SendStandardUniforms(p, plan.standard);
                 // Sent for the general program too, so the values come from the plan whichever
                 // program was chosen.
                 ffglqs::SendParamUniforms(p, plan.values);
                 p.Set(u.maxUV, input.maxU, input.maxV);
                 p.Set(u.fieldTexel, frame.FieldTexelX(), frame.FieldTexelY());
                 p.Set(u.beatClock, inputs.beatClock);
                 // A null pointer means the frame has no such field, and its sampler is left
                 // alone; the reveal field below follows the same rule.
                 if (inputs.fields.motion)
                     BindInput(p, in.motionField, inputs.fields.motion->texture);
                 if (assembled->genericInertia) {
                     if (useInertiaField)
                         BindInput(p, in.inertiaField, inputs.inertiaField.texture);
                     p.Set(u.fxInertiaPre, useInertiaField ? 1.f : 0.f);
                 }
                 if (inputs.revealField)
                     BindInput(p, in.revealField, inputs.revealField->texture);
                 inputs.memory.BindForMainPass(p, frame.hostTime);
                 // The overlay and then preMainDraw come last in the set-up, so what they set on
                 // the program is not overwritten by the uniforms above.
                 if (brandOverlay)
                     hooks.bindOverlay(p.GetGLID());
                 hooks.preMainDraw();
             });
    // Runs once the draw is issued and before the overlay is unbound, so the hook still finds the
    // overlay in place.
    hooks.postMainDraw();
    if (brandOverlay)
        hooks.unbindOverlay();
}

} // namespace fx
